#!/usr/bin/env bash
# A copy in the Windows system folder run by a user who can write there (an administrator,
# elevated; Wine's user can write its System32) never makes a settings file beside itself: the
# dialog, Save included, and the saver keep to the user's application-data folder, which the
# saver then reads.
source "$W32_LIB"
w32_start

system32="$WINEPREFIX/drive_c/windows/system32"
cp "$W32_SCR" "$system32/Vornel.scr"
[ -w "$system32" ] || fail "Wine's system folder cannot be written: the test needs the elevated view"
roaming="$WINEPREFIX/drive_c/users/$(id -un)/AppData/Roaming/Vornel/Vornel.ini"

# launch_system ARGS...: the system folder's copy, under the name Windows gives it.
launch_system() {
  wine 'C:\windows\system32\Vornel.scr' "$@" >>"$E2E_DIR/vornel.out" 2>&1 &
  E2E_PID=$!
  W32_PIDS+=("$E2E_PID")
}

launch_system /c
x11_wait_window '^Vornel$' >/dev/null || fail "no dialog: $(cat "$E2E_DIR/vornel.out")"
w32_wait_dialog Vornel || fail "the spy finds no dialog"
[ ! -e "$system32/Vornel.ini" ] || fail "the dialog's start made a settings file in the system folder"
w32_replace_text Vornel 116 2
w32_click_control Vornel 110
x11_wait_exit "$E2E_PID" 10 || fail "the process still runs after Save"
[ "$E2E_RC" = 0 ] || fail "status $E2E_RC after Save"
[ ! -e "$system32/Vornel.ini" ] || fail "Save wrote a settings file into the system folder"
expected="00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 02 00 00 00"
[ -f "$roaming" ] || fail "no settings file in the application-data folder"
[ "$(x11_hex "$roaming")" = "$expected" ] || fail "saved $(x11_hex "$roaming"), expected $expected"

# The saver reads the user's file (3 particles, which wrap round the edges: else they can fling
# one another off the screen before the first screenshot) and makes nothing in the system
# folder either.
x11_settings "$roaming" 2 0 -1 0 0 0 0 0 1 1 0
launch_system /s
x11_wait_window '^Vornel$' >/dev/null || fail "no saver window"
blobs=0
# Dots that touch merge into one spot.
spots() { blobs=$(w32_blobs "$1"); [ "$blobs" -ge 2 ]; }
x11_wait_shot draw "$X11_DRAW_SECONDS" "$E2E_DIR/run.png" spots "$E2E_DIR/run.png" ||
  fail "$blobs spots, not the 3 particles of the user's file"
[ "$blobs" -le 3 ] || fail "$blobs spots, not the 3 particles of the user's file"
xdotool mousemove 400 300 click 1
x11_wait_exit "$E2E_PID" 10 || fail "the saver did not end after a click"
[ ! -e "$system32/Vornel.ini" ] || fail "the saver made a settings file in the system folder"
echo "ok: nothing in the system folder; the user's file was saved and read ($blobs spots)"
