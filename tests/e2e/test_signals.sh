#!/usr/bin/env bash
# SIGTERM (as XScreenSaver sends when it unblanks) and SIGINT end a running saver promptly,
# SIGINT even though this shell starts background jobs with it ignored.
source "$E2E_LIB"
e2e_start

no_window() { [ "$(x11_count_windows '^Vornel$')" = 0 ]; }
for sig in TERM INT; do
  e2e_launch /s
  x11_wait_window '^Vornel$' >/dev/null || fail "no saver window ($sig)"
  kill -"$sig" "$E2E_PID"
  x11_wait_exit "$E2E_PID" 1 || fail "the saver still runs 1 s after SIG$sig"
  expected=$((128 + $(kill -l "$sig")))
  [ "$E2E_RC" = "$expected" ] || fail "status $E2E_RC after SIG$sig, expected $expected"
  # The server destroys the windows of a client once it sees the connection closed.
  x11_wait_for window "$X11_WINDOW_SECONDS" no_window || fail "the window outlived the process ($sig)"
done
echo "ok"
