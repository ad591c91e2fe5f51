#!/usr/bin/env bash
# A settings file that asks for more memory than the process can have (32768 particles with
# trails of 32768 points, 8.6 GB, here under an address-space limit of 400 MB): the saver shows
# a message box titled "Vornel" instead of its window and, once it is closed, ends with status 1.
# No crash and no out-of-memory kill.
source "$E2E_LIB"
# AddressSanitizer reserves terabytes of address space for its shadow memory: under this limit
# a sanitized program cannot even start.
[ -z "${E2E_SANITIZED:-}" ] || { echo "skipped: no address-space limit under AddressSanitizer"; exit 77; }
e2e_start 1024x768

printf '\xff\x7f\xff\x7f\x00\x00\x00\x00\x00\x00\xff\xff\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00' \
  >"$E2E_DIR/Vornel.ini"
(ulimit -v 400000 && exec "$E2E_DIR/vornel" /s) >"$E2E_DIR/vornel.out" 2>&1 &
E2E_PID=$!
E2E_PIDS+=("$E2E_PID")

# The saver window is titled "Vornel" too and may show for a moment: wait for a box.
box=
box_shown() {
  local wid
  for wid in $(xdotool search --onlyvisible --name '^Vornel$' 2>/dev/null || true); do
    eval "$(xdotool getwindowgeometry --shell "$wid")"
    if [ "$WIDTH" -lt 1024 ] && [ "$HEIGHT" -lt 768 ]; then box=$wid; return 0; fi
  done
  x11_gone "$E2E_PID"
}
x11_wait_for window "$X11_WINDOW_SECONDS" box_shown || fail "no message box titled Vornel"
[ -n "$box" ] || fail "ended without a message"
[ "$(x11_count_windows '^Vornel$')" = 1 ] || fail "the saver window is still shown behind the message"

xdotool mousemove $((X + WIDTH / 2)) $((Y + 10))
xdotool key Return
x11_wait_exit "$E2E_PID" 5 || fail "the process still runs after the message was closed"
[ "$E2E_RC" = 1 ] || fail "status $E2E_RC after the message, not 1"
echo "ok"
