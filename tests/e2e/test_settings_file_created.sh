#!/usr/bin/env bash
# A start with no settings file leaves an empty "Vornel.ini" beside the executable, whatever
# the current folder is.
source "$E2E_LIB"
e2e_start

mkdir "$E2E_DIR/elsewhere"
cd "$E2E_DIR/elsewhere"
[ ! -e "$E2E_DIR/Vornel.ini" ] || fail "a settings file exists before the start"
e2e_launch /p 42
wid=$(x11_wait_window '^Vornel$') || fail "no preview box"
eval "$(xdotool getwindowgeometry --shell "$wid")"
xdotool mousemove $((X + WIDTH / 2)) $((Y + 10))
xdotool key Return
x11_wait_exit "$E2E_PID" 5 || fail "the process still runs after the box was closed"
[ "$E2E_RC" = 0 ] || fail "status $E2E_RC"
[ -f "$E2E_DIR/Vornel.ini" ] || fail "no Vornel.ini beside the executable"
[ ! -s "$E2E_DIR/Vornel.ini" ] || fail "Vornel.ini is not empty: $(x11_hex "$E2E_DIR/Vornel.ini")"
[ ! -e "$E2E_DIR/elsewhere/Vornel.ini" ] || fail "Vornel.ini was made in the current folder"
echo "ok"
