#!/usr/bin/env bash
# The end of a run: with collisions on and at least as many collision phases as particles the
# screen brightens to white over 500 frames, fades to grey 3, and a new population appears on
# it; a click during the fade still ends the process about half a second later.
source "$E2E_LIB"
e2e_start 640x480

# Ten particles, ten collision phases, collisions and bounce on.
x11_settings "$E2E_DIR/Vornel.ini" 9 0 0 -1 -1 0 0 0 10 1 0

e2e_launch /s
x11_wait_window '^Vornel$' >/dev/null || fail "no saver window"
e2e_wait_grey "g >= 250" "$E2E_BRIGHTEN_SECONDS" >/dev/null || fail "the screen never turned white"
# The restart reads the file again: with no collision phases the next run never ends, so its
# grey 3 background stays.
x11_settings "$E2E_DIR/Vornel.ini" 9 0 0 -1 -1 0 0 0 0 1 0
e2e_wait_grey "g <= 5" "$X11_DRAW_SECONDS" >/dev/null || fail "the screen never faded back"
# new_run FILE: the shot shows the next run: its grey 3 background and its dots on it.
new_run() {
  { [ "$(e2e_pixel "$1" 2 2)" = "3 3 3" ] || [ "$(e2e_pixel "$1" 637 477)" = "3 3 3" ]; } || return 1
  dots=$(x11_fraction_not_black "$1")
  awk -v f="$dots" 'BEGIN { exit !(f > 0) }'
}
x11_wait_shot draw "$X11_DRAW_SECONDS" "$E2E_DIR/next.png" new_run "$E2E_DIR/next.png" ||
  fail "no new population on a grey 3 background: $(e2e_pixel "$E2E_DIR/next.png" 2 2), ${dots:-no} dots"
kill -0 "$E2E_PID" 2>/dev/null || fail "the saver ended after the fade"
xdotool mousemove 320 240 click 1
x11_wait_exit "$E2E_PID" 5 || fail "the saver still runs 5 s after a click"

# Again, and click while it fades out.
x11_settings "$E2E_DIR/Vornel.ini" 9 0 0 -1 -1 0 0 0 10 1 0
e2e_launch /s
x11_wait_window '^Vornel$' >/dev/null || fail "no saver window the second time"
e2e_wait_grey "g >= 250" "$E2E_BRIGHTEN_SECONDS" >/dev/null || fail "the second start never turned white"
g=$(e2e_wait_grey "g < 240 && g > 20" "$X11_DRAW_SECONDS") || fail "missed the fade-out"
x11_clock
start=$X11_CLOCK
xdotool mousemove 320 240 click 1
x11_wait_exit "$E2E_PID" 5 || fail "the saver still runs 5 s after a click during the fade"
elapsed=$(x11_since "$start")
awk -v e="$elapsed" 'BEGIN { exit !(e >= 0.3 && e <= 2.0) }' || fail "ended ${elapsed} s after a click during the fade"
echo "ok: new population on grey 3 ($dots lit); a click at grey $g ended it after ${elapsed} s"
