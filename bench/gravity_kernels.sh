#!/usr/bin/env bash
# The gravity the saver chooses against the AVX2 kernel with ordered pairs (the kernel before
# the AVX-512 one and one root per pair), in turn: for each case the benchmark program runs the
# old kernel and then the chosen one (kernel:2/pairs:1 and kernel:0/pairs:0 of ComputeGravity,
# next to each other in one run), ROUNDS times. On a machine that other work shares a run can
# take twice as long as the one before it, so the figure is the ratio within each run (old
# time over new time: above 1 is faster), its median and its range over the rounds.
#
# Usage: bench/gravity_kernels.sh [ROUNDS] [CASE...]
#   ROUNDS  runs per case (default 7)
#   CASE    n/threads/wrap, e.g. 10000/1/0 (threads 0: all); default: 1000, 5000 and 10000
#           particles on 1, 2 and all threads, without and with the wrap
#   VORNEL_BENCH  the benchmark program (default: build-rel/bin/vornel_bench, then build/...)
#   NEW           kernel/pairs of the second line (default 0/0: as the saver chooses; 0/1 is
#                 the widest kernel with ordered pairs, 0/2 with one root per pair)
set -euo pipefail

rounds=${1:-7}
shift || true
here=$(cd "$(dirname "$0")/.." && pwd)
bench_name=gravity_kernels
source "$here/bench/kernel_compare.sh"
new=${NEW:-0/0}
IFS=/ read -r newKernel newPairs <<<"$new"

cases=("$@")
if [ ${#cases[@]} -eq 0 ]; then
  cases=(10000/1/0 10000/1/1 10000/2/0 10000/2/1 10000/0/0 10000/0/1
         5000/1/0 5000/2/0 5000/0/0 5000/1/1 1000/1/0 1000/2/0 1000/0/0 1000/1/1)
fi

compare_header "old ms" "new ms"
for c in "${cases[@]}"; do
  IFS=/ read -r n threads wrap <<<"$c"
  compare "$c" "ComputeGravity/n:$n/threads:$threads/kernel:(2/pairs:1|$newKernel/pairs:$newPairs)/wrap:$wrap/"
done
echo "load average after:$(uptime | sed 's/.*load average://')"
