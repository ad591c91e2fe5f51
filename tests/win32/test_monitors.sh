#!/usr/bin/env bash
# Two monitors: the saver's window covers the primary one, a black topmost popup without a
# task-bar button the other, for as long as the saver runs; the pointer is invisible over both
# and a click on either ends the saver.
source "$W32_LIB"

# One 1600 x 600 screen split into two RandR monitors, which the server also reports through
# its Xinerama interface. Wine's RandR driver sees Xvfb's single output (one monitor); told not
# to use RandR, Wine reads Xinerama and reports both, the primary (Xinerama's first head, the
# right half here) at the origin and the other left of it.
w32_start 1600x600
xrandr --setmonitor right 800/211x600/158+800+0 none >/dev/null
xrandr --setmonitor left 800/211x600/158+0+0 screen >/dev/null
wine reg add 'HKCU\Software\Wine\X11 Driver' /v UseXRandR /t REG_SZ /d N /f >/dev/null 2>&1 ||
  fail "cannot write Wine's registry"
# The driver reads the setting when the Wine server starts.
wineserver -k
wineserver -w
wineserver -p 30
monitors=$(w32_spy monitors -)
if [ "$(wc -l <<<"$monitors")" != 2 ]; then
  echo "skipped: Wine reports not two monitors but: $monitors"
  exit 77
fi
# Wine 10 reads the two Xinerama heads too, but places every monitor of an adapter at that
# adapter's mode, and without RandR it knows one adapter: the primary's size at the origin. As
# Xvfb offers RandR a single output, no layout of Xvfb's gets two monitors side by side from it.
{ read -r first; read -r second; } <<<"$monitors"
if [ "${first% primary=*}" = "${second% primary=*}" ]; then
  echo "skipped: $(wine --version 2>/dev/null) puts both monitors at one place (an adapter's mode): $monitors"
  exit 77
fi
[ "$monitors" = $'rect=0,0,800,600 primary=1\nrect=-800,0,0,600 primary=0' ] ||
  fail "Wine's monitors: $monitors"

# brightest FILE GEOMETRY: the region's brightest channel value (0: all black).
brightest() {
  convert "$1" -crop "$2" +repage -separate -evaluate-sequence max -format '%[fx:int(maxima*255)]' info:
}

# painted FILE: particles on the primary monitor, in X's right half (their share in $lit), the
# other monitor black.
painted() {
  lit=$(x11_fraction_not_black "$1" 800x600+800+0)
  awk -v f="$lit" 'BEGIN { exit !(f > 0 && f < 0.1) }' && [ "$(brightest "$1" 800x600+0+0)" = 0 ]
}
invisible() { [ "$(x11_pointer_pixels)" = 0 ]; }
no_window() { [ "$(x11_count_windows '^Vornel')" = 0 ]; }

# Two hundred particles that only drift.
x11_settings "$INI" 199 0 0 0 0 0 0 0 1 1 0
for clicked in cover saver; do
  w32_launch /s
  x11_wait_window '^Vornel$' >/dev/null || fail "no saver window"
  x11_wait_window '^Vornel cover$' >/dev/null || fail "no window over the second monitor"
  saver=$(w32_spy windows Vornel)
  cover=$(w32_spy windows 'Vornel cover')
  [ "$(wc -l <<<"$cover")" = 1 ] || fail "not one cover: $cover"
  [ "$(w32_field "$saver" rect)" = 0,0,800,600 ] || fail "the saver window is at $(w32_field "$saver" rect)"
  [ "$(w32_field "$cover" rect)" = -800,0,0,600 ] || fail "the cover is at $(w32_field "$cover" rect)"
  style=0x$(w32_field "$cover" style)
  exstyle=0x$(w32_field "$cover" exstyle)
  (( style & 0x80000000 )) || fail "the cover is not a popup: $cover"
  (( (style & 0x00C00000) == 0 )) || fail "the cover has a caption: $cover"
  (( exstyle & 0x8 )) || fail "the cover is not topmost: $cover"
  (( exstyle & 0x80 )) || fail "the cover is not a tool window (it would have a task-bar button): $cover"

  # Both windows painted: particles on the primary, black on the other; still covered a while
  # later (a check that the cover does not go, over a fixed time).
  lit=0
  x11_wait_shot draw "$X11_DRAW_SECONDS" "$E2E_DIR/both.png" painted "$E2E_DIR/both.png" || {
    awk -v f="$lit" 'BEGIN { exit !(f > 0 && f < 0.1) }' || fail "no particles on the primary monitor: $lit lit"
    fail "the other monitor is not black"
  }
  sleep 1
  [ "$(x11_count_windows '^Vornel cover$')" = 1 ] || fail "the cover went away while the saver runs"
  xdotool mousemove 400 300
  x11_pointer_pixels >/dev/null   # built before the wait starts
  x11_wait_for pointer "$X11_DRAW_SECONDS" invisible || fail "the pointer shows over the cover"
  [ "$clicked" = saver ] && xdotool mousemove 1200 300
  xdotool click 1
  x11_wait_exit "$E2E_PID" 10 || fail "the saver still runs 10 s after a click on the $clicked"
  [ "$E2E_RC" = 0 ] || fail "status $E2E_RC after the click on the $clicked"
  x11_wait_for window "$X11_WINDOW_SECONDS" no_window || fail "windows outlived the saver (click on the $clicked)"
done
echo "ok: saver on the primary monitor ($lit lit), the other black, a click on either ends it"
