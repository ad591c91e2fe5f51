#!/usr/bin/env bash
# The processor share of two saver binaries, the saver's own and the X server's, in the root
# window of an Xvfb as XScreenSaver runs it, for five cases: the panel's defaults at 1920 x
# 1080 and at 3840 x 2160, the defaults before 2027-01-05 (300 particles, wrap, one collision
# phase and one gravity phase), 200 particles without trails, and 1000 particles with trails of
# 50 points. Old and new run in turn, case by case, ROUNDS times; each line gives the medians of
# each and the median, least and greatest of the rounds' ratios (new over old: below 1 the new
# costs less). The frames that reached the X server per second are counted as fps_counter.sh
# counts them (one XSync or announced read a frame shown).
#
# Usage: bench/cpu_compare.sh OLD_VORNEL NEW_VORNEL [ROUNDS] [SECONDS]
#   ROUNDS   default 3; SECONDS measured in each run (default 6), after 2 s of warm-up
#   CPU_COMPARE_CASES=REGEX  only the cases named so; CPU_COMPARE_DEPTH16=1 adds the defaults
#   on a 16-bit visual
set -euo pipefail

[ $# -ge 2 ] || { echo "usage: bench/cpu_compare.sh OLD_VORNEL NEW_VORNEL [ROUNDS] [SECONDS]" >&2; exit 2; }
old=$1
new=$2
rounds=${3:-3}
seconds=${4:-6}
for b in "$old" "$new"; do
  [ -x "$b" ] || { echo "cpu_compare: $b is not a program" >&2; exit 1; }
done
here=$(cd "$(dirname "$0")/.." && pwd)

bench_name=cpu-compare
source "$here/bench/lib.sh"
source "$here/bench/sync_counter.sh"

# Each binary in a folder of its own; every setting is given as an option (the panel's
# defaults as vornel.xml has them), so that no settings file counts.
mkdir "$work/old" "$work/new"
cp "$old" "$work/old/vornel"
cp "$new" "$work/new/vornel"
mkdir -m 700 "$work/run" "$work/config"
export XDG_RUNTIME_DIR="$work/run" XDG_CONFIG_HOME="$work/config"

source "$here/bench/in_turn.sh"
run_old() { saver_run old "$work/old/vornel" "$@"; }
run_new() { saver_run new "$work/new/vornel" "$@"; }
case_filter=${CPU_COMPARE_CASES:-}

in_turn_header
# The "defaults" cases follow the panel's defaults, which is where a change to the program meets
# most people. The defaults before 2027-01-05 stay as a case of their own, and the other cases
# are made from them as before, so that a run compares with the figures in docs/performance.md.
defaults=(--particles 350 --tail-length 35 --trails --collisions --bounce --collision-phases 10
  --gravity-phases 2 --no-line-up)
before=(--particles 300 --tail-length 50 --trails --collisions --wrap --collision-phases 1
  --gravity-phases 1 --no-line-up)
bench_xvfb 1920x1080
compare "defaults 1920x1080" "${defaults[@]}"
compare "300, wrap, 1 phase" "${before[@]}"
compare "200, no trails" "${before[@]}" --particles 200 --no-trails --no-collisions --bounce
compare "1000, trails of 50" "${before[@]}" --particles 1000 --no-collisions --bounce --gravity-phases 2
if [ "${CPU_COMPARE_DEPTH16:-0}" = 1 ]; then
  kill "$xvfb"; wait "$xvfb" 2>/dev/null || true
  bench_xvfb 1920x1080 16
  compare "defaults 1920x1080x16" "${defaults[@]}"
fi
kill "$xvfb"; wait "$xvfb" 2>/dev/null || true
bench_xvfb 3840x2160
compare "defaults 3840x2160" "${defaults[@]}"
