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
e2e_wait_grey "g >= 250" 30 >/dev/null || fail "the screen never turned white"
# The restart reads the file again: with no collision phases the next run never ends, so its
# grey 3 background stays.
x11_settings "$E2E_DIR/Vornel.ini" 9 0 0 -1 -1 0 0 0 0 1 0
e2e_wait_grey "g <= 5" 20 >/dev/null || fail "the screen never faded back"
sleep 0.5
x11_shot "$E2E_DIR/next.png"
[ "$(e2e_pixel "$E2E_DIR/next.png" 2 2)" = "3 3 3" ] || [ "$(e2e_pixel "$E2E_DIR/next.png" 637 477)" = "3 3 3" ] ||
  fail "the next run's background is not grey 3: $(e2e_pixel "$E2E_DIR/next.png" 2 2)"
dots=$(convert "$E2E_DIR/next.png" -colorspace RGB -separate -evaluate-sequence max -threshold 10% -format '%[fx:mean]' info:)
awk -v f="$dots" 'BEGIN { exit !(f > 0) }' || fail "no new population on the grey background"
kill -0 "$E2E_PID" 2>/dev/null || fail "the saver ended after the fade"
xdotool mousemove 320 240 click 1
x11_wait_exit "$E2E_PID" 5 || fail "the saver still runs 5 s after a click"

# Again, and click while it fades out.
x11_settings "$E2E_DIR/Vornel.ini" 9 0 0 -1 -1 0 0 0 10 1 0
e2e_launch /s
x11_wait_window '^Vornel$' >/dev/null || fail "no saver window the second time"
e2e_wait_grey "g >= 250" 30 >/dev/null || fail "the second start never turned white"
g=$(e2e_wait_grey "g < 240 && g > 20" 10) || fail "missed the fade-out"
start=$(date +%s.%N)
xdotool mousemove 320 240 click 1
x11_wait_exit "$E2E_PID" 5 || fail "the saver still runs 5 s after a click during the fade"
end=$(date +%s.%N)
elapsed=$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f", b - a }')
awk -v e="$elapsed" 'BEGIN { exit !(e >= 0.3 && e <= 2.0) }' || fail "ended ${elapsed} s after a click during the fade"
echo "ok: new population on grey 3 ($dots lit); a click at grey $g ended it after ${elapsed} s"
