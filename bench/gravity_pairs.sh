#!/usr/bin/env bash
# Gravity with one square root per pair against today's ordered pairs, in turn: for each case the
# benchmark program runs the ordered kernel and then the kernel the saver chooses (pairs:1 and
# pairs:0 of ComputeGravity, next to each other in one run), ROUNDS times. With PAIRS=2 the
# second visits each pair once even where the saver does not choose it. On a machine that
# other work shares a run can take twice as long as the one before it, so the figure is the
# ratio within each run (ordered time over chosen time: above 1 is faster), its median and its
# range over the rounds, with the machine's load before the first round.
#
# Usage: bench/gravity_pairs.sh [ROUNDS] [CASE...]
#   ROUNDS  runs per case (default 7)
#   CASE    n/threads/kernel/wrap, e.g. 10000/1/0/0 (threads 0: all; kernel 0 automatic, 1
#           portable); default: the cases at 1000, 5000 and 10000 particles
#   VORNEL_BENCH  the benchmark program (default: build-rel/bin/vornel_bench, then build/...)
#   PAIRS         the second of each pair: 0 as the saver chooses (default), 2 one root per pair
set -euo pipefail

rounds=${1:-7}
shift || true
here=$(cd "$(dirname "$0")/.." && pwd)
bench_name=gravity_pairs
source "$here/bench/kernel_compare.sh"

cases=("$@")
if [ ${#cases[@]} -eq 0 ]; then
  cases=(10000/1/0/0 10000/1/0/1 10000/2/0/0 10000/0/0/0 10000/2/0/1 10000/0/0/1
         5000/1/0/0 5000/2/0/0 5000/0/0/0 1000/1/0/0 1000/2/0/0 1000/0/0/0 10000/1/1/0)
fi

compare_header "ordered ms" "$([ "${PAIRS:-0}" = 2 ] && echo "one root ms" || echo "chosen ms")"
for c in "${cases[@]}"; do
  IFS=/ read -r n threads kernel wrap <<<"$c"
  compare "$c" "ComputeGravity/n:$n/threads:$threads/kernel:$kernel/pairs:[1${PAIRS:-0}]/wrap:$wrap/"
done
echo "load average after:$(uptime | sed 's/.*load average://')"
