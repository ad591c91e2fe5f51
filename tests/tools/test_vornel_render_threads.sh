#!/usr/bin/env bash
# vornel-render under a process limit that refuses its gravity threads: it runs on with the
# threads it got, writes the same state as without the limit, and says so in one line.
# The limit counts every thread of the user, so the runs use a uid of their own that no other
# test uses (64999; the XScreenSaver test runs as "nobody").
set -euo pipefail
render=$1
uid=64999
fail() { echo "FAIL: $*" >&2; exit 1; }
if [ "$(id -u)" -ne 0 ]; then echo "skipped: needs root to run as uid $uid"; exit 77; fi
# The renderer sizes its pool by the processors it may use, as nproc counts them (its affinity).
cpus=$(nproc)
# With the caller alone below the limit (1) and one worker under it (2), a machine of three
# processors or more asks for more threads than either allows.
if [ "$cpus" -lt 3 ]; then echo "skipped: $cpus processors ask for no thread the limit refuses"; exit 77; fi
# ThreadSanitizer starts a thread of its own at start-up, which the limit would refuse.
if grep -qa __tsan_init "$render"; then echo "skipped: ThreadSanitizer needs a thread under the limit"; exit 77; fi

dir=$(mktemp -d /tmp/vornel-render-threads.XXXXXX)
trap 'rm -rf "$dir"' EXIT
chmod 755 "$dir"
mkdir -m 777 "$dir/out"

# A thousand particles (enough to share the gravity among threads) with collisions.
settings() {
  local file=$1 v; shift
  : >"$file"
  for v in "$@"; do printf "$(printf '\\x%02x\\x%02x' $((v & 255)) $(((v >> 8) & 255)))" >>"$file"; done
}
settings "$dir/s.ini" 999 7 0 -1 -1 -1 0 0 2 3 0
chmod 644 "$dir/s.ini"
cp "$render" "$dir/vornel-render"
args=(--settings "$dir/s.ini" --size 320x240 --seed 3 --frames 30)

setpriv --reuid=$uid --regid=$uid --clear-groups "$dir/vornel-render" "${args[@]}" \
  --dump "$dir/out/whole.json" 2>"$dir/out/whole.err" || fail "without a limit: status $?: $(cat "$dir/out/whole.err")"
[ ! -s "$dir/out/whole.err" ] || fail "without a limit it said: $(cat "$dir/out/whole.err")"

# A sanitizer's leak check stops the process's threads from a thread of its own, which the
# limit refuses too: leaks are checked in the run above, not under the limit.
for limit in 1 2; do
  rc=0
  ASAN_OPTIONS="${ASAN_OPTIONS:-}:detect_leaks=0" setpriv --reuid=$uid --regid=$uid --clear-groups prlimit --nproc=$limit "$dir/vornel-render" "${args[@]}" \
    --dump "$dir/out/limit$limit.json" 2>"$dir/out/limit$limit.err" || rc=$?
  err=$(cat "$dir/out/limit$limit.err")
  [ "$rc" -eq 0 ] || fail "--nproc=$limit: status $rc: $err"
  cmp -s "$dir/out/whole.json" "$dir/out/limit$limit.json" || fail "--nproc=$limit: another state than without a limit"
  [ "$(wc -l <"$dir/out/limit$limit.err")" -eq 1 ] || fail "--nproc=$limit: expected one line, got: $err"
  echo "$err" | grep -Eq "^vornel-render: the system refused a thread \(.+\); gravity runs on $limit of $cpus threads, more slowly but with the same results$" ||
    fail "--nproc=$limit: $err"
  echo "ok: --nproc=$limit: $err"
done
