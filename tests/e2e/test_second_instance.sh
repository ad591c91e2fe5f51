#!/usr/bin/env bash
# While a saver runs, a second start ends at once with status 0 in every mode and shows
# nothing; once the first has died, even by SIGKILL, the next start runs normally.
source "$E2E_LIB"
e2e_start

e2e_launch /s
first=$E2E_PID
x11_wait_window '^Vornel$' >/dev/null || fail "no saver window"

for args in "/p 42" "/c" "/s"; do
  # shellcheck disable=SC2086
  e2e_launch $args
  x11_wait_exit "$E2E_PID" 2 || fail "a second instance ($args) did not end at once"
  [ "$E2E_RC" = 0 ] || fail "a second instance ($args) ended with status $E2E_RC"
  [ "$(x11_count_windows '^Vornel$')" = 1 ] || fail "a second instance ($args) left a window"
done
kill -0 "$first" 2>/dev/null || fail "the first saver ended"

# A crash releases the lock: the kernel drops it with the process.
kill -KILL "$first"
x11_wait_exit "$first" 5 || fail "the first saver survived SIGKILL"
e2e_launch /p 42
x11_wait_window '^Vornel$' >/dev/null || fail "after the first saver died, a start shows no box"
echo "ok"
