#!/usr/bin/env bash
# Gravity with shared square roots against today's ordered pairs, in turn: for each case the
# benchmark program runs the ordered kernel and then the kernel the saver chooses (pairs:1 and
# pairs:0 of ComputeGravity, next to each other in one run), ROUNDS times. With PAIRS=2 the
# second is the shared visit even where the saver does not choose it. On a machine that
# other work shares a run can take twice as long as the one before it, so the figure is the
# ratio within each run (ordered time over chosen time: above 1 is faster), its median and its
# range over the rounds, with the machine's load before the first round.
#
# Usage: bench/gravity_pairs.sh [ROUNDS] [CASE...]
#   ROUNDS  runs per case (default 7)
#   CASE    n/threads/kernel/wrap, e.g. 10000/1/0/0 (threads 0: all; kernel 0 automatic, 1
#           portable); default: the cases at 1000, 5000 and 10000 particles
#   VORNEL_BENCH  the benchmark program (default: build-rel/bin/vornel_bench, then build/...)
#   PAIRS         the second of each pair: 0 as the saver chooses (default), 2 shared
set -euo pipefail

rounds=${1:-7}
shift || true
here=$(cd "$(dirname "$0")/.." && pwd)
bench_name=gravity_pairs
source "$here/bench/bench_program.sh"

cases=("$@")
if [ ${#cases[@]} -eq 0 ]; then
  cases=(10000/1/0/0 10000/1/0/1 10000/2/0/0 10000/0/0/0 10000/2/0/1 10000/0/0/1
         5000/1/0/0 5000/2/0/0 5000/0/0/0 1000/1/0/0 1000/2/0/0 1000/0/0/0 10000/1/1/0)
fi

echo "$(nproc) processors; load average before:$(uptime | sed 's/.*load average://')"
second=$([ "${PAIRS:-0}" = 2 ] && echo "shared ms" || echo "chosen ms")
printf '%-14s %10s %10s %8s %8s %8s\n' "n/thr/kern/wr" "ordered ms" "$second" "median" "min" "max"
for c in "${cases[@]}"; do
  IFS=/ read -r n threads kernel wrap <<<"$c"
  filter="ComputeGravity/n:$n/threads:$threads/kernel:$kernel/pairs:[1${PAIRS:-0}]/wrap:$wrap/"
  ratios=()
  ordered=()
  chosen=()
  for _ in $(seq 1 "$rounds"); do
    # Real time in milliseconds of the two lines, ordered first.
    read -r a b < <("$bench" --benchmark_filter="$filter" --benchmark_min_time=0.2 \
                      --benchmark_format=csv 2>/dev/null |
                    awk -F, '/^"ComputeGravity/ { printf "%s ", $3 } END { print "" }')
    ordered+=("$a")
    chosen+=("$b")
    ratios+=("$(awk -v a="$a" -v b="$b" 'BEGIN { printf "%.3f", a / b }')")
  done
  median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
  printf '%-14s %10.2f %10.2f %8s %8s %8s\n' "$c" "$(median "${ordered[@]}")" "$(median "${chosen[@]}")" \
    "$(median "${ratios[@]}")" "$(printf '%s\n' "${ratios[@]}" | sort -g | head -n1)" \
    "$(printf '%s\n' "${ratios[@]}" | sort -g | tail -n1)"
done
echo "load average after:$(uptime | sed 's/.*load average://')"
