#!/usr/bin/env bash
# A host's window (XSCREENSAVER_WINDOW, or -window-id): the saver draws into it and nowhere
# else, maps no window of its own, follows the window when it grows, ends at once on SIGTERM,
# and ends by itself when the host destroys the window.
source "$E2E_LIB"
e2e_start 800x600

# viewable_windows: how many children of the root are mapped and viewable.
viewable_windows() {
  local n=0 id
  for id in $(xwininfo -root -children | awk '$1 ~ /^0x/ { print $1 }'); do
    xwininfo -id "$id" 2>/dev/null | grep -q 'Map State: IsViewable' && n=$((n + 1))
  done
  echo "$n"
}

# lit FILE GEOMETRY: share of the region's pixels that are lit.
lit() { x11_fraction_not_black "$1" "$2"; }

# blue FILE GEOMETRY: how many of the region's pixels are the host window's own blue.
blue() {
  convert "$1" -crop "$2" +repage -fill black +opaque 'rgb(0,0,255)' -fill white -opaque 'rgb(0,0,255)' \
    -colorspace Gray -format '%[fx:mean*w*h]' info:
}

# drawn FILE GEOMETRY: the saver's picture fills the region: none of the host window's blue is
# left, and particles show (a window is cleared to black before its first frame); or the saver
# ended. The lit share is in $share.
share=
drawn() {
  x11_gone "$E2E_PID" && return 0
  [ "$(blue "$1" "$2")" = 0 ] || return 1
  share=$(lit "$1" "$2")
  awk -v f="$share" 'BEGIN { exit !(f > 0 && f < 0.5) }'
}

# Two hundred particles that wrap round the edges.
x11_settings "$E2E_DIR/Vornel.ini" 199 0 -1 0 0 0 0 0 0 1 0

for how in environment option; do
  host_window 100 80 400 300
  wid=$HOST_WID
  x11_shot "$E2E_DIR/before.png"
  windows_before=$(viewable_windows)
  if [ "$how" = environment ]; then
    # The environment wins over the command line's -root.
    XSCREENSAVER_WINDOW=$wid e2e_launch --root
  else
    e2e_launch -window-id "$wid"
  fi
  x11_wait_shot draw "$X11_DRAW_SECONDS" "$E2E_DIR/inside.png" drawn "$E2E_DIR/inside.png" 400x300+100+80 || {
    [ "$(blue "$E2E_DIR/inside.png" 400x300+100+80)" = 0 ] || fail "($how) the host's window is not all the saver's"
    fail "($how) no particles in the host's window: $share lit"
  }
  kill -0 "$E2E_PID" 2>/dev/null || fail "($how) the saver ended"
  [ "$(viewable_windows)" = "$windows_before" ] || fail "($how) the saver mapped a window of its own"
  [ "$(x11_count_windows '^Vornel')" = 0 ] || fail "($how) a Vornel window is visible"
  inside=$share
  # Nothing outside the window changed.
  for region in 800x80+0+0 100x600+0+0 300x600+500+0 800x220+0+380; do
    convert "$E2E_DIR/before.png" -crop "$region" +repage "PNG24:$E2E_DIR/a.png"
    convert "$E2E_DIR/inside.png" -crop "$region" +repage "PNG24:$E2E_DIR/b.png"
    diff=$(compare -metric AE "$E2E_DIR/a.png" "$E2E_DIR/b.png" null: 2>&1 || true)
    [ "$diff" = 0 ] || fail "($how) the saver drew outside the host's window ($region: $diff pixels)"
  done

  if [ "$how" = environment ]; then
    # The host makes its window larger: the saver covers the new area at once.
    xdotool windowsize "$wid" 600 400
    x11_wait_shot draw "$X11_DRAW_SECONDS" "$E2E_DIR/grown.png" drawn "$E2E_DIR/grown.png" 600x400+100+80 || {
      [ "$(blue "$E2E_DIR/grown.png" 600x400+100+80)" = 0 ] || fail "the saver did not follow the window to 600 x 400"
      fail "no particles after the window grew: $share lit"
    }
    kill -0 "$E2E_PID" 2>/dev/null || fail "the saver ended when the window grew"
    x11_clock
    start=$X11_CLOCK
    kill -TERM "$E2E_PID"
    x11_wait_exit "$E2E_PID" 1 || fail "the saver still runs 1 s after SIGTERM"
    elapsed=$(x11_since "$start")
    [ "$E2E_RC" = 143 ] || fail "status $E2E_RC after SIGTERM, expected 143"
    awk -v e="$elapsed" 'BEGIN { exit !(e <= 0.5) }' || fail "SIGTERM took ${elapsed} s"
  else
    # The host destroys its window without a signal: the saver has nowhere to draw and ends.
    kill "$HOST_PID"
    x11_wait_exit "$E2E_PID" 2 || fail "the saver outlived its host's window"
    [ "$E2E_RC" = 0 ] || fail "status $E2E_RC when the host's window went away"
  fi
  kill "$HOST_PID" 2>/dev/null || true
  wait "$HOST_PID" 2>/dev/null || true
done

# A window id that names no window: a message on the standard error, status 1, no window.
e2e_launch -window-id 0x3fffff0
x11_wait_exit "$E2E_PID" 5 || fail "the saver runs without a window to draw into"
[ "$E2E_RC" = 1 ] || fail "status $E2E_RC for a missing window, expected 1"
grep -q 'no window 0x3fffff0' "$E2E_DIR/vornel.out" || fail "no message for a missing window: $(cat "$E2E_DIR/vornel.out")"
echo "ok: $inside of the window lit, SIGTERM after ${elapsed} s"
