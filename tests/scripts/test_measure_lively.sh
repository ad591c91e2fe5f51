#!/usr/bin/env bash
# scripts/measure-lively where the answer is known. First over traces written by a stand-in for
# vornel-render, whose shares, runs and longest run follow from the fixture by hand: the count
# of particles in view (not of all) against both thresholds, the time each line lasts, the fade
# counted as brightening, nothing after the time measured, each seed on its own and the preview
# from its own size. Then over short runs of the real renderer: 10 particles that wrap and never
# merge are alive all the time and 9 never; two that merge end runs that are all brightening
# and fade; particles flung off the screen by free edges stop counting.
set -euo pipefail
root=${VORNEL_SOURCE:?VORNEL_SOURCE must name the source folder}
build=${VORNEL_BUILD:?VORNEL_BUILD must name the build folder}
work=$(mktemp -d /tmp/vornel-lively-test.XXXXXX)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# The stand-in writes, for --size 1000x1000 and seed 1 (time, particles, in view, brightening;
# each line holds until the next; 60 s measured):
#   0-5 s    60 of 60 in view             alive, lively
#   5-15 s   brightening, the peak at 10  bright 10 s; one run ended, the next starts at 15
#   15-35 s  12 of 60 in view             alive only
#   35-50 s  9 of 12 in view              neither
#   50-60 s  12 of 12 in view             alive; the run ends at 65, after the time: not counted
# alive 35 s = 58.333 %, lively 5 s = 8.333 %, bright 16.667 %, 1 run, longest 60 - 15 = 45 s
# (the start at 66 counted would make it 51). Seed 2 at 1000x1000 stays at 60 of 60: all alive
# and lively, no run ended, longest 60 s. At the preview's size, 100x100, seed 1 brightens for
# 30 s and seed 2 for 6 s: 50 % and 10 %.
# Seed 3, over 7 minutes, meets every target exactly: 50 in view to 300 s, 12 to 342 s,
# brightening to 360 s where the next run starts, 50 in view to 396 s, then brightening: alive
# 378 s = 90 %, lively 336 s = 80 %, longest run 360 s, and at the preview's size brightening
# from 315 s, 25 %.
mkdir -p "$work/fake/bin"
cat >"$work/fake/bin/vornel-render" <<'STUB'
#!/usr/bin/env bash
while [ $# -gt 0 ]; do
  case $1 in
    --size) size=$2; shift ;;
    --seed) seed=$2; shift ;;
    --trace) trace=$2; shift ;;
  esac
  shift
done
case $size.$seed in
  1000x1000.1) printf '%s\n' "0 60 60 0" "5 10 10 100" "10 10 10 500" "15 60 12 0" "35 12 9 0" \
    "50 12 12 0" "65 10 10 500" "66 60 60 0" "70 60 60 0" ;;
  1000x1000.2) printf '%s\n' "0 60 60 0" "70 60 60 0" ;;
  100x100.1) printf '%s\n' "0 2 2 0" "20 2 2 1" "40 2 2 500" "50 3 3 0" "70 3 3 0" ;;
  100x100.2) printf '%s\n' "0 2 2 0" "54 2 2 1" "70 2 2 1" ;;
  1000x1000.3) printf '%s\n' "0 60 50 0" "300 60 12 0" "342 12 12 1" "350 12 12 500" "360 60 50 0" \
    "396 12 12 1" "430 12 12 1" ;;
  100x100.3) printf '%s\n' "0 2 2 0" "315 2 2 1" "430 2 2 1" ;;
esac >"$trace"
STUB
chmod +x "$work/fake/bin/vornel-render"
out=$(SEEDS="1 2" MINUTES=1 SIZE=1000x1000 PREVIEW=100x100 JOBS=2 "$root/scripts/measure-lively" \
  "$work/fake" --particles 60) || fail "over the fixture: $out"
