#!/usr/bin/env bash
# SIGTERM, as a host sends it when the user comes back, ends a saver drawing on the root window
# within half a second whatever it is doing: merging a crowd of particles (with its pauses) or
# fading out at the end of a run.
source "$E2E_LIB"
e2e_start 640x480

# term_within WHAT: sends SIGTERM and checks that the saver is gone within 0.5 s with 143; the
# time it took is in $ELAPSED. Call it directly: only this shell can collect the status.
term_within() {
  local start end
  start=$(date +%s.%N)
  kill -TERM "$E2E_PID"
  x11_wait_exit "$E2E_PID" 2 || fail "the saver still runs 2 s after SIGTERM $1"
  end=$(date +%s.%N)
  [ "$E2E_RC" = 143 ] || fail "status $E2E_RC after SIGTERM $1, expected 143"
  ELAPSED=$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f", b - a }')
  awk -v e="$ELAPSED" 'BEGIN { exit !(e <= 0.5) }' || fail "SIGTERM $1 took ${ELAPSED} s"
}

# Merging: 3000 particles of one collision phase with collisions on; the first seconds are one
# merge after another, each with its pause of event pumps.
x11_settings "$E2E_DIR/Vornel.ini" 2999 0 0 -1 -1 0 0 0 1 1 0
e2e_launch -root
sleep 1.5
kill -0 "$E2E_PID" 2>/dev/null || fail "the merging saver ended: $(cat "$E2E_DIR/vornel.out")"
term_within "while merging"
merging=$ELAPSED

# The end of a run: ten particles in ten collision phases never merge, so the background
# brightens to white and then fades out.
x11_settings "$E2E_DIR/Vornel.ini" 9 0 0 -1 -1 0 0 0 10 1 0
e2e_launch -root
e2e_wait_grey "g >= 250" 30 >/dev/null || fail "the root never turned white"
g=$(e2e_wait_grey "g < 240 && g > 20" 10) || fail "missed the fade-out"
term_within "during the fade"
fading=$ELAPSED
echo "ok: SIGTERM ended it after $merging s while merging, $fading s at grey $g of the fade"
