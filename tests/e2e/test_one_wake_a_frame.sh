#!/usr/bin/env bash
# A frame wakes the saver once. The server announces by an event when it has read a frame's
# shared image, and the paced wait begins without watching the connection; a round trip after
# each frame would wake the saver for its reply and again at the end of the wait. Counted as
# the voluntary context switches of the saver's main thread, in the root window and in the
# saver's own window, against the most frames the paced wait lets through: one per 5 steps of
# the clock, 9.8 ms, while local time lies between 06:00 and 18:00 (the clock's step is 1.95 or
# 3.9 ms then), which TZ sees to; near midnight frames are not paced at all.
source "$E2E_LIB"
e2e_start 800x600

hour=$((10#$(date -u +%H)))
if [ "$hour" -ge 6 ] && [ "$hour" -lt 18 ]; then export TZ=UTC0; else export TZ=UTC12; fi
# Two hundred particles without trails: no gravity workers, so the main thread alone draws.
x11_settings "$E2E_DIR/Vornel.ini" 199 0 -1 0 0 0 0 0 0 1 0

wakes() { awk '/^voluntary_ctxt_switches/ { print $2 }' "/proc/$1/task/$1/status"; }

# measure WHAT ARGS...: the saver's wakes a second over 3 s after a start of 2 s, checked.
measure() {
  local what=$1 w0 w1 t0 t1 rate
  shift
  e2e_launch "$@"
  sleep 2
  kill -0 "$E2E_PID" 2>/dev/null || fail "($what) the saver ended: $(cat "$E2E_DIR/vornel.out")"
  w0=$(wakes "$E2E_PID"); t0=$(date +%s.%N)
  sleep 3
  w1=$(wakes "$E2E_PID"); t1=$(date +%s.%N)
  kill "$E2E_PID"
  wait "$E2E_PID" 2>/dev/null || true
  rate=$(awk -v w=$((w1 - w0)) -v a="$t0" -v b="$t1" 'BEGIN { printf "%.0f", w / (b - a) }')
  # At most 102 frames a second; a quarter more for the start of each wait that a frame's
  # work overruns. Two wakes a frame would be about 200.
  [ "$rate" -le 128 ] || fail "($what) the saver woke $rate times a second, more than once a frame"
  [ "$rate" -ge 10 ] || fail "($what) the saver woke only $rate times a second: it does not draw"
  echo "$what: $rate wakes a second"
}

measure "root window" --root
measure "own window" /s
echo "ok"
