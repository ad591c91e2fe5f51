#!/usr/bin/env bash
# The wall time and processor time of two vornel-render binaries on the same frames: 1000
# particles with trails of 50 points (wrap, collisions, one collision phase and one gravity
# phase), 300 frames at 1920 x 1080, no pictures written. Old and new run in turn, ROUNDS
# pairs; each pair's line gives both runs and the ratios new over old (below 1 the new takes
# less), the last lines the median, least and greatest of each. On this shared machine a run
# can take twice as long as the one before it, so only pairs run back to back are compared.
#
# Usage: bench/render_compare.sh OLD_RENDER NEW_RENDER [ROUNDS]
#   ROUNDS  default 9
#   RENDER_COMPARE_CPUS=LIST  runs both under taskset -c LIST (e.g. 0,1)
#   RENDER_COMPARE_ARGS="..."  other frames: replaces --size/--frames/--seed (the settings
#   file stays)
set -euo pipefail

[ $# -ge 2 ] || { echo "usage: bench/render_compare.sh OLD_RENDER NEW_RENDER [ROUNDS]" >&2; exit 2; }
old=$1
new=$2
rounds=${3:-9}
for b in "$old" "$new"; do
  [ -x "$b" ] || { echo "render_compare: $b is not a program" >&2; exit 1; }
done

work=$(mktemp -d /tmp/vornel-render-compare.XXXXXX)
trap 'rm -rf "$work"' EXIT

# A settings file of its own, so that neither binary's defaults count: ParticleMax 999, TailMax
# 49, wrap, collisions, no bounce, trails, no camera, 1 collision phase, 1 gravity phase, no
# line-up (the 22-byte record, little-endian 16-bit fields).
settings() {
  local v
  : >"$work/settings.ini"
  for v in "$@"; do printf "$(printf '\\x%02x\\x%02x' $((v & 255)) $(((v >> 8) & 255)))" >>"$work/settings.ini"; done
}
settings 999 49 -1 -1 0 -1 0 0 1 1 0
read -r -a frames <<<"${RENDER_COMPARE_ARGS:---size 1920x1080 --frames 300 --seed 1}"
pin=()
[ -z "${RENDER_COMPARE_CPUS:-}" ] || pin=(taskset -c "$RENDER_COMPARE_CPUS")

# run BINARY: "wall processor" in seconds (processor = user + system, every thread's), to the
# millisecond, as bash's own time reads them (GNU time's are rounded to 10 ms).
run() {
  local TIMEFORMAT='%3R %3U %3S' status=0
  { time "${pin[@]}" "$1" --settings "$work/settings.ini" "${frames[@]}" >/dev/null 2>"$work/err" || status=$?; } 2>"$work/time"
  [ "$status" = 0 ] || { echo "render_compare: $1 failed: $(cat "$work/err")" >&2; exit 1; }
  awk '{ printf "%.3f %.3f\n", $1, $2 + $3 }' "$work/time"
}

echo "processors: $("${pin[@]}" nproc) allowed of $(getconf _NPROCESSORS_ONLN)${RENDER_COMPARE_CPUS:+ (taskset -c $RENDER_COMPARE_CPUS)}"
printf '%-5s %9s %9s %9s %9s %11s %11s\n' pair old_wall new_wall old_cpu new_cpu wall_ratio cpu_ratio
: >"$work/ratios"
for i in $(seq 1 "$rounds"); do
  read -r ow oc < <(run "$old")
  read -r nw nc < <(run "$new")
  awk -v i="$i" -v ow="$ow" -v nw="$nw" -v oc="$oc" -v nc="$nc" \
    'BEGIN { printf "%-5s %9.3f %9.3f %9.3f %9.3f %11.3f %11.3f\n", i, ow, nw, oc, nc, nw / ow, nc / oc }'
  echo "$ow $nw $oc $nc" >>"$work/ratios"
done
# Medians with the least and greatest, of the times and of the pairs' ratios.
awk '
  function median(a, n,   i, j, t) {
    for (i = 2; i <= n; i++) { t = a[i]; for (j = i - 1; j >= 1 && a[j] > t; j--) a[j + 1] = a[j]; a[j + 1] = t }
    return n % 2 ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2
  }
  function line(name, a, n,   i, lo, hi) {
    lo = hi = a[1]
    for (i = 2; i <= n; i++) { if (a[i] < lo) lo = a[i]; if (a[i] > hi) hi = a[i] }
    printf "%-10s median %7.3f  (%.3f to %.3f)\n", name, median(a, n), lo, hi
  }
  { n++; ow[n] = $1; nw[n] = $2; oc[n] = $3; nc[n] = $4; wr[n] = $2 / $1; cr[n] = $4 / $3 }
  END {
    line("old wall", ow, n); line("new wall", nw, n); line("old cpu", oc, n); line("new cpu", nc, n)
    line("wall ratio", wr, n); line("cpu ratio", cr, n)
  }' "$work/ratios"
