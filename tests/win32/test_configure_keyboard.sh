#!/usr/bin/env bash
# The dialog from the keyboard alone: the focus starts in the number of particles with its text
# selected; Tab walks the tab order, entering the option group at its selected button; the arrow
# keys move the selection round the group (across Save, which stands between its members in the
# tab order); a text box of four characters takes no fifth; Enter and Escape press nothing;
# space on Save saves.
source "$W32_LIB"
w32_start

w32_launch /c
x11_wait_window '^Vornel$' >/dev/null || fail "no dialog titled Vornel"
w32_wait_dialog Vornel || fail "the spy finds no dialog"
IFS=, read -r cl ct _ _ <<<"$(w32_field "$(w32_spy windows Vornel)" client)"
# Keyboard focus follows the pointer on this display: rest it on the dialog's empty top strip.
xdotool mousemove $((cl + 10)) $((ct + 3))
sleep 0.2
keys() { xdotool key --delay 80 "$@"; sleep 0.1; }
focus_is() { w32_wait_spy focus Vornel "$1" || fail "after $2 the focus is on $W32_SPIED, not $1"; }

# Identifiers follow the tab order from 100: 101 txtNP, 103 Check1, 105 txtLT, 106 Check2,
# 107..109 Option1(0..2), 110 Save, 111 and 112 Option1(3..4), 113 txtPhC, 116 txtPhG, 117 Check3.
focus_is 101 "opening"
xdotool type --delay 80 12345     # replaces the selected "1"; the fifth character is refused
keys Tab space
focus_is 103 "Tab from txtNP"
keys Tab
xdotool type --delay 80 5
keys Tab space
focus_is 106 "Tab from txtLT"
keys Tab
focus_is 109 "Tab into the group, where None Above is selected"
keys Up
focus_is 108 "Up from None Above"
w32_wait_check Vornel 108 1 && w32_wait_check Vornel 109 0 || fail "Up did not move the selection to Bounce"
keys Down Down
focus_is 111 "Down twice from Bounce (past Save)"
w32_wait_check Vornel 111 1 || fail "Down did not select Center Camera"
keys Down Down
focus_is 107 "Down round the end of the group"
keys Right
focus_is 108 "Right from Wrap Screen"
keys Tab
focus_is 110 "Tab from the group"
keys Tab
focus_is 113 "Tab from Save, past the unselected buttons"
xdotool type --delay 80 4
keys Tab
xdotool type --delay 80 3
keys Tab space
focus_is 117 "Tab from txtPhG"
w32_wait_check Vornel 117 1 || fail "space did not tick Line Up"

keys Return Escape
sleep 0.5
kill -0 "$E2E_PID" 2>/dev/null || fail "Enter or Escape closed the dialog"
[ "$(stat -c %s "$INI")" = 0 ] || fail "Enter or Escape saved: $(x11_hex "$INI")"

keys shift+Tab shift+Tab shift+Tab
focus_is 110 "Shift+Tab three times from Line Up"
keys space
x11_wait_exit "$E2E_PID" 10 || fail "the process still runs after Save"
[ "$E2E_RC" = 0 ] || fail "status $E2E_RC after Save"
# 1234 particles, tail 5, Collisions, Bounce, Tail Trail, 4 and 3 phases, Line Up ticked.
expected="d1 04 04 00 00 00 ff ff ff ff ff ff 00 00 00 00 04 00 03 00 01 00"
actual=$(x11_hex "$INI")
[ "$actual" = "$expected" ] || fail "saved bytes $actual, expected $expected"
echo "ok"
