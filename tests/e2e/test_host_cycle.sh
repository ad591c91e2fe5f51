#!/usr/bin/env bash
# A host replaces its saver by ending the old one with SIGTERM as it starts the new one (as
# XScreenSaver does at every cycle): the new one waits for the old one's instance lock and
# runs. A copy that goes on running still keeps a second one out, which ends silently.
source "$E2E_LIB"
e2e_start 640x480

# Two hundred particles that wrap round the edges.
x11_settings "$E2E_DIR/Vornel.ini" 199 0 -1 0 0 0 0 0 0 1 0

# particles FILE: the shot shows dots on black (before the first frame the root shows Xvfb's
# pattern).
particles() { x11_lit_between "$1" 0 0.1; }

e2e_launch -root
old=$E2E_PID
# Drawing, the old one holds the lock.
x11_wait_shot draw "$X11_DRAW_SECONDS" "$E2E_DIR/old.png" particles "$E2E_DIR/old.png" ||
  fail "the first saver draws no particles ($X11_LIT lit)"
kill -0 "$old" 2>/dev/null || fail "the first saver ended"
e2e_launch -root
new=$E2E_PID
# The old one ends a little after the new one has started, as it does under a loaded host.
sleep 0.3
kill -TERM "$old"
x11_wait_exit "$old" 1 || fail "the old saver still runs 1 s after SIGTERM"
# What the old one drew stays on the root: the new one must change it.
x11_shot "$E2E_DIR/old.png"
x11_wait_change "$X11_DRAW_SECONDS" "$E2E_DIR/old.png" "$E2E_DIR/new.png" ||
  fail "nothing draws after the old saver ended (the new one $(kill -0 "$new" 2>/dev/null && echo runs || echo ended))"
kill -0 "$new" 2>/dev/null || fail "the new saver ended when it found the old one's lock"
particles "$E2E_DIR/new.png" || fail "the new saver shows no particles ($X11_LIT lit)"
shown=$X11_LIT

# A second copy while the first goes on: it ends, with status 0 and no message, once the
# first still holds the lock a second later.
x11_clock
start=$X11_CLOCK
e2e_launch -root
second=$E2E_PID
x11_wait_exit "$second" 5 || fail "a second copy still runs 5 s after it started"
elapsed=$(x11_since "$start")
[ "$E2E_RC" = 0 ] || fail "the second copy ended with status $E2E_RC"
[ ! -s "$E2E_DIR/vornel.out" ] || fail "the second copy said: $(cat "$E2E_DIR/vornel.out")"
awk -v e="$elapsed" 'BEGIN { exit !(e >= 0.9 && e < 4) }' || fail "the second copy ended after ${elapsed} s"
kill -0 "$new" 2>/dev/null || fail "the running saver ended with the second copy"
kill -TERM "$new"
x11_wait_exit "$new" 1 || fail "the saver still runs 1 s after SIGTERM"
echo "ok: the replacement ran ($shown lit); a second copy ended after ${elapsed} s"
