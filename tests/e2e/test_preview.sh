#!/usr/bin/env bash
# Preview mode: "/p 42" shows a message box titled "Vornel" with one button and no icon, and
# closing it, by Return or by a click on its button, ends the process with status 0.
source "$E2E_LIB"
e2e_start

for how in Return click; do
  e2e_launch /p 42
  wid=$(x11_wait_window '^Vornel$') || fail "no window titled Vornel ($how)"
  eval "$(xdotool getwindowgeometry --shell "$wid")"
  [ "$WIDTH" -lt 1024 ] && [ "$HEIGHT" -lt 768 ] || fail "the preview shows a ${WIDTH}x$HEIGHT window, not a box"
  # FLTK's message icon is a white square at the box's top left; the area must be plain
  # background, once the box has been painted.
  painted() { corner=$(e2e_pixel "$1" $((X + 14)) $((Y + 14))); [ "$corner" != "0 0 0" ]; }
  x11_wait_shot draw "$X11_DRAW_SECONDS" "$E2E_DIR/box.png" painted "$E2E_DIR/box.png" || fail "the box was never painted"
  [ "$corner" != "255 255 255" ] || fail "the box shows an icon"
  kill -0 "$E2E_PID" 2>/dev/null || fail "the process ended before the box was closed"
  if [ "$how" = Return ]; then
    xdotool mousemove $((X + WIDTH / 2)) $((Y + 10))
    xdotool key Return
  else
    # The only button sits at the bottom right corner.
    e2e_click_in "$wid" $((WIDTH - 40)) $((HEIGHT - 22))
  fi
  x11_wait_exit "$E2E_PID" 5 || fail "the process still runs after the box was closed ($how)"
  [ "$E2E_RC" = 0 ] || fail "status $E2E_RC after closing the box ($how)"
done
echo "ok"
