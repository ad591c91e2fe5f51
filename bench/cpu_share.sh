#!/usr/bin/env bash
# Processor share of Vornel and of XScreenSaver's "attraction", side by side on one Xvfb at
# 1920 x 1080: Vornel with 200 particles (bounce, no trails) in the root window and in its own
# full-screen window, then `attraction --root --points 200 --mode balls`, for the same seconds
# each. For each it prints
# the share of a core taken by its own process and by the X server, read from /proc/PID/stat
# (user + system time over the interval).
#
# Usage: bench/cpu_share.sh [SECONDS] [VORNEL_BINARY]
#   SECONDS        measured interval of each program (default 5), after a second of warm-up
#   VORNEL_BINARY  default: the first of build-rel/bin/vornel, build/bin/vornel that exists
set -euo pipefail

seconds=${1:-5}
here=$(cd "$(dirname "$0")/.." && pwd)
vornel=${2:-}
if [ -z "$vornel" ]; then
  for candidate in "$here/build-rel/bin/vornel" "$here/build/bin/vornel"; do
    [ -x "$candidate" ] && { vornel=$candidate; break; }
  done
fi
[ -x "${vornel:-}" ] || { echo "cpu_share: no vornel binary; name one" >&2; exit 1; }
attraction=/usr/libexec/xscreensaver/attraction
[ -x "$attraction" ] || { echo "cpu_share: $attraction missing (package xscreensaver-data-extra)" >&2; exit 1; }

bench_name=cpu-share
source "$here/bench/lib.sh"

# The program's own copy, with its settings file beside it: eleven little-endian 16-bit
# values, ParticleMax 199 (200 particles), TailMax 10, WrapScreen 0, Collisions 0, Bounce -1,
# TailTrail 0, CenterCamera 0, StretchToFit 0, CollisionPhases 1, GravityPhases 1, LineUp 0.
cp "$vornel" "$work/vornel"
printf '\xc7\x00\x0a\x00\x00\x00\x00\x00\xff\xff\x00\x00\x00\x00\x00\x00\x01\x00\x01\x00\x00\x00' \
  >"$work/Vornel.ini"
mkdir -m 700 "$work/run" "$work/config"
export XDG_RUNTIME_DIR="$work/run" XDG_CONFIG_HOME="$work/config"

bench_xvfb 1920x1080

# measure NAME COMMAND...: runs the command, lets it warm up, and prints both shares.
measure() {
  local name=$1
  shift
  "$@" >"$work/$name.out" 2>&1 &
  local pid=$!
  pids+=("$pid")
  sleep 1
  kill -0 "$pid" 2>/dev/null || { echo "cpu_share: $name ended: $(cat "$work/$name.out")" >&2; exit 1; }
  local own0 x0 t0 own1 x1 t1
  own0=$(cpu_ticks "$pid")
  x0=$(cpu_ticks "$xvfb")
  t0=$(date +%s.%N)
  sleep "$seconds"
  own1=$(cpu_ticks "$pid")
  x1=$(cpu_ticks "$xvfb")
  t1=$(date +%s.%N)
  kill "$pid"
  wait "$pid" 2>/dev/null || true
  awk -v n="$name" -v o=$((own1 - own0)) -v x=$((x1 - x0)) -v hz="$ticks" -v t0="$t0" -v t1="$t1" \
    'BEGIN { s = t1 - t0; po = 100 * o / hz / s; px = 100 * x / hz / s;
             printf "%-12s own %5.1f %%   X server %5.1f %%   total %5.1f %%   (%.2f s)\n", n, po, px, po + px, s }'
  sleep 0.5
}

echo "Processor share of one core, $seconds s each, Xvfb 1920 x 1080 x 24, $(nproc) processors"
measure vornel-root "$work/vornel" -root
measure vornel-own "$work/vornel" /s
measure attraction "$attraction" --root --points 200 --mode balls
