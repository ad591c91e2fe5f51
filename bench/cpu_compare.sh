#!/usr/bin/env bash
# The processor share of two saver binaries, the saver's own and the X server's, in the root
# window of an Xvfb as XScreenSaver runs it, for four cases: the panel's defaults at 1920 x
# 1080 and at 3840 x 2160, 200 particles without trails, and 1000 particles with trails of 50
# points. Old and new run in turn, case by case, ROUNDS times; each line gives the medians of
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

# run WHICH OPTIONS...: one measured run; prints "saver X-server fps" (shares in % of a core).
run() {
  local which=$1
  shift
  head -c 16 /dev/zero >"$work/frames"
  FRAME_COUNT_FILE="$work/frames" LD_PRELOAD="$work/count_sync.so" "$work/$which/vornel" -root "$@" \
    >"$work/$which.out" 2>&1 &
  local pid=$!
  pids+=("$pid")
  sleep 2
  kill -0 "$pid" 2>/dev/null || { echo "cpu_compare: $which ended: $(cat "$work/$which.out")" >&2; exit 1; }
  local own0 x0 f0 t0 own1 x1 f1 t1
  own0=$(cpu_ticks "$pid"); x0=$(cpu_ticks "$xvfb"); f0=$(frames_so_far); t0=$(date +%s.%N)
  sleep "$seconds"
  own1=$(cpu_ticks "$pid"); x1=$(cpu_ticks "$xvfb"); f1=$(frames_so_far); t1=$(date +%s.%N)
  kill "$pid"
  wait "$pid" 2>/dev/null || true
  awk -v o=$((own1 - own0)) -v x=$((x1 - x0)) -v f=$((f1 - f0)) -v hz="$ticks" -v t0="$t0" -v t1="$t1" \
    'BEGIN { s = t1 - t0; printf "%.2f %.2f %.1f\n", 100 * o / hz / s, 100 * x / hz / s, f / s }'
  sleep 0.3
}

median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
least() { printf '%s\n' "$@" | sort -g | head -n1; }
most() { printf '%s\n' "$@" | sort -g | tail -n1; }

# compare NAME OPTIONS...: the rounds of one case on the current display (only the cases whose
# names CPU_COMPARE_CASES, an extended regular expression, matches, when it is set).
compare() {
  local name=$1 r a b
  shift
  [[ -z "${CPU_COMPARE_CASES:-}" || "$name" =~ $CPU_COMPARE_CASES ]] || return 0
  local os=() ox=() ot=() of=() ns=() nx=() nt=() nf=() ratio=()
  for r in $(seq 1 "$rounds"); do
    read -r a b c < <(run old "$@")
    os+=("$a"); ox+=("$b"); ot+=("$(awk -v a="$a" -v b="$b" 'BEGIN { print a + b }')"); of+=("$c")
    read -r a b c < <(run new "$@")
    ns+=("$a"); nx+=("$b"); nt+=("$(awk -v a="$a" -v b="$b" 'BEGIN { print a + b }')"); nf+=("$c")
    ratio+=("$(awk -v o="${ot[-1]}" -v n="${nt[-1]}" 'BEGIN { printf "%.3f", (o > 0 ? n / o : 0) }')")
  done
  printf '%-22s %6.1f %6.1f %6.1f %6.1f | %6.1f %6.1f %6.1f %6.1f | %6s %6s %6s\n' "$name" \
    "$(median "${os[@]}")" "$(median "${ox[@]}")" "$(median "${ot[@]}")" "$(median "${of[@]}")" \
    "$(median "${ns[@]}")" "$(median "${nx[@]}")" "$(median "${nt[@]}")" "$(median "${nf[@]}")" \
    "$(median "${ratio[@]}")" "$(least "${ratio[@]}")" "$(most "${ratio[@]}")"
}

echo "Saver and X server, % of one core, $seconds s a run after 2 s, $rounds rounds, $(nproc) processors"
echo "load average before:$(uptime | sed 's/.*load average://')"
printf '%-22s %6s %6s %6s %6s | %6s %6s %6s %6s | %6s %6s %6s\n' case "saver" "X" total fps \
  "saver" "X" total fps "new/old" min max
printf '%-22s %s | %s |\n' "" "------------- old -----------" "------------- new -----------"
defaults=(--particles 300 --tail-length 50 --trails --collisions --wrap --collision-phases 1
  --gravity-phases 1 --no-line-up)
bench_xvfb 1920x1080
compare "defaults 1920x1080" "${defaults[@]}"
compare "200, no trails" "${defaults[@]}" --particles 200 --no-trails --no-collisions --bounce
compare "1000, trails of 50" "${defaults[@]}" --particles 1000 --no-collisions --bounce --gravity-phases 2
if [ "${CPU_COMPARE_DEPTH16:-0}" = 1 ]; then
  kill "$xvfb"; wait "$xvfb" 2>/dev/null || true
  bench_xvfb 1920x1080 16
  compare "defaults 1920x1080x16" "${defaults[@]}"
fi
kill "$xvfb"; wait "$xvfb" 2>/dev/null || true
bench_xvfb 3840x2160
compare "defaults 3840x2160" "${defaults[@]}"
