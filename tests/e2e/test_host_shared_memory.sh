#!/usr/bin/env bash
# The saver's image lives in System V shared memory that the server attaches. A segment that is
# not marked for removal outlives the process until the machine restarts, and a host sends
# SIGTERM whenever it stops the saver, also while the image is being made. So a termination
# signal that lands at any call from the segment's making to the server's attach, on the
# image's thread or on a gravity worker, still ends the saver with its status and leaves no
# segment behind. strace lands the signal at an exact call, or holds the image's thread there.
source "$E2E_LIB"
if ! strace -o /dev/null -e trace=none true 2>/dev/null; then
  echo "skip: strace cannot trace processes here"
  exit 77
fi
e2e_start 800x600

# traced LOG SYSCALLS [STRACE_OPTIONS...] -- SAVER_ARGUMENTS...: starts the saver under strace,
# tracing these system calls besides execve; the saver's pid is in $SAVER_PID, strace's (which
# ends with the saver's status) in $TRACE_PID. Call it directly, not in $(...).
traced() {
  local log=$1 syscalls=$2 options=()
  shift 2
  while [ "$1" != -- ]; do
    options+=("$1")
    shift
  done
  shift
  rm -f "$log"
  strace -f -o "$log" -e "trace=execve,$syscalls" "${options[@]}" "$E2E_DIR/vornel" "$@" \
    >"$E2E_DIR/vornel.out" 2>&1 &
  TRACE_PID=$!
  E2E_PIDS+=("$TRACE_PID")
  SAVER_PID=
  x11_wait_for start "$X11_WINDOW_SECONDS" executed "$log" ||
    fail "strace did not start the saver: $(cat "$E2E_DIR/vornel.out")"
  # strace holds off termination signals while it runs a program: the saver is what to end.
  E2E_PIDS+=("$SAVER_PID")
}

# executed LOG: strace has started the saver (the log appears once strace runs); its pid is in
# $SAVER_PID.
executed() {
  SAVER_PID=$(awk '$2 ~ /^execve\(/ { print $1; exit }' "$1" 2>/dev/null || true)
  [ -n "$SAVER_PID" ]
}

no_segment() { [ -z "$(segments "$1")" ]; }

# segments PID: "shmid nattch perms" of each segment that process made and that still exists.
segments() { awk -v p="$1" 'NR > 1 && $5 == p { print $2, $7, $3 }' /proc/sysvipc/shm; }

# wait_segment PID CONDITION: waits for a segment of that process for which the awk CONDITION on
# nattch and perms (octal digits) holds: made and attached as the saver puts its picture on the
# screen.
wait_segment() { x11_wait_for segment "$X11_DRAW_SECONDS" segment_is "$@"; }
segment_is() { segments "$1" | awk "{ nattch = \$2; perms = \$3 } $2 { found = 1 } END { exit !found }"; }

# none_left PID WHAT: fails if segments that the ended saver made are left (removing them, so
# that a failed run does not keep them either). A segment marked for removal goes once the
# server, which may be slow to see the saver's connection close, has detached it; one that is
# not marked would stay until the machine restarts.
none_left() {
  local left id
  x11_wait_for segment "$X11_WINDOW_SECONDS" no_segment "$1" && return 0
  left=$(segments "$1")
  for id in $(awk '{ print $1 }' <<<"$left"); do ipcrm -m "$id" 2>/dev/null || true; done
  fail "($2) a segment outlived the saver (shmid nattch perms: $(tr '\n' ';' <<<"$left"))"
}

# ended_with LOG SIGNAL WHAT: the traced saver ends within 30 s, the signal reached it, and
# after its clean-up it ended by that signal (what its parent, the host, sees).
ended_with() {
  x11_wait_exit "$TRACE_PID" 30 || fail "($3) the saver still runs 30 s after SIG$2"
  local expected=$((128 + $(kill -l "$2")))
  [ "$E2E_RC" = "$expected" ] || fail "($3) status $E2E_RC, expected $expected: $(cat "$E2E_DIR/vornel.out")"
  grep -q -- "--- SIG$2 " "$1" || fail "($3) SIG$2 never reached the saver"
  grep -q -- "+++ killed by SIG$2 " "$1" ||
    fail "($3) the saver did not end by SIG$2: $(grep -F -- '+++' "$1" | tail -n 1)"
}

# landed_after LOG SIGNAL CALL: the signal was taken after the first CALL had returned.
landed_after() {
  awk -v s="SIG$2" -v c="$3(" '
    index($2, c) == 1 && $NF ~ /^(0x)?[0-9a-f]+$/ && !call { call = NR }
    $2 == "---" && $3 == s && !signal { signal = NR }
    END { exit !(call && signal > call) }' "$1"
}

