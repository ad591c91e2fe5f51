#!/usr/bin/env bash
# Preview mode: "/p 42" shows a message box titled "Vornel" whose text is the argument string
# from its third character (a blank, then 42), with one OK button and no icon; Return closes it
# and the process ends with status 0. A click on OK does the same.
source "$W32_LIB"
w32_start

for how in Return click; do
  w32_launch /p 42
  wid=$(x11_wait_window '^Vornel$') || fail "no window titled Vornel ($how)"
  box=$(w32_spy windows Vornel)
  [ "$(wc -l <<<"$box")" = 1 ] || fail "more than one window: $box"
  [ "$(w32_field "$box" class)" = "#32770" ] || fail "not a message box: $box"
  controls=$(w32_spy controls Vornel)
  visible=$(w32_visible <<<"$controls")
  ! grep -q 'image=1' <<<"$visible" || fail "the box shows an icon: $controls"
  texts=$(grep 'class=Static' <<<"$visible" | w32_texts)
  [ "$texts" = "| 42|" ] || fail "the box's text is not ' 42': $controls"
  buttons=$(grep 'class=Button' <<<"$visible")
  [ "$(wc -l <<<"$buttons")" = 1 ] && [ "$(w32_field "$buttons" text)" = OK ] || fail "not one OK button: $buttons"
  kill -0 "$E2E_PID" 2>/dev/null || fail "the process ended before the box was closed"
  if [ "$how" = Return ]; then
    # Keyboard focus follows the pointer on this display.
    eval "$(xdotool getwindowgeometry --shell "$wid")"
    xdotool mousemove $((X + WIDTH / 2)) $((Y + 5))
    sleep 0.2
    xdotool key Return
  else
    w32_click_control Vornel "$(w32_field "$buttons" id)"
  fi
  x11_wait_exit "$E2E_PID" 10 || fail "the process still runs after the box was closed ($how)"
  [ "$E2E_RC" = 0 ] || fail "status $E2E_RC after closing the box ($how)"
done
echo "ok"
