#!/usr/bin/env bash
# The --fps counter against an independent count of the frames: the saver runs in its own
# full-screen window on an Xvfb of 1920 x 1080, once with the settings panel's defaults, once
# with 200 particles (bounce, no trails, as bench/cpu_share.sh) and once with 1000 particles
# and trails of 50 points, and for each prints what its box shows, read off screenshots once a
# second, next to the frames per wall-clock second that reached the X server and the processor
# share from /proc over the same interval. The frames are counted by a preloaded library
# (bench/sync_counter.sh): with shared memory the saver learns once a frame shown that the
# server has read its image, before writing the next.
#
# Usage: bench/fps_counter.sh [SECONDS] [BUILD_BIN]
#   SECONDS    measured interval of each run (default 8), after 2 s of warm-up
#   BUILD_BIN  the folder with vornel and vornel-fps-read (default build/bin)
set -euo pipefail

seconds=${1:-8}
here=$(cd "$(dirname "$0")/.." && pwd)
bin=${2:-$here/build/bin}
for p in vornel vornel-fps-read; do
  [ -x "$bin/$p" ] || { echo "fps_counter: no $bin/$p (a build with the desktop backend has both)" >&2; exit 1; }
done

bench_name=fps-counter
source "$here/bench/lib.sh"

source "$here/bench/sync_counter.sh"

cp "$bin/vornel" "$work/vornel"
mkdir -m 700 "$work/run" "$work/config"
export XDG_RUNTIME_DIR="$work/run" XDG_CONFIG_HOME="$work/config"

bench_xvfb 1920x1080

# measure NAME OPTIONS...: one run of the saver with --fps and the options.
measure() {
  local name=$1
  shift
  head -c 16 /dev/zero >"$work/frames"
  FRAME_COUNT_FILE="$work/frames" LD_PRELOAD="$work/count_sync.so" "$work/vornel" --fps "$@" \
    >"$work/$name.out" 2>&1 &
  local pid=$!
  pids+=("$pid")
  sleep 2
  kill -0 "$pid" 2>/dev/null || { echo "fps_counter: $name ended: $(cat "$work/$name.out")" >&2; exit 1; }
  local f0 t0 f1 t1 c0 c1 shown=() text i
  c0=$(cpu_ticks "$pid")
  f0=$(frames_so_far)
  t0=$(date +%s.%N)
  for i in $(seq 1 "$seconds"); do
    sleep 1
    import -display "$DISPLAY" -window root -crop 200x70+0+1010 "PNG24:$work/corner.png"
    # The reader wants the whole picture: the corner goes back into a black one of the size.
    if text=$(convert -size 1920x1080 xc:black "$work/corner.png" -geometry +0+1010 -composite \
        -depth 8 rgb:- | "$bin/vornel-fps-read" 1920 1080); then
      shown+=("$(echo "$text" | tr '\n' ' ' | sed -E 's/FPS: ([0-9.]+) CPU: ([0-9]+)% /\1 fps \2 %/')")
    fi
  done
  f1=$(frames_so_far)
  c1=$(cpu_ticks "$pid")
  t1=$(date +%s.%N)
  kill "$pid"
  wait "$pid" 2>/dev/null || true
  printf '%s: counter read %s\n' "$name" "$(IFS='|'; echo "${shown[*]}" | sed 's/|/, /g')"
  awk -v n="$name" -v f=$((f1 - f0)) -v t0="$t0" -v t1="$t1" -v c=$((c1 - c0)) -v hz="$ticks" \
    'BEGIN { s = t1 - t0; printf "%s: %d frames shown in %.2f s: %.1f frames per second, %.0f %% of a core (/proc)\n",
             n, f, s, f / s, 100 * c / hz / s }'
  sleep 0.5
}

echo "The --fps counter against the frames shown, Xvfb 1920 x 1080 x 24, $(nproc) processors"
# The settings panel's defaults (vornel.xml), given as options so that no settings file counts;
# the light case; and the heavy one, where drawing is most of the frame: 1000 particles with
# trails of 50 points, without merging so that the count stays.
measure defaults --particles 350 --tail-length 35 --trails --collisions --bounce \
  --collision-phases 10 --gravity-phases 2 --no-line-up
measure 200-particles --particles 200 --tail-length 11 --no-trails --no-collisions --bounce \
  --collision-phases 1 --gravity-phases 1 --no-line-up
measure 1000-particles-trails-50 --particles 1000 --tail-length 50 --trails --no-collisions \
  --bounce --collision-phases 1 --gravity-phases 1 --no-line-up
