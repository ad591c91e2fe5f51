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

# figures WHAT GEOMETRY: the box shows measured figures (the dashes of the first second gone),
# which are plausible, or the saver has ended (the caller tells which); the text read is in
# $text.
figures() {
  x11_gone "$E2E_PID" && return 0
  text=$(read_box "$2") && [[ "$text" =~ ^FPS:\ ([0-9]+\.[0-9])$'\n'CPU:\ ([0-9]+)%$ ]] || return 1
  # A span ends only at a frame, so a measured rate is never 0; the process works for its
  # frames, so its share is not 0 either.
  awk -v f="${BASH_REMATCH[1]}" -v c="${BASH_REMATCH[2]}" 'BEGIN { exit !(f > 0 && c > 0) }' ||
    fail "($1) implausible figures: $text"
}

# wait_figures WHAT GEOMETRY: waits for the box to show figures, checks them and adds them to the
# results. Call it directly, not in $(...): a failure must end the test.
wait_figures() {
  text=""
  x11_wait_for figures "$X11_DRAW_SECONDS" figures "$1" "$2" ||
    fail "($1) no frame-rate box with figures in $2; last read: $text"
  kill -0 "$E2E_PID" 2>/dev/null || fail "($1) the saver ended: $(cat "$E2E_DIR/vornel.out")"
  results+=("$1: ${text//$'\n'/, }")
}

stop() {
  kill -TERM "$E2E_PID"
  x11_wait_exit "$E2E_PID" 5 || fail "($1) the saver still runs 5 s after SIGTERM"
}

# Without --fps first: once the saver draws, the same corner shows no box, whatever the particles
# do there. The box would be there from the first frame on (dashes until a second has been
# measured), so a few looks over a short fixed time are enough: a check that nothing shows.
e2e_launch "${lively[@]}"
x11_wait_window '^Vornel$' >/dev/null || fail "no saver window"
x11_wait_shot draw "$X11_DRAW_SECONDS" "$E2E_DIR/shot.png" x11_lit_between "$E2E_DIR/shot.png" 0 0.3 ||
  fail "no particles on black without --fps: a share of $X11_LIT is lit"
for i in 1 2 3; do
  if read_box 1024x768+0+0 >/dev/null; then fail "a frame-rate box without --fps"; fi
  sleep 0.3
done
# For the log: how many of the corner's pixels the particles lit.
corner_lit=$(x11_lit_pixels "$E2E_DIR/shot.png" 126x40+4+724)
stop "no --fps"

results=()
e2e_launch --fps "${lively[@]}"
x11_wait_window '^Vornel$' >/dev/null || fail "no saver window with --fps"
wait_figures 'own window' 1024x768+0+0
stop "own window"

e2e_launch -root --fps "${lively[@]}"
wait_figures '-root' 1024x768+0+0
stop "-root"

host_window 100 80 400 300
e2e_launch -window-id "$HOST_WID" --fps "${lively[@]}"
wait_figures '-window-id' 400x300+100+80
stop "-window-id"

# XScreenSaver's contract: its window in the environment, the panel's defaults for the rest.
XSCREENSAVER_WINDOW=$HOST_WID e2e_launch --root --fps
wait_figures 'XSCREENSAVER_WINDOW' 400x300+100+80
stop "XSCREENSAVER_WINDOW"

echo "ok: without --fps the corner had $corner_lit lit pixels and no box; with it:"
printf '  %s\n' "${results[@]}"
