#!/usr/bin/env bash
# A system that refuses the gravity threads (a process limit): the saver runs on with those it
# got, draws, and says so once on the standard error. The limit counts every thread of the
# user, so the saver runs as a uid of its own that no other test uses (64999; the XScreenSaver
# test runs as "nobody").
source "$E2E_LIB"
uid=64999
if [ "$(id -u)" -ne 0 ]; then echo "skipped: needs root to run as uid $uid"; exit 77; fi
cpus=$(getconf _NPROCESSORS_ONLN)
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
said=
for i in $(seq 1 600); do
  said=$(grep -c 'refused a thread' "$E2E_DIR/vornel.out" || true)
  [ "$said" -ge 1 ] && break
  kill -0 "$E2E_PID" 2>/dev/null || break
  sleep 0.05
done
kill -0 "$E2E_PID" 2>/dev/null || fail "the saver ended: $(cat "$E2E_DIR/vornel.out")"
[ "$said" -ge 1 ] || fail "nothing said about the refused threads: $(cat "$E2E_DIR/vornel.out")"

# Frames go on: the dots move from one screenshot to the next.
x11_shot "$E2E_DIR/a.png"
moved=
for i in $(seq 1 100); do
  x11_shot "$E2E_DIR/b.png"
  if ! cmp -s <(convert "$E2E_DIR/a.png" rgb:-) <(convert "$E2E_DIR/b.png" rgb:-); then moved=1; break; fi
  sleep 0.2
done
[ -n "$moved" ] || fail "the picture does not change"
lit=$(x11_fraction_not_black "$E2E_DIR/b.png")
awk -v f="$lit" 'BEGIN { exit !(f > 0.0005) }' || fail "a share of $lit of the screen is lit, no dots"
kill -0 "$E2E_PID" 2>/dev/null || fail "the saver ended: $(cat "$E2E_DIR/vornel.out")"

out=$(cat "$E2E_DIR/vornel.out")
[ "$(wc -l <"$E2E_DIR/vornel.out")" -eq 1 ] || fail "expected one line, got: $out"
echo "$out" | grep -Eq "^Vornel: the system refused a thread \(.+\); gravity runs on 2 of $cpus threads, more slowly but with the same results$" ||
  fail "unexpected: $out"
echo "ok: $out"
