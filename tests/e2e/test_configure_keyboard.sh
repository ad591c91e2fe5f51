#!/usr/bin/env bash
# The dialog from the keyboard alone: the focus starts in txtNP with its text selected, and Tab
# walks the controls in the layout's order (txtNP, Tail Trail, txtLT, Collisions, the option
# buttons with Save between "None Above" and "Center Camera", txtPhC, txtPhG, Line Up).
source "$E2E_LIB"
e2e_start

ini="$E2E_DIR/Vornel.ini"
e2e_launch /c
wid=$(x11_wait_window '^Vornel$') || fail "no dialog titled Vornel"
eval "$(xdotool getwindowgeometry --shell "$wid")"
# Keyboard focus follows the pointer on this display: rest it on the dialog's empty top strip.
# The server sends the dialog its focus before the keys that follow, in order, however slowly
# the dialog reads them.
xdotool mousemove $((X + 10)) $((Y + 4))
keys() { xdotool key --delay 60 "$@"; }
xdotool type --delay 60 7          # txtNP, its "1" selected: replaced
keys Tab space                     # Check1 ticked
keys Tab                           # txtLT, selected on entry
xdotool type --delay 60 5
keys Tab space                     # Check2 ticked
keys Tab Tab space                 # Option1(0), Option1(1) selected
keys Tab Tab Tab Tab Tab           # Option1(2), Command1, Option1(3), Option1(4), txtPhC
xdotool type --delay 60 4
keys Tab                           # txtPhG
xdotool type --delay 60 3
keys Tab space                     # Check3 ticked
e2e_click_in "$wid" 240 212        # Save
x11_wait_exit "$E2E_PID" 5 || fail "the process still runs after Save"
[ "$E2E_RC" = 0 ] || fail "status $E2E_RC after Save"
expected="06 00 04 00 00 00 ff ff ff ff ff ff 00 00 00 00 04 00 03 00 01 00"
actual=$(x11_hex "$ini")
[ "$actual" = "$expected" ] || fail "saved bytes $actual, expected $expected"
echo "ok"