# fields LINE: alive, lively, bright, runs, longest run and preview bright of the line that
# begins with LINE ("seed 1", "all").
fields() {
  sed -nE "s/^$1 +alive +([^ ]+) %  lively +([^ ]+) %  bright +([^ ]+) %  runs +([^ ]+)  longest run +([^ ]+) s  preview bright +([^ ]+) %\$/\\1 \\2 \\3 \\4 \\5 \\6/p" <<<"$out"
}
for row in "seed 1|58.3 8.3 16.7 1 45 50.0" "seed 2|100.0 100.0 0.0 0 60 10.0" "all|79.2 54.2 8.3 1 60 30.0"; do
  got=$(fields "${row%%|*}")
  [ "$got" = "${row#*|}" ] || fail "over the fixture, ${row%%|*}: $got, not ${row#*|}: $out"
done
grep -qxF "targets: alive >= 90 %: missed; every run within 360 s: met; preview bright <= 25 %: missed; (withdrawn: lively >= 80 %: missed)" \
  <<<"$out" || fail "over the fixture, the targets: $out"
out=$(SEEDS=3 MINUTES=7 SIZE=1000x1000 PREVIEW=100x100 JOBS=2 "$root/scripts/measure-lively" \
  "$work/fake" --particles 60) || fail "over the fixture, seed 3: $out"
[ "$(fields all)" = "90.0 80.0 10.0 1 360 25.0" ] &&
  grep -qxF "targets: alive >= 90 %: met; every run within 360 s: met; preview bright <= 25 %: met; (withdrawn: lively >= 80 %: met)" \
  <<<"$out" || fail "over the fixture, seed 3 is not on every target: $out"
out=$(SEEDS=2 MINUTES=1 SIZE=1000x1000 PREVIEW= JOBS=1 "$root/scripts/measure-lively" "$work/fake" --particles 60) ||
  fail "without a preview: $out"
grep -qE '^all .* preview bright +- %$' <<<"$out" && grep -qF "preview bright <= 25 %: not measured" <<<"$out" ||
  fail "without a preview, one is reported: $out"
grep -qxF "targets: alive >= 90 %: met; every run within 360 s: met; preview bright <= 25 %: not measured; (withdrawn: lively >= 80 %: met)" \
  <<<"$out" || fail "seed 2 alone meets the targets: $out"

# measure OPTIONS...: the "all" line's alive, lively, bright, runs, longest run, preview bright
# over one real minute at 320x240, the preview at the same size.
measure() {
  local out
  out=$(SEEDS=1 MINUTES=1 SIZE=320x240 PREVIEW=320x240 JOBS=2 "$root/scripts/measure-lively" "$build" "$@") ||
    fail "$*: $out"
  fields all
}
for row in "10|100.0 0.0 0.0 0 60 0.0" "9|0.0 0.0 0.0 0 60 0.0" "50|100.0 100.0 0.0 0 60 0.0"; do
  got=$(measure --particles "${row%%|*}" --no-collisions --wrap)
  [ "$got" = "${row#*|}" ] || fail "${row%%|*} particles that never merge: $got, not ${row#*|}"
done
read -r alive _ bright runs longest preview <<<"$(measure --particles 2 --collisions --collision-phases 1 --wrap)"
[ "$alive" = 0.0 ] && [ "$runs" -ge 1 ] && [ "$longest" -lt 60 ] && awk -v b="$bright" 'BEGIN { exit !(b > 5) }' ||
  fail "two particles that merge: alive $alive, bright $bright, $runs runs, longest $longest s"
[ "$preview" = "$bright" ] || fail "the preview at the same size brightens $preview %, not $bright %"
read -r alive _ _ _ _ _ <<<"$(measure --particles 60 --no-collisions --free-edges --gravity-phases 4)"
awk -v a="$alive" 'BEGIN { exit !(a < 100) }' || fail "particles off the screen still counted: $alive"
echo "ok: the measure of liveliness gives the known answers"
