#!/usr/bin/env bash
# The picture the X server shows is the canvas, pixel for pixel, after partial frames, empty
# frames and new backgrounds, with shared memory and without, with the server's reads announced,
# and in a host's window that is exposed in part and resized: on a 24-bit visual (the canvas
# stores the server's own pixels and they are copied) and on a 16-bit one (converted).
source "$E2E_LIB"
e2e_start 640x480
"$E2E_BIN/vornel-shown-picture" || fail "24-bit visual: the window does not show the canvas"

fd=
exec {fd}>"$E2E_DIR/display16"
Xvfb -displayfd "$fd" -screen 0 640x480x16 -nolisten tcp -noreset >"$E2E_DIR/display16.log" 2>&1 &
E2E_PIDS+=("$!")
exec {fd}>&-
x11_xvfb_wait "$E2E_DIR/display16"
DISPLAY=$X11_XVFB_DISPLAY "$E2E_BIN/vornel-shown-picture" || fail "16-bit visual: the window does not show the canvas"
echo "ok"
