#!/usr/bin/env bash
# vornel-render sizes its threads by the processors it may use, not by the machine's: under
# taskset -c 0 it runs on one thread, under taskset -c 0,1 on two, under three processors on
# three, as counted in /proc/PID/task while it draws; and the state it ends with is the same
# bits on every one of them and unpinned.
set -euo pipefail
render=$1
fail() { echo "FAIL: $*" >&2; exit 1; }
command -v taskset >/dev/null || { echo "skipped: no taskset"; exit 77; }
# The processors this process may use; the cases need that many of them.
mapfile -t allowed < <(taskset -cp $$ | sed 's/.*: //' | tr ',' '\n' |
  awk -F- '{ if (NF == 2) for (i = $1; i <= $2; i++) print i; else print $1 }')
[ "${#allowed[@]}" -ge 2 ] || { echo "skipped: ${#allowed[@]} processor, no pool to size"; exit 77; }
# ThreadSanitizer starts a thread of its own.
if grep -qa __tsan_init "$render"; then echo "skipped: ThreadSanitizer adds a thread"; exit 77; fi

dir=$(mktemp -d /tmp/vornel-render-pool.XXXXXX)
pid=
trap '[ -z "$pid" ] || kill "$pid" 2>/dev/null || true; rm -rf "$dir"' EXIT

# A thousand particles with trails, enough for the gravity and the drawing to share.
settings() {
  local file=$1 v; shift
  : >"$file"
  for v in "$@"; do printf "$(printf '\\x%02x\\x%02x' $((v & 255)) $(((v >> 8) & 255)))" >>"$file"; done
}
settings "$dir/s.ini" 999 49 -1 -1 0 -1 0 0 1 1 0

# threads CPUS: the most threads seen while a long run draws pinned to CPUS. The pool is started
# with the first run and kept; a count read twice 0.3 s apart that does not change is the pool.
threads() {
  local n=0 last=-1 tries
  taskset -c "$1" "$render" --settings "$dir/s.ini" --size 320x240 --seed 2 --frames 100000000 >/dev/null 2>"$dir/err" &
  pid=$!
  for tries in $(seq 1 50); do
    sleep 0.3
    [ -d "/proc/$pid/task" ] || fail "taskset -c $1: the run ended: $(cat "$dir/err")"
    n=$(find "/proc/$pid/task" -mindepth 1 -maxdepth 1 | wc -l)
    [ "$n" = "$last" ] && [ "$n" -gt 1 -o "$tries" -gt 3 ] && break
    last=$n
  done
  kill "$pid"
  wait "$pid" 2>/dev/null || true
  pid=
  echo "$n"
}

cases=("${allowed[0]}" "${allowed[0]},${allowed[1]}")
[ "${#allowed[@]}" -lt 3 ] || cases+=("${allowed[0]},${allowed[1]},${allowed[2]}")
for cpus in "${cases[@]}"; do
  want=$(tr ',' '\n' <<<"$cpus" | wc -l)
  got=$(threads "$cpus")
  [ "$got" = "$want" ] || fail "taskset -c $cpus: $got threads, not $want"
  echo "ok: taskset -c $cpus: $got threads"
done

# The same state, bit for bit, on one processor, two and all of them.
args=(--settings "$dir/s.ini" --size 320x240 --seed 5 --frames 60)
"$render" "${args[@]}" --dump "$dir/all.json" 2>"$dir/err" || fail "unpinned: $(cat "$dir/err")"
for cpus in "${cases[@]}"; do
  taskset -c "$cpus" "$render" "${args[@]}" --dump "$dir/pinned.json" 2>"$dir/err" || fail "taskset -c $cpus: $(cat "$dir/err")"
  cmp -s "$dir/all.json" "$dir/pinned.json" || fail "taskset -c $cpus: another state than on every processor"
done
echo "ok: the same state on ${cases[*]} and on all ${#allowed[@]} processors"
