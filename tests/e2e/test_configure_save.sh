#!/usr/bin/env bash
# Configure mode: "/c" opens the dialog "Vornel" (321 x 241 pixels of client area); values typed
# and clicked in, then Save, give exactly the expected 22 bytes and end the process. Return and
# Escape neither save nor close the dialog.
source "$E2E_LIB"
e2e_start

ini="$E2E_DIR/Vornel.ini"
e2e_launch /c
wid=$(x11_wait_window '^Vornel$') || fail "no dialog titled Vornel"
eval "$(xdotool getwindowgeometry --shell "$wid")"
[ "$WIDTH" = 321 ] && [ "$HEIGHT" = 241 ] || fail "client area ${WIDTH}x$HEIGHT, not 321x241"

e2e_replace_text "$wid" 140 65 50   # txtNP: number of particles
e2e_replace_text "$wid" 140 97 10   # txtLT: tail length
e2e_click_in "$wid" 88 128          # Check1 "Tail Trail:"
e2e_click_in "$wid" 88 152          # Check2 "Collisions:"
e2e_click_in "$wid" 244 88          # Option1(1) "Bounce"
e2e_replace_text "$wid" 140 177 3   # txtPhC
e2e_replace_text "$wid" 140 201 2   # txtPhG

xdotool key Return
xdotool key Escape
sleep 0.5
kill -0 "$E2E_PID" 2>/dev/null || fail "Return or Escape closed the dialog"
[ "$(x11_count_windows '^Vornel$')" = 1 ] || fail "Return or Escape opened another window"
[ ! -s "$ini" ] || fail "Return or Escape saved: $(x11_hex "$ini")"

e2e_click_in "$wid" 240 212         # Command1 "Save"
x11_wait_exit "$E2E_PID" 5 || fail "the process still runs after Save"
[ "$E2E_RC" = 0 ] || fail "status $E2E_RC after Save"
expected="31 00 09 00 00 00 ff ff ff ff ff ff 00 00 00 00 03 00 02 00 00 00"
actual=$(x11_hex "$ini")
[ "$actual" = "$expected" ] || fail "saved bytes $actual, expected $expected"
echo "ok"
