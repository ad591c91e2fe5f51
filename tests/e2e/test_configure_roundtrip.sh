#!/usr/bin/env bash
# What the dialog shows is what it saves: opened on a file and saved untouched, it writes the
# same bytes, a grayed "Line Up:" (2) included; the close box saves nothing.
source "$E2E_LIB"
e2e_start

ini="$E2E_DIR/Vornel.ini"
x11_settings "$ini" 49 9 0 -1 0 -1 -1 0 3 -2 2
cp "$ini" "$E2E_DIR/before.ini"

# The close box after an edit: the process ends and the file is as it was.
e2e_launch /c
wid=$(x11_wait_window '^Vornel$') || fail "no dialog titled Vornel"
e2e_replace_text "$wid" 140 65 7
e2e_click_in "$wid" 88 224          # Check3 "Line Up:" cleared
x11_wm_close "$wid"
x11_wait_exit "$E2E_PID" 5 || fail "the close box did not end the process"
[ "$E2E_RC" = 0 ] || fail "status $E2E_RC after the close box"
cmp -s "$ini" "$E2E_DIR/before.ini" || fail "the close box saved: $(x11_hex "$ini")"

# Save untouched.
e2e_launch /c
wid=$(x11_wait_window '^Vornel$') || fail "no dialog titled Vornel"
e2e_click_in "$wid" 240 212         # Save
x11_wait_exit "$E2E_PID" 5 || fail "the process still runs after Save"
[ "$E2E_RC" = 0 ] || fail "status $E2E_RC after Save"
cmp -s "$ini" "$E2E_DIR/before.ini" || \
  fail "an untouched save changed the file: $(x11_hex "$ini") instead of $(x11_hex "$E2E_DIR/before.ini")"
echo "ok"
