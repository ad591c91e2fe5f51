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
sleep 0.5
x11_shot "$E2E_DIR/run.png"
lit=$(x11_fraction_not_black "$E2E_DIR/run.png")
awk -v f="$lit" 'BEGIN { exit !(f < 0.01) }' || fail "a share of $lit of the screen is not black"

xdotool mousemove 100 100 mousemove 700 500 mousemove 512 384
xdotool key Escape space q Return
sleep 0.7
kill -0 "$E2E_PID" 2>/dev/null || fail "a key press or a pointer move ended the saver"
x11_pointer_pixels >/dev/null   # built before the clock starts
[ "$(x11_pointer_pixels)" = 0 ] || fail "the pointer is visible over the saver window"

start=$(date +%s.%N)
xdotool click 1
# Seen while the saver still runs: after it the root window's own pointer shows.
hourglass=no
for i in $(seq 1 6); do
  if [ "$(x11_pointer_pixels)" -gt 0 ]; then
    kill -0 "$E2E_PID" 2>/dev/null && hourglass=yes
    break
  fi
  sleep 0.05
done
[ "$hourglass" = yes ] || fail "no hourglass while the saver ends"
x11_wait_exit "$E2E_PID" 5 || fail "the saver still runs 5 s after a click"
end=$(date +%s.%N)
[ "$E2E_RC" = 0 ] || fail "status $E2E_RC after the click"
elapsed=$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f", b - a }')
awk -v e="$elapsed" 'BEGIN { exit !(e >= 0.4 && e <= 2.0) }' || fail "the saver ended ${elapsed} s after the click, not about 0.5 s"
echo "ok: ended ${elapsed} s after the click"
