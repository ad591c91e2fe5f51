#!/usr/bin/env bash
# A check box value of 2 (grayed), which only a hand-edited file holds for "Line Up:", is shown
# grayed and saved back unchanged when the box is left alone; a click on a grayed box clears it.
# The second time the dialog is opened as the screen-saver settings page opens it, with its own
# window's handle after the switch (/c:HWND).
source "$W32_LIB"
w32_start

for how in untouched clicked; do
  x11_settings "$INI" 9 1 0 -1 0 -1 0 0 1 1 2
  switch=/c
  [ "$how" = clicked ] && switch=/c:65794
  w32_launch "$switch"
  x11_wait_window '^Vornel$' >/dev/null || fail "no dialog titled Vornel ($switch)"
  w32_wait_dialog Vornel || fail "the spy finds no dialog ($switch)"
  controls=$(w32_spy controls Vornel)
  [ "$(w32_field "$(grep -E '^id=103 ' <<<"$controls")" check)" = 1 ] || fail "Tail Trail (-1) is not ticked"
  [ "$(w32_field "$(grep -E '^id=117 ' <<<"$controls")" check)" = 2 ] || fail "Line Up (2) is not grayed"
  if [ "$how" = clicked ]; then
    w32_click_control Vornel 117
    w32_wait_check Vornel 117 0 || fail "a click on the grayed box did not clear it"
  fi
  w32_click_control Vornel 110
  x11_wait_exit "$E2E_PID" 10 || fail "the process still runs after Save ($how)"
  lineup=$(x11_hex "$INI" | cut -d' ' -f21-22)
  want="02 00"
  [ "$how" = clicked ] && want="00 00"
  [ "$lineup" = "$want" ] || fail "Line Up saved as $lineup, not $want ($how)"
done
echo "ok"
