# What the scripts that compare two gravity kernels share: the benchmark program, found as
# $VORNEL_BENCH, else the optimised build's, else the default build's (in $bench), and the
# rounds of one comparison. Sourced after `set -euo pipefail` with $here (the checkout),
# $bench_name (for messages) and $rounds set.
bench=${VORNEL_BENCH:-}
if [ -z "$bench" ]; then
  for candidate in "$here/build-rel/bin/vornel_bench" "$here/build/bin/vornel_bench"; do
    [ -x "$candidate" ] && { bench=$candidate; break; }
  done
fi
[ -x "${bench:-}" ] || { echo "$bench_name: no vornel_bench; set VORNEL_BENCH" >&2; exit 1; }

median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# compare_header OLD NEW: the machine, its load, and the columns that compare prints.
compare_header() {
  echo "$(nproc) processors; load average before:$(uptime | sed 's/.*load average://')"
  printf '%-14s %10s %10s %8s %8s %8s  %s\n' "case" "$1" "$2" "median" "min" "max" "new label"
}

# compare CASE FILTER: FILTER selects two lines of ComputeGravity, the old kernel first. Both
# run next to each other in one run of the program, $rounds times; a line gives the median
# time of each and the median, least and greatest of the runs' ratios (old time over new:
# above 1 the new is faster), with the new line's label.
compare() {
  local c=$1 filter=$2 out a b label= ratios=() old=() new=()
  for _ in $(seq 1 "$rounds"); do
    # Real time in milliseconds of the two lines, and the new one's label.
    out=$("$bench" --benchmark_filter="$filter" --benchmark_min_time=0.2 \
            --benchmark_format=csv 2>/dev/null | grep '^"ComputeGravity' || true)
    if [ "$(grep -c . <<<"$out")" -ne 2 ]; then
      echo "$bench_name: case $c is not two lines of the benchmark program (see --benchmark_list_tests)" >&2
      exit 1
    fi
    a=$(sed -n 1p <<<"$out" | cut -d, -f3)
    b=$(sed -n 2p <<<"$out" | cut -d, -f3)
    label=$(sed -n 2p <<<"$out" | awk -F'"' '{ print $4 }')
    old+=("$a")
    new+=("$b")
    ratios+=("$(awk -v a="$a" -v b="$b" 'BEGIN { printf "%.3f", a / b }')")
  done
  printf '%-14s %10.2f %10.2f %8s %8s %8s  %s\n' "$c" "$(median "${old[@]}")" "$(median "${new[@]}")" \
    "$(median "${ratios[@]}")" "$(printf '%s\n' "${ratios[@]}" | sort -g | head -n1)" \
    "$(printf '%s\n' "${ratios[@]}" | sort -g | tail -n1)" "$label"
}
