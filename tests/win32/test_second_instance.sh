#!/usr/bin/env bash
# While the saver runs, a second start of the program in any mode ends at once, showing nothing
# and leaving the first running.
source "$W32_LIB"
w32_start

x11_settings "$INI" 9 0 0 0 0 0 0 0 1 1 0
w32_launch /s
first=$E2E_PID
x11_wait_window '^Vornel$' >/dev/null || fail "no saver window"
for args in "/s" "/p 42" "/c"; do
  # shellcheck disable=SC2086
  w32_launch $args
  x11_wait_exit "$E2E_PID" 5 || fail "a second instance ($args) still runs after 5 s"
  [ "$E2E_RC" = 0 ] || fail "a second instance ($args) ended with status $E2E_RC"
  [ "$(x11_count_windows '^Vornel$')" = 1 ] || fail "a second instance ($args) showed a window"
  kill -0 "$first" 2>/dev/null || fail "the first instance ended with a second ($args)"
done
xdotool mousemove 400 300 click 1
x11_wait_exit "$first" 5 || fail "the saver did not end after a click"
echo "ok"
