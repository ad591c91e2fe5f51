#!/usr/bin/env bash
# Run mode: "/s" covers the whole screen with one window, almost every pixel black and no
# pointer over it; keys and pointer moves do nothing, and a click shows the hourglass and ends
# the process about half a second later.
source "$E2E_LIB"
e2e_start 1024x768

e2e_launch /s
wid=$(x11_wait_window '^Vornel$') || fail "no saver window"
eval "$(xdotool getwindowgeometry --shell "$wid")"
[ "$X,$Y,$WIDTH,$HEIGHT" = "0,0,1024,768" ] || fail "the window is at $X,$Y, ${WIDTH}x$HEIGHT, not over the screen"
# Until its first frame the window shows what was under it, or FLTK's grey.
x11_wait_shot draw "$X11_DRAW_SECONDS" "$E2E_DIR/run.png" x11_lit_between "$E2E_DIR/run.png" -1 0.01 ||
  fail "a share of $X11_LIT of the screen is not black"

xdotool mousemove 100 100 mousemove 700 500 mousemove 512 384
xdotool key Escape space q Return
sleep 0.7
kill -0 "$E2E_PID" 2>/dev/null || fail "a key press or a pointer move ended the saver"
x11_pointer_pixels >/dev/null   # built before the clock starts
[ "$(x11_pointer_pixels)" = 0 ] || fail "the pointer is visible over the saver window"

x11_clock
start=$X11_CLOCK
xdotool click 1
# A pointer shows, seen while the saver still runs: after it the root window's own pointer shows.
pointer_shown() { [ "$(x11_pointer_pixels)" -gt 0 ] || x11_gone "$E2E_PID"; }
x11_wait_for pointer 5 pointer_shown || fail "the pointer is still invisible 5 s after the click"
kill -0 "$E2E_PID" 2>/dev/null || fail "no hourglass while the saver ends"
x11_wait_exit "$E2E_PID" 5 || fail "the saver still runs 5 s after a click"
elapsed=$(x11_since "$start")
[ "$E2E_RC" = 0 ] || fail "status $E2E_RC after the click"
awk -v e="$elapsed" 'BEGIN { exit !(e >= 0.4 && e <= 2.0) }' || fail "the saver ended ${elapsed} s after the click, not about 0.5 s"
echo "ok: ended ${elapsed} s after the click"
