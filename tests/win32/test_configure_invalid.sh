#!/usr/bin/env bash
# A box that cannot be saved: Save shows a message box titled "Vornel" over the dialog, which
# stays open, and the file is left byte for byte; after the message, the close box closes the
# dialog without saving and the process ends.
source "$W32_LIB"
w32_start

x11_settings "$INI" 4 2 -1 0 0 -1 0 0 2 3 1
before=$(x11_hex "$INI")
w32_launch /c
x11_wait_window '^Vornel$' >/dev/null || fail "no dialog titled Vornel"
w32_wait_dialog Vornel || fail "the spy finds no dialog"
[ "$(w32_field "$(w32_control Vornel 116)" text)" = 3 ] || fail "the dialog does not show the file's 3 gravity phases"
w32_replace_text Vornel 116 ""
w32_click_control Vornel 110
windows() { [ "$(x11_count_windows '^Vornel$')" "$1" "$2" ]; }
x11_wait_for window "$X11_WINDOW_SECONDS" windows -ge 2 || true
windows=$(w32_spy windows Vornel)
grep -q 'class=#32770' <<<"$windows" || fail "no message box after saving an empty box: $windows"
grep -q 'class=VornelSettingsForm' <<<"$windows" || fail "the dialog closed: $windows"
[ "$(x11_hex "$INI")" = "$before" ] || fail "the file changed: $(x11_hex "$INI")"

# Return on the message box closes it; the dialog stays.
IFS=, read -r bl bt _ _ <<<"$(w32_field "$(grep 'class=#32770' <<<"$windows")" client)"
xdotool mousemove $((bl + 5)) $((bt + 3))
sleep 0.2
xdotool key Return
x11_wait_for window "$X11_WINDOW_SECONDS" windows = 1 || fail "the message box did not close"
kill -0 "$E2E_PID" 2>/dev/null || fail "the process ended with the message box"

x11_wm_close "$(x11_wait_window '^Vornel$')"
x11_wait_exit "$E2E_PID" 10 || fail "the close box did not close the dialog"
[ "$E2E_RC" = 0 ] || fail "status $E2E_RC after the close box"
[ "$(x11_hex "$INI")" = "$before" ] || fail "closing saved: $(x11_hex "$INI")"
echo "ok"
