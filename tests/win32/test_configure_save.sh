#!/usr/bin/env bash
# Configure mode: "/c" without a settings file opens the dialog "Vornel" with its controls where
# the layout puts them at 96 dots per inch (15 twips a pixel), in the tab order, showing the
# values of an empty file, the focus in the number of particles. The example entries (50
# particles, tail 10, Tail Trail and Collisions ticked, Bounce, 3 and 2 phases) saved with the
# mouse give the 22 bytes of the example, and the process ends.
source "$W32_LIB"
w32_start

w32_launch /c
x11_wait_window '^Vornel$' >/dev/null || fail "no dialog titled Vornel"
w32_wait_dialog Vornel || fail "the spy finds no dialog"
form=$(w32_spy windows Vornel)
style=0x$(w32_field "$form" style)
(( (style & 0x00C80000) == 0x00C80000 )) || fail "no caption and close box: $form"
(( (style & 0x00070000) == 0 )) || fail "resizable, or with a minimise or maximise box: $form"
IFS=, read -r cl ct cr cb <<<"$(w32_field "$form" client)"
[ "$((cr - cl))x$((cb - ct))" = 321x241 ] || fail "client area $((cr - cl))x$((cb - ct)), not 4815 x 3615 twips"

controls=$(w32_spy controls Vornel)
# Control, identifier (they follow the tab order from 100), rectangle in pixels, check state,
# text, and the style bits that must be set (BS_LEFTTEXT 0x20: the box right of the caption).
expected=(
  "txtNP 101 120,56,41,19 0 1 00000000"
  "Label2 102 72,8,193,33 0 Vornel 00000001"
  "Check1 103 48,120,81,17 0 Tail_Trail: 00000025"
  "txtLT 105 120,88,41,19 0 1 00000000"
  "Check2 106 48,144,81,17 0 Collisions: 00000025"
  "Option1(0) 107 192,56,105,17 0 Wrap_Screen 00000024"
  "Option1(1) 108 192,80,105,17 0 Bounce 00000024"
  "Option1(2) 109 192,160,105,17 1 None_Above 00000024"
  "Command1 110 208,200,65,25 0 Save 00000000"
  "Option1(3) 111 192,104,105,25 0 Center_Camera_by_Average_Weight 00000024"
  "Option1(4) 112 192,136,105,17 0 Stretch_To_Fit 00000024"
  "txtPhC 113 120,168,41,19 0 0 00000000"
  "txtPhG 116 120,192,41,19 0 0 00000000"
  "Check3 117 48,216,81,17 0 Line_Up: 00000025"
)
for e in "${expected[@]}"; do
  read -r name id rect check text bits <<<"$e"
  line=$(grep -E "^id=$id " <<<"$controls") || fail "no control $id ($name): $controls"
  [ "$(w32_field "$line" rect)" = "$rect" ] || fail "$name at $(w32_field "$line" rect), not $rect"
  [ "$(w32_field "$line" check)" = "$check" ] || fail "$name's state is $(w32_field "$line" check), not $check"
  [ "$(w32_field "$line" text)" = "${text//_/ }" ] || fail "$name reads '$(w32_field "$line" text)', not '${text//_/ }'"
  (( (0x$(w32_field "$line" style) & 0x$bits) == 0x$bits )) || fail "$name lacks the style bits $bits: $line"
done
# Save is neither the default button (BS_DEFPUSHBUTTON 1) nor anything but a plain button.
(( (0x$(w32_field "$(grep -E '^id=110 ' <<<"$controls")" style) & 0xF) == 0 )) || fail "Save is a default button"
# The labels size themselves to their text and end where the layout ends them, next to their box.
for id in 100 104 114 115; do
  IFS=, read -r l _ w _ <<<"$(w32_field "$(grep -E "^id=$id " <<<"$controls")" rect)"
  [ $((l + w)) = 111 ] || fail "label $id ends at $((l + w)), not at 1665 twips"
done
w32_wait_spy focus Vornel 101 || fail "the focus is on $W32_SPIED, not in the number of particles"

# The example, by mouse and keyboard. The number of particles holds the focus with its text
# selected, so typing replaces it.
xdotool mousemove $((cl + 10)) $((ct + 5))
sleep 0.2
xdotool type --delay 40 50
w32_replace_text Vornel 105 10
w32_click_control Vornel "$(w32_id_of Vornel 'Tail Trail:')"
w32_click_control Vornel "$(w32_id_of Vornel 'Collisions:')"
w32_click_control Vornel "$(w32_id_of Vornel Bounce)"
w32_replace_text Vornel 113 3
w32_replace_text Vornel 116 2
w32_wait_check Vornel 108 1 || fail "Bounce is not selected"
w32_wait_check Vornel 109 0 || fail "None Above stayed selected beside Bounce"
w32_click_control Vornel 110
x11_wait_exit "$E2E_PID" 10 || fail "the process still runs after Save"
[ "$E2E_RC" = 0 ] || fail "status $E2E_RC after Save"
expected="31 00 09 00 00 00 ff ff ff ff ff ff 00 00 00 00 03 00 02 00 00 00"
actual=$(x11_hex "$INI")
[ "$actual" = "$expected" ] || fail "saved bytes $actual, expected $expected"
echo "ok"
