#!/usr/bin/env bash
# --fps: the real saver shows its frame rate and processor share in the bottom left corner of
# its picture, in its own window, on the root window, in a host's window (-window-id) and in
# XScreenSaver's (XSCREENSAVER_WINDOW); without the option that corner holds particles or black.
# The box is read off screenshots with the program's own font (vornel-fps-read).
source "$E2E_LIB"
e2e_start 1024x768
reader="$E2E_BIN/vornel-fps-read"
[ -x "$reader" ] || fail "no $reader"

# Many particles with long trails that wrap round the edges: the corner is seldom empty.
lively=(--particles 600 --tail-length 40 --trails --no-collisions --wrap --gravity-phases 1)

# read_box GEOMETRY: the box's two lines from the screen's region (WxH+X+Y) as the reader
# prints them; status 1 when the region shows no box.
read_box() {
  local w=${1%%x*} rest=${1#*x}
  local h=${rest%%+*}
  x11_shot "$E2E_DIR/shot.png"
  convert "$E2E_DIR/shot.png" -crop "$1" +repage -depth 8 rgb:- | "$reader" "$w" "$h"
}

# wait_figures WHAT GEOMETRY: waits, 30 s at most, for the box to show measured figures (the
# dashes of the first second gone), checks them and adds them to the results. Call it
# directly, not in $(...): a failure must end the test.
wait_figures() {
  local what=$1 geometry=$2 text="" i
  for i in $(seq 1 60); do
    kill -0 "$E2E_PID" 2>/dev/null || fail "($what) the saver ended: $(cat "$E2E_DIR/vornel.out")"
    if text=$(read_box "$geometry") && [[ "$text" =~ ^FPS:\ ([0-9]+\.[0-9])$'\n'CPU:\ ([0-9]+)%$ ]]; then
      # A span ends only at a frame, so a measured rate is never 0; the process works for
      # its frames, so its share is not 0 either.
      awk -v f="${BASH_REMATCH[1]}" -v c="${BASH_REMATCH[2]}" 'BEGIN { exit !(f > 0 && c > 0) }' ||
        fail "($what) implausible figures: $text"
      results+=("$what: ${text//$'\n'/, }")
      return 0
    fi
    sleep 0.5
  done
  fail "($what) no frame-rate box with figures in $geometry; last read: $text"
}

stop() {
  kill -TERM "$E2E_PID"
  x11_wait_exit "$E2E_PID" 5 || fail "($1) the saver still runs 5 s after SIGTERM"
}

# Without --fps first: the same corner shows no box, whatever the particles do there.
e2e_launch "${lively[@]}"
x11_wait_window '^Vornel$' >/dev/null || fail "no saver window"
sleep 2
for i in 1 2 3; do
  if read_box 1024x768+0+0 >/dev/null; then fail "a frame-rate box without --fps"; fi
  sleep 0.3
done
# For the log: how many of the corner's pixels the particles lit.
corner_lit=$(convert "$E2E_DIR/shot.png" -crop 126x40+4+724 +repage -colorspace RGB -separate \
  -evaluate-sequence max -threshold 6.3% -format '%[fx:mean*w*h]' info:)
stop "no --fps"

results=()
e2e_launch --fps "${lively[@]}"
x11_wait_window '^Vornel$' >/dev/null || fail "no saver window with --fps"
wait_figures 'own window' 1024x768+0+0
stop "own window"

e2e_launch -root --fps "${lively[@]}"
wait_figures '-root' 1024x768+0+0
stop "-root"

x11_host_window 100 80 400 300
E2E_PIDS+=("$HOST_PID")
e2e_launch -window-id "$HOST_WID" --fps "${lively[@]}"
wait_figures '-window-id' 400x300+100+80
stop "-window-id"

# XScreenSaver's contract: its window in the environment, the panel's defaults for the rest.
XSCREENSAVER_WINDOW=$HOST_WID e2e_launch --root --fps
wait_figures 'XSCREENSAVER_WINDOW' 400x300+100+80
stop "XSCREENSAVER_WINDOW"

echo "ok: without --fps the corner had $corner_lit lit pixels and no box; with it:"
printf '  %s\n' "${results[@]}"
