#!/usr/bin/env bash
# SIGTERM (as XScreenSaver sends when it unblanks), SIGINT and SIGHUP end a running saver
# promptly, and by that signal, as its parent sees it (WIFSIGNALED): XScreenSaver logs an exit
# with 143 as a crash. SIGINT even though this shell starts background jobs with it ignored.
source "$E2E_LIB"
e2e_start

no_window() { [ "$(x11_count_windows '^Vornel$')" = 0 ]; }
# signal   what the parent sees
cases=(
  "TERM    signal 15"
  "INT     signal 2"
  "HUP     signal 1"
)
for c in "${cases[@]}"; do
  read -r sig expected <<<"$c"
  e2e_launch_watched /s
  x11_wait_window '^Vornel$' >/dev/null || fail "no saver window ($sig)"
  kill -"$sig" "$E2E_PID"
  e2e_wait_ended 1 || fail "the saver still runs 1 s after SIG$sig"
  [ "$E2E_ENDED" = "$expected" ] || fail "after SIG$sig the parent saw '$E2E_ENDED', expected '$expected'"
  # The server destroys the windows of a client once it sees the connection closed.
  x11_wait_for window "$X11_WINDOW_SECONDS" no_window || fail "the window outlived the process ($sig)"
done
echo "ok"
