#!/usr/bin/env bash
# A box that cannot be saved (an empty txtPhG) keeps the dialog open with a message titled
# "Vornel" and leaves the settings file byte for byte as it was; once corrected, Save writes.
source "$E2E_LIB"
e2e_start

ini="$E2E_DIR/Vornel.ini"
x11_settings "$ini" 49 9 0 -1 -1 -1 0 0 3 2 0
printf 'tail' >>"$ini"   # bytes after the record, which a save must keep
cp "$ini" "$E2E_DIR/before.ini"

e2e_launch /c
wid=$(x11_wait_window '^Vornel$') || fail "no dialog titled Vornel"
e2e_replace_text "$wid" 140 65 7    # txtNP: a valid change, which must not be written either
e2e_replace_text "$wid" 140 201 ""  # txtPhG emptied
e2e_click_in "$wid" 240 212         # Save

windows() { [ "$(x11_count_windows '^Vornel$')" = "$1" ]; }
x11_wait_for window "$X11_WINDOW_SECONDS" windows 2 || fail "no message box titled Vornel beside the dialog"
kill -0 "$E2E_PID" 2>/dev/null || fail "the process ended on a box that cannot be saved"
cmp -s "$ini" "$E2E_DIR/before.ini" || fail "the file changed: $(x11_hex "$ini")"

# The message box is the newest window; Return closes it and the dialog is still there.
box=$(xdotool search --onlyvisible --name '^Vornel$' | grep -vx "$wid" | head -n1)
eval "$(xdotool getwindowgeometry --shell "$box")"
xdotool mousemove $((X + WIDTH / 2)) $((Y + 10))
xdotool key Return
x11_wait_for window "$X11_WINDOW_SECONDS" windows 1 || fail "the message box did not close"
kill -0 "$E2E_PID" 2>/dev/null || fail "closing the message ended the process"

e2e_replace_text "$wid" 140 201 2   # txtPhG corrected
e2e_click_in "$wid" 240 212         # Save
x11_wait_exit "$E2E_PID" 5 || fail "the process still runs after a valid Save"
[ "$E2E_RC" = 0 ] || fail "status $E2E_RC after Save"
expected="06 00 09 00 00 00 ff ff ff ff ff ff 00 00 00 00 03 00 02 00 00 00 74 61 69 6c"
actual=$(x11_hex "$ini")
[ "$actual" = "$expected" ] || fail "saved bytes $actual, expected $expected"
echo "ok"
