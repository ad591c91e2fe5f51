#!/usr/bin/env bash
# The running saver: 200 particles with trails show as coloured dots on black after a second.
source "$E2E_LIB"
e2e_start 1024x768

# ParticleMax 199, TailMax 19, Bounce and TailTrail on, one collision and gravity phase.
x11_settings "$E2E_DIR/Vornel.ini" 199 19 0 0 -1 -1 0 0 1 1 0
e2e_launch /s
x11_wait_window '^Vornel$' >/dev/null || fail "no saver window"
# A few dots with their trails, once the first frames are drawn.
x11_wait_shot draw "$X11_DRAW_SECONDS" "$E2E_DIR/dots.png" x11_lit_between "$E2E_DIR/dots.png" 0.0005 0.3 ||
  fail "a share of $X11_LIT of the screen is lit, not a few dots"
lit=$X11_LIT
# Coloured, not grey: some lit pixels differ between their channels.
coloured=$(convert "$E2E_DIR/dots.png" -colorspace HSL -channel G -separate -threshold 10% -format '%[fx:mean]' info:)
awk -v f="$coloured" 'BEGIN { exit !(f > 0.0001) }' || fail "no coloured pixel ($coloured)"
corner=$(e2e_pixel "$E2E_DIR/dots.png" 1023 0)
kill -0 "$E2E_PID" 2>/dev/null || fail "the saver ended by itself"
echo "ok: $lit of the screen lit, $coloured saturated, corner $corner"
