#!/usr/bin/env bash
# Two monitors: the saver's window covers the primary one (Xinerama's first), a black window the
# other, for as long as the saver runs; the pointer is invisible over both and a click on
# either ends the saver. Drawing on the root (-root) maps no window even so.
source "$E2E_LIB"

# Two monitors: one 1600 x 600 screen split into two RandR monitors, which the server reports
# through its Xinerama interface (what FLTK reads). Xvfb's own "+xinerama" with two -screen
# options puts both screens at the origin, one over the other, so it cannot show this.
e2e_start 1600x600

# monitors PRIMARY: the left and the right half, PRIMARY ("left" or "right") listed first.
monitors() {
  xrandr --delmonitor left >/dev/null 2>&1 || true
  xrandr --delmonitor right >/dev/null 2>&1 || true
  local left=left right=right
  [ "$1" = left ] && left='*left' || right='*right'
  xrandr --setmonitor "$right" 800/211x600/158+800+0 none >/dev/null
  xrandr --setmonitor "$left" 800/211x600/158+0+0 screen >/dev/null
  local heads
  heads=$(xdpyinfo -ext XINERAMA | grep 'head #' | tr -s ' ' | tr '\n' ';')
  if [ "$1" = left ]; then
    [ "$heads" = " head #0: 800x600 @ 0,0; head #1: 800x600 @ 800,0;" ] || fail "monitors: $heads"
  else
    [ "$heads" = " head #0: 800x600 @ 800,0; head #1: 800x600 @ 0,0;" ] || fail "monitors: $heads"
  fi
}

# geometry WID: "X Y W H" of a window's client area.
geometry() {
  local X Y WIDTH HEIGHT SCREEN WINDOW
  eval "$(xdotool getwindowgeometry --shell "$1")"
  echo "$X $Y $WIDTH $HEIGHT"
}

# brightest FILE GEOMETRY: the region's brightest channel value (0: all black).
brightest() {
  convert "$1" -crop "$2" +repage -separate -evaluate-sequence max -format '%[fx:int(maxima*255)]' info:
}

# lit FILE GEOMETRY: share of the region's pixels that are lit.
lit() { x11_fraction_not_black "$1" "$2"; }

# dots FILE GEOMETRY: the region shows dots on black (Xvfb's root pattern or an unpainted window
# light far more); the share is in $first.
dots() {
  first=$(lit "$1" "$2")
  awk -v f="$first" 'BEGIN { exit !(f > 0 && f < 0.1) }'
}

# Two hundred particles that wrap round the edges.
x11_settings "$E2E_DIR/Vornel.ini" 199 0 -1 0 0 0 0 0 0 1 0

# The primary on the left, a click on the cover; then the primary on the right, a click on the
# saver window.
for round in left:cover right:saver; do
  primary=${round%:*} clicked=${round#*:}
  if [ "$primary" = left ]; then saver_at="0 0 800 600" cover_at="800 0 800 600" cover_x=800 saver_x=0
  else saver_at="800 0 800 600" cover_at="0 0 800 600" cover_x=0 saver_x=800
  fi
  monitors "$primary"
  e2e_launch /s
  saver=$(x11_wait_window '^Vornel$') || fail "no saver window"
  cover=$(x11_wait_window '^Vornel cover$') || fail "no window over the second monitor"
  [ "$(geometry "$saver")" = "$saver_at" ] || fail "the saver window is at $(geometry "$saver")"
  [ "$(geometry "$cover")" = "$cover_at" ] || fail "the cover is at $(geometry "$cover")"
  [ "$(x11_count_windows '^Vornel')" = 2 ] || fail "$(x11_count_windows '^Vornel') windows for two monitors"
  # Both windows painted: particles on the primary, black on the other.
  painted() { dots "$1" "800x600+$saver_x+0" && [ "$(brightest "$1" "800x600+$cover_x+0")" = 0 ]; }
  x11_wait_shot draw "$X11_DRAW_SECONDS" "$E2E_DIR/both.png" painted "$E2E_DIR/both.png" || {
    dots "$E2E_DIR/both.png" "800x600+$saver_x+0" || fail "no particles on the primary monitor: $first lit"
    fail "the other monitor is not black"
  }
  # Still there a while later: the cover lasts as long as the saver runs.
  sleep 1
  [ "$(x11_count_windows '^Vornel cover$')" = 1 ] || fail "the cover went away while the saver runs"
  xdotool mousemove $((cover_x + 400)) 300
  x11_pointer_pixels >/dev/null   # built before the wait starts
  invisible() { [ "$(x11_pointer_pixels)" = 0 ]; }
  x11_wait_for pointer "$X11_DRAW_SECONDS" invisible || fail "the pointer shows over the cover"
  if [ "$clicked" = cover ]; then
    xdotool click 1
  else
    xdotool mousemove $((saver_x + 400)) 300 click 1
  fi
  x11_wait_exit "$E2E_PID" 5 || fail "the saver still runs 5 s after a click on the $clicked"
  no_window() { [ "$(x11_count_windows '^Vornel')" = 0 ]; }
  x11_wait_for window "$X11_WINDOW_SECONDS" no_window || fail "windows outlived the saver (click on the $clicked)"
done

# On the root window the saver draws over both monitors and maps nothing.
e2e_launch -root
on_both() { dots "$1" 800x600+0+0 && dots "$1" 800x600+800+0; }
x11_wait_shot draw "$X11_DRAW_SECONDS" "$E2E_DIR/root.png" on_both "$E2E_DIR/root.png" || {
  for half in 800x600+0+0 800x600+800+0; do
    dots "$E2E_DIR/root.png" "$half" || fail "no particles on the root's $half: $first lit"
  done
}
kill -0 "$E2E_PID" 2>/dev/null || fail "the saver on the root ended"
[ "$(x11_count_windows '.')" = 0 ] || fail "a window is mapped while drawing on the root"
kill -TERM "$E2E_PID"
x11_wait_exit "$E2E_PID" 1 || fail "the saver on the root still runs 1 s after SIGTERM"
echo "ok: saver on the primary monitor ($first lit), the other black, a click on either ends it"
