#!/usr/bin/env bash
# SIGTERM, as a host sends it when the user comes back, ends a saver drawing on the root window
# within half a second whatever it is doing: merging a crowd of particles (with its pauses) or
# fading out at the end of a run.
source "$E2E_LIB"
e2e_start 640x480

# term_within WHAT: sends SIGTERM and checks that the saver is gone within 0.5 s, by SIGTERM
# as its parent sees it (the host logs an exit with 143 as a crash); the time it took is in
# $ELAPSED.
term_within() {
  local start
  x11_clock
  start=$X11_CLOCK
  kill -TERM "$E2E_PID"
  e2e_wait_ended 2 || fail "the saver still runs 2 s after SIGTERM $1"
  ELAPSED=$(x11_since "$start")
  [ "$E2E_ENDED" = "signal 15" ] || fail "after SIGTERM $1 the parent saw '$E2E_ENDED', expected 'signal 15'"
  awk -v e="$ELAPSED" 'BEGIN { exit !(e <= 0.5) }' || fail "SIGTERM $1 took ${ELAPSED} s"
}

# Merging: 3000 particles of one collision phase with collisions on; the first seconds are one
# merge after another, each with its pause of event pumps.
x11_settings "$E2E_DIR/Vornel.ini" 2999 0 0 -1 -1 0 0 0 1 1 0
e2e_launch_watched -root
# Merging from its first frame on: dots on black where Xvfb's pattern was.
drawn() { x11_lit_between "$1" 0 0.1 || x11_gone "$E2E_PID"; }
x11_wait_shot draw "$X11_DRAW_SECONDS" "$E2E_DIR/root.png" drawn "$E2E_DIR/root.png" ||
  fail "the merging saver draws nothing ($X11_LIT lit)"
kill -0 "$E2E_PID" 2>/dev/null || fail "the merging saver ended"
term_within "while merging"
merging=$ELAPSED

# The end of a run: ten particles in ten collision phases never merge, so the background
# brightens to white and then fades out.
x11_settings "$E2E_DIR/Vornel.ini" 9 0 0 -1 -1 0 0 0 10 1 0
e2e_launch_watched -root
e2e_wait_grey "g >= 250" "$E2E_BRIGHTEN_SECONDS" >/dev/null || fail "the root never turned white"
g=$(e2e_wait_grey "g < 240 && g > 20" "$X11_DRAW_SECONDS") || fail "missed the fade-out"
term_within "during the fade"
fading=$ELAPSED
echo "ok: SIGTERM ended it after $merging s while merging, $fading s at grey $g of the fade"
