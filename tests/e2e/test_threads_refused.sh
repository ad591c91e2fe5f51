#!/usr/bin/env bash
# A system that refuses the gravity threads (a process limit): the saver runs on with those it
# got, draws, and says so once on the standard error. The limit counts every thread of the
# user, so the saver runs as a uid of its own that no other test uses (64999; the XScreenSaver
# test runs as "nobody").
source "$E2E_LIB"
uid=64999
if [ "$(id -u)" -ne 0 ]; then echo "skipped: needs root to run as uid $uid"; exit 77; fi
# The processors this process may use, as the saver counts them (not every processor online:
# under taskset or a cpuset the saver asks for fewer threads).
cpus=$(nproc)
# Under a limit of two, the caller and one worker: three processors or more ask for more.
if [ "$cpus" -lt 3 ]; then echo "skipped: $cpus processors ask for no thread the limit refuses"; exit 77; fi
e2e_start 1024x768
if grep -qa __tsan_init "$E2E_DIR/vornel"; then echo "skipped: ThreadSanitizer needs a thread under the limit"; exit 77; fi
chmod 755 "$E2E_DIR"
chown "$uid:$uid" "$XDG_RUNTIME_DIR"

# A thousand particles, enough to share the gravity among threads; trails, bounce, collisions.
x11_settings "$E2E_DIR/Vornel.ini" 999 9 0 -1 -1 -1 0 0 1 1 0
chmod 644 "$E2E_DIR/Vornel.ini"
# A sanitizer's leak check needs a thread of its own, which the limit would refuse.
ASAN_OPTIONS="${ASAN_OPTIONS:-}:detect_leaks=0" \
  setpriv --reuid=$uid --regid=$uid --clear-groups prlimit --nproc=2 "$E2E_DIR/vornel" /s \
  >"$E2E_DIR/vornel.out" 2>&1 &
E2E_PID=$!
E2E_PIDS+=("$E2E_PID")

x11_wait_window '^Vornel$' >/dev/null || fail "no saver window: $(cat "$E2E_DIR/vornel.out")"
said=0
# told: the saver has said that a thread was refused, or has ended (told apart below).
told() { said=$(grep -c 'refused a thread' "$E2E_DIR/vornel.out" || true); [ "$said" -ge 1 ] || x11_gone "$E2E_PID"; }
x11_wait_for output "$X11_DRAW_SECONDS" told || fail "nothing said about the refused threads: $(cat "$E2E_DIR/vornel.out")"
kill -0 "$E2E_PID" 2>/dev/null || fail "the saver ended: $(cat "$E2E_DIR/vornel.out")"

# Frames go on: once the dots show, they move from one screenshot to the next.
x11_wait_shot draw "$X11_DRAW_SECONDS" "$E2E_DIR/a.png" x11_lit_between "$E2E_DIR/a.png" 0.0005 0.3 ||
  fail "a share of $X11_LIT of the screen is lit, no dots"
x11_wait_change "$X11_DRAW_SECONDS" "$E2E_DIR/a.png" "$E2E_DIR/b.png" || fail "the picture does not change"
lit=$(x11_fraction_not_black "$E2E_DIR/b.png")
awk -v f="$lit" 'BEGIN { exit !(f > 0.0005) }' || fail "a share of $lit of the screen is lit, no dots"
kill -0 "$E2E_PID" 2>/dev/null || fail "the saver ended: $(cat "$E2E_DIR/vornel.out")"

out=$(cat "$E2E_DIR/vornel.out")
[ "$(wc -l <"$E2E_DIR/vornel.out")" -eq 1 ] || fail "expected one line, got: $out"
echo "$out" | grep -Eq "^vornel: the system refused a thread \(.+\); gravity runs on 2 of $cpus threads, more slowly but with the same results$" ||
  fail "unexpected: $out"
echo "ok: $out"
