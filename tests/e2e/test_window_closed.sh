#!/usr/bin/env bash
# If the window manager closes the saver window, the process ends (status 0): a saver never
# keeps running without its window.
source "$E2E_LIB"
e2e_start

e2e_launch /s
wid=$(x11_wait_window '^Vornel$') || fail "no saver window"
x11_wm_close "$wid"
x11_wait_exit "$E2E_PID" 2 || fail "the saver still runs after its window was closed"
[ "$E2E_RC" = 0 ] || fail "status $E2E_RC after the window was closed"
echo "ok"
