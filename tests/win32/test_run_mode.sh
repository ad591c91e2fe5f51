#!/usr/bin/env bash
# Run mode: "/s" with a settings file of 200 particles covers the whole screen with one topmost
# popup that has no task-bar button, draws the particles on black, and shows no pointer; keys
# and pointer moves do nothing, and a click changes the pointer (the hourglass) and ends the process
# about half a second later.
source "$W32_LIB"
w32_start 1024x768

# 200 particles (ParticleMax 199), a one-point tail, every flag off, one phase of each kind:
# they only drift, so the screen shows 200 dots.
x11_settings "$INI" 199 0 0 0 0 0 0 0 1 1 0
w32_launch /s
wid=$(x11_wait_window '^Vornel$') || fail "no saver window"
eval "$(xdotool getwindowgeometry --shell "$wid")"
[ "$X,$Y,$WIDTH,$HEIGHT" = "0,0,1024,768" ] || fail "the window is at $X,$Y, ${WIDTH}x$HEIGHT, not over the screen"
line=$(w32_spy windows Vornel)
[ "$(wc -l <<<"$line")" = 1 ] || fail "not one window: $line"
style=0x$(w32_field "$line" style)
exstyle=0x$(w32_field "$line" exstyle)
(( style & 0x80000000 )) || fail "not a popup: $line"
(( (style & 0x00C00000) == 0 )) || fail "it has a caption: $line"
(( exstyle & 0x8 )) || fail "not topmost: $line"
(( exstyle & 0x80 )) || fail "not a tool window (it would have a task-bar button): $line"

x11_wait_shot draw "$X11_DRAW_SECONDS" "$E2E_DIR/run.png" x11_lit_between "$E2E_DIR/run.png" 0 0.02 ||
  fail "a share of $X11_LIT of the screen is lit"
lit=$X11_LIT
# Dots that touch merge into one spot; most of the 200 stand alone.
blobs=$(w32_blobs "$E2E_DIR/run.png")
[ "$blobs" -ge 150 ] && [ "$blobs" -le 200 ] || fail "$blobs lit spots, not about 200 particles"
# The window follows the frames: two seconds on, or longer if frames come slowly, the dots have
# moved, and where they were is black again (only what changed is sent, so a missed rectangle
# would leave a streak or a frozen picture).
sleep 2
moved_on() {
  moved=$(compare -metric AE "$E2E_DIR/run.png" "$1" null: 2>&1 || true)
  [ "${moved%% *}" -gt 100 ] 2>/dev/null
}
x11_wait_shot change "$X11_DRAW_SECONDS" "$E2E_DIR/later.png" moved_on "$E2E_DIR/later.png" ||
  fail "the picture did not change ($moved pixels)"
lit_later=$(x11_fraction_not_black "$E2E_DIR/later.png")
awk -v a="$lit" -v b="$lit_later" 'BEGIN { exit !(b < 1.5 * a) }' ||
  fail "the lit share grew from $lit to $lit_later: old dots stay on the screen"

xdotool mousemove 100 100 mousemove 700 500 mousemove 512 384
xdotool key Escape space q Return alt+F4
sleep 0.7
kill -0 "$E2E_PID" 2>/dev/null || fail "a key press or a pointer move ended the saver"
x11_pointer_pixels >/dev/null   # built before the clock starts
[ "$(x11_pointer_pixels)" = 0 ] || fail "the pointer is visible over the saver window"

# Under Wine a click on a full-screen window grabs the pointer, and the X pointer keeps the image
# it had at the grab: the hourglass does not reach the screen there. What the program shows is
# read from the system instead: the cursor changes from the invisible one at the click.
before=$(w32_spy cursor -)
[ -n "$before" ] || fail "the spy reports no cursor"
x11_clock
start=$X11_CLOCK
xdotool click 1
changed() { after=$(w32_spy cursor -); [ "$after" != "$before" ]; }
x11_wait_for pointer 5 changed || fail "the pointer did not change after the click ($before, $after)"
x11_wait_exit "$E2E_PID" 5 || fail "the saver still runs 5 s after a click"
elapsed=$(x11_since "$start")
[ "$E2E_RC" = 0 ] || fail "status $E2E_RC after the click"
awk -v e="$elapsed" 'BEGIN { exit !(e >= 0.45 && e <= 2.0) }' || fail "the saver ended ${elapsed} s after the click, not about 0.5 s"
echo "ok: $blobs spots, $moved pixels changed in 2 s; ended ${elapsed} s after the click"
