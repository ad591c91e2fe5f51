# The benchmark program for the scripts that compare kernels: $VORNEL_BENCH, else the
# optimised build's, else the default build's. Sourced with $here (the checkout) and
# $bench_name (for the message) set; leaves the path in $bench.
bench=${VORNEL_BENCH:-}
if [ -z "$bench" ]; then
  for candidate in "$here/build-rel/bin/vornel_bench" "$here/build/bin/vornel_bench"; do
    [ -x "$candidate" ] && { bench=$candidate; break; }
  done
fi
[ -x "${bench:-}" ] || { echo "$bench_name: no vornel_bench; set VORNEL_BENCH" >&2; exit 1; }