# Two hundred particles that wrap round the edges.
x11_settings "$E2E_DIR/Vornel.ini" 199 0 -1 0 0 0 0 0 0 1 0

# Undisturbed, while the saver draws, its segment is attached twice (by the saver and by the
# server) and already marked for removal (SHM_DEST, 01000 in perms); SIGTERM frees it. The run
# also counts the requests written before the segment is attached, to aim at the first after.
traced "$E2E_DIR/plain.log" shmget,shmat,shmctl,writev -- --root
wait_segment "$SAVER_PID" 'nattch == 2 && int(perms / 1000) % 2 == 1' ||
  fail "the server never attached a segment marked for removal: $(segments "$SAVER_PID")"
kill -TERM "$SAVER_PID"
ended_with "$E2E_DIR/plain.log" TERM "undisturbed"
none_left "$SAVER_PID" "undisturbed"
before=$(awk -v p="$SAVER_PID" '
  $1 == p && $2 ~ /^shmat\(/ { exit }
  $1 == p && $2 ~ /^writev\(/ { n++ }
  END { print n + 0 }' "$E2E_DIR/plain.log")

# The signal on the image's thread at each call in turn: when the segment exists but is not
# attached (shmget), attached but not yet marked (shmat), being marked (shmctl), and at the
# first request after the attach, which begins the round trips of the server's attach.
cases=(
  # injected at   signal  taken after
  "shmget         TERM    shmget"
  "shmat          TERM    shmat"
  "shmat          INT     shmat"
  "shmctl         TERM    shmctl"
  "writev:when=$((before + 1)) TERM shmat"
)
for c in "${cases[@]}"; do
  read -r at signal after <<<"$c"
  log="$E2E_DIR/inject-${at%%:*}-$signal.log"
  traced "$log" shmget,shmat,shmctl,writev -e "inject=$at:signal=$signal" -- --root
  ended_with "$log" "$signal" "SIG$signal at $at"
  landed_after "$log" "$signal" "$after" || fail "(SIG$signal at $at) the signal did not land after $after"
  none_left "$SAVER_PID" "SIG$signal at $at"
done

# The signal on another thread. With a thousand particles the gravity workers run; the host's
# window grows, so the saver makes a new image while they run, and strace holds the image's
# thread at the attach of the new segment for 5 s. A signal sent to the process then goes to a
# thread that is not stopped: a worker's.
x11_settings "$E2E_DIR/Vornel.ini" 999 0 -1 0 0 0 0 0 0 1 0
x11_host_window 100 80 400 300
E2E_PIDS+=("$HOST_PID")
log="$E2E_DIR/thread.log"
traced "$log" shmget,shmat,shmctl -e inject=shmat:delay_enter=5s:when=2 -- -window-id "$HOST_WID"
workers() { threads=$(ls "/proc/$SAVER_PID/task" 2>/dev/null | wc -l || true); [ "$threads" -gt 1 ]; }
x11_wait_for start "$X11_WINDOW_SECONDS" workers || fail "no gravity worker started"
wait_segment "$SAVER_PID" 'nattch == 2' || fail "the first image is not shared: $(segments "$SAVER_PID")"
xdotool windowsize "$HOST_WID" 500 400
wait_segment "$SAVER_PID" 'nattch == 0' || fail "the saver made no new segment for the grown window"
# Stopped by strace (t) and still so a moment later: held at the attach, not passing the brief
# stop after shmget, where it could still take the signal itself.
# The hold lasts 5 s from the attach's enter, just after the new segment was made: the signal
# must come within it, hence a bound of its own.
held=0
still_held() {
  state=$(sed 's/.*) //' "/proc/$SAVER_PID/task/$SAVER_PID/stat" | cut -d' ' -f1)
  if [ "$state" = t ]; then held=$((held + 1)); else held=0; fi
  [ "$held" -ge 3 ]
}
x11_wait_for held 2 still_held || fail "the image's thread is not held at the attach (state $state)"
kill -TERM "$SAVER_PID"
ended_with "$log" TERM "SIGTERM on a worker"
receiver=$(awk '$2 == "---" && $3 == "SIGTERM" { print $1; exit }' "$log")
[ "$receiver" != "$SAVER_PID" ] || fail "SIGTERM reached the image's thread, not a worker"
none_left "$SAVER_PID" "SIGTERM on a worker"
echo "ok: no segment left after ${#cases[@]} signals on the image's thread" \
  "and one on a worker (of $threads threads)"
