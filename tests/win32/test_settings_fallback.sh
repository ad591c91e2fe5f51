#!/usr/bin/env bash
# A copy in a folder that cannot be written (the Windows folder for a normal user) keeps its
# settings in the user's application-data folder under "Vornel": the dialog saves there, and
# the saver reads from there. Skipped where the folder cannot be made unwritable for root.
source "$W32_LIB"
w32_start

if ! chattr +i "$APP_DIR" 2>/dev/null; then
  echo "skipped: cannot make a folder unwritable here"
  exit 77
fi
trap 'chattr -i "$APP_DIR" 2>/dev/null || true; w32_cleanup' EXIT
roaming="$WINEPREFIX/drive_c/users/$(id -un)/AppData/Roaming/Vornel/Vornel.ini"

w32_launch /c
x11_wait_window '^Vornel$' >/dev/null || fail "no dialog: $(cat "$E2E_DIR/vornel.out")"
w32_wait_dialog Vornel || fail "the spy finds no dialog"
[ ! -e "$INI" ] || fail "a settings file appeared in the unwritable folder"
w32_replace_text Vornel 116 2
w32_click_control Vornel 110
x11_wait_exit "$E2E_PID" 10 || fail "the process still runs after Save"
[ "$E2E_RC" = 0 ] || fail "status $E2E_RC after Save"
[ -f "$roaming" ] || fail "no settings file in the application-data folder"
expected="00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 02 00 00 00"
[ "$(x11_hex "$roaming")" = "$expected" ] || fail "saved $(x11_hex "$roaming"), expected $expected"

# The saver reads that file: 3 particles drawn (wrapping round the edges, so that none can leave
# the screen before the screenshot).
x11_settings "$roaming" 2 0 -1 0 0 0 0 0 1 1 0
w32_launch /s
x11_wait_window '^Vornel$' >/dev/null || fail "no saver window"
# Dots that touch merge into one spot.
spots() { blobs=$(w32_blobs "$1"); [ "$blobs" -ge 1 ] && [ "$blobs" -le 3 ]; }
x11_wait_shot draw "$X11_DRAW_SECONDS" "$E2E_DIR/run.png" spots "$E2E_DIR/run.png" ||
  fail "$blobs spots, not the 3 particles of the file"
xdotool mousemove 400 300 click 1
x11_wait_exit "$E2E_PID" 5 || fail "the saver did not end after a click"
echo "ok"
