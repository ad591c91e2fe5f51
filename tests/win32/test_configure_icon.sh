#!/usr/bin/env bash
# The settings dialog's title bar shows the application icon, not the system's default window
# logo: Wine hands a window's icon to the X server as _NET_WM_ICON, and its 32-pixel image
# there is the 32-pixel image of Vornel.scr's icon file, pixel for pixel (within a few levels
# of rounding).
source "$W32_LIB"
W32_APP_ICON=${W32_APP_ICON:?W32_APP_ICON must name the application icon file that Vornel.scr holds}
w32_start

# The icon file's 32-pixel image as one "A R G B" line per pixel, row by row from the top.
icotool -x -w 32 -b 32 -o "$E2E_DIR/expected.png" "$W32_APP_ICON" || fail "no 32-pixel image in $W32_APP_ICON"
convert "$E2E_DIR/expected.png" -depth 8 rgba:- | od -An -v -tu1 -w4 | awk '{ print $4, $1, $2, $3 }' >"$E2E_DIR/expected"
[ "$(wc -l <"$E2E_DIR/expected")" = 1024 ] || fail "the icon's 32-pixel image is not 32 x 32"

w32_launch /c
wid=$(x11_wait_window '^Vornel$') || fail "no dialog titled Vornel"
w32_wait_dialog Vornel || fail "the spy finds no dialog"
# The window's 32 x 32 image of _NET_WM_ICON, in the same form.
xprop -id "$wid" -notype -f _NET_WM_ICON 32c _NET_WM_ICON | sed -n 's/^_NET_WM_ICON = //p' | tr -d ',' |
  awk '{
    i = 1
    while (i + 1 <= NF) {
      w = $i; h = $(i + 1); i += 2
      if (w == 32 && h == 32) {
        for (k = 0; k < 1024; k++) {
          v = $(i + k)
          print int(v / 16777216), int(v / 65536) % 256, int(v / 256) % 256, v % 256
        }
      }
      i += w * h
    }
  }' >"$E2E_DIR/shown"
[ "$(wc -l <"$E2E_DIR/shown")" = 1024 ] ||
  fail "the dialog's icon has no single 32 x 32 image: $(xprop -id "$wid" _NET_WM_ICON | head -c 300)"
# Pixels that differ: alpha by more than 2, or a colour channel by more than 2 where the pixel is
# not fully transparent (whose colour no one sees).
differ=$(paste -d' ' "$E2E_DIR/expected" "$E2E_DIR/shown" | awk '
  function d(a, b) { return a > b ? a - b : b - a }
  d($1, $5) > 2 || ($1 > 0 && (d($2, $6) > 2 || d($3, $7) > 2 || d($4, $8) > 2)) { n++ }
  END { print n + 0 }')
[ "$differ" = 0 ] || fail "$differ of the 1024 pixels of the dialog's 32-pixel icon differ from Vornel's icon"
x11_wm_close "$wid"
x11_wait_exit "$E2E_PID" 10 || fail "the close box did not close the dialog"
echo "ok: the dialog's title bar shows Vornel's icon"
