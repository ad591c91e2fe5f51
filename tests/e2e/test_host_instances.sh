#!/usr/bin/env bash
# In a host's window only another copy for the same window is a second instance. Copies for two
# windows of one display (XScreenSaver's, one per monitor) both run; neither the settings dialog
# nor the preview box nor a saver on another display, all of this user, stops them; a second
# copy for the same window still ends, silently, after its second of waiting. A copy in a window
# of its own still gives way to any copy, a host's included.
source "$E2E_LIB"
e2e_start 800x600
first_display=$DISPLAY

# Two hundred particles that wrap round the edges.
x11_settings "$E2E_DIR/Vornel.ini" 199 0 -1 0 0 0 0 0 0 1 0

# A second display of this user, for the saver that runs elsewhere.
e2e_display2 640x480
second_display=$E2E_DISPLAY2

host_window 0 0 400 600
left=$HOST_WID
left_pid=$HOST_PID
host_window 400 0 400 600
right=$HOST_WID
right_pid=$HOST_PID

# draws FILE GEOMETRY: the saver has replaced the host window's blue there by black and particles.
draws() {
  local blue lit
  blue=$(convert "$1" -crop "$2" +repage -fill black +opaque 'rgb(0,0,255)' -fill white \
    -opaque 'rgb(0,0,255)' -colorspace Gray -format '%[fx:mean*w*h]' info:)
  lit=$(x11_lit_pixels "$1" "$2")
  awk -v b="$blue" -v n="$lit" 'BEGIN { exit !(b == 0 && n >= 50) }'
}

# wait_draws GEOMETRY WHAT: until the saver draws there.
wait_draws() {
  x11_wait_shot draw "$X11_DRAW_SECONDS" "$E2E_DIR/draws.png" draws "$E2E_DIR/draws.png" "$1" ||
    fail "$2 does not draw in its window"
}

# For each blocker: it runs first, then one copy per host window starts; both draw, go on
# running, and leave the blocker running.
for blocker in "/c" "/p 42" "/s on the other display"; do
  if [ "$blocker" = "/s on the other display" ]; then
    DISPLAY=$second_display e2e_launch /s
    b=$E2E_PID
    DISPLAY=$second_display x11_wait_window '^Vornel$' >/dev/null || fail "no saver on the other display"
  else
    # shellcheck disable=SC2086
    e2e_launch $blocker
    b=$E2E_PID
    x11_wait_window '^Vornel$' >/dev/null || fail "no window for $blocker"
  fi
  e2e_launch -window-id "$left"
  l=$E2E_PID
  e2e_launch -window-id "$right"
  r=$E2E_PID
  wait_draws 400x600+0+0 "with $blocker open, the copy for the left window"
  wait_draws 400x600+400+0 "with $blocker open, the copy for the right window"
  # Still running well after the second that a copy waits for a predecessor: a check that
  # nothing ends, over a fixed time.
  sleep 2
  kill -0 "$l" 2>/dev/null || fail "with $blocker open, the copy for the left window ended"
  kill -0 "$r" 2>/dev/null || fail "with $blocker open, the copy for the right window ended"
  kill -0 "$b" 2>/dev/null || fail "$blocker ended when the hosts' copies started"
  kill -TERM "$l" "$r" "$b"
  for pid in "$l" "$r" "$b"; do
    x11_wait_exit "$pid" 5 || fail "a copy still runs 5 s after SIGTERM (with $blocker)"
  done
  DISPLAY=$first_display
done

# A second copy for the same window ends with status 0 and no message, once the first still
# holds the window a second later; the first goes on.
e2e_launch -window-id "$left"
l=$E2E_PID
wait_draws 400x600+0+0 "the copy for the left window"
e2e_launch -window-id "$left"
x11_wait_exit "$E2E_PID" 10 || fail "a second copy for the left window still runs 10 s after it started"
[ "$E2E_RC" = 0 ] || fail "the second copy for the left window ended with status $E2E_RC"
[ ! -s "$E2E_DIR/vornel.out" ] || fail "the second copy said: $(cat "$E2E_DIR/vornel.out")"
kill -0 "$l" 2>/dev/null || fail "the copy for the left window ended with the second one"

# The own-window rule is as before: the dialog, the preview box and a saver of their own end at
# once while a host's copy runs, here or on the other display.
for args in "/c" "/p 42" "/s"; do
  for d in "$first_display" "$second_display"; do
    # shellcheck disable=SC2086
    DISPLAY=$d e2e_launch $args
    x11_wait_exit "$E2E_PID" 5 || fail "$args on $d did not end while a host's copy runs"
    [ "$E2E_RC" = 0 ] || fail "$args on $d ended with status $E2E_RC"
  done
done
[ "$(x11_count_windows '^Vornel')" = 0 ] || fail "a start in a window of its own left a window"
kill -0 "$l" 2>/dev/null || fail "the host's copy ended"
kill -TERM "$l"
x11_wait_exit "$l" 5 || fail "the host's copy still runs 5 s after SIGTERM"
# Once it has gone, a window of its own opens again.
e2e_launch /p 42
x11_wait_window '^Vornel$' >/dev/null || fail "after the host's copy ended, the preview box does not open"
kill -TERM "$E2E_PID"

# The root is one window however it is named: "-root" and the root's id as "-window-id".
kill "$left_pid" "$right_pid"
e2e_launch -root
root_copy=$E2E_PID
wait_draws 800x600+0+0 "the copy on the root"
root_id=$(xwininfo -root | sed -n 's/.*Window id: \(0x[0-9a-f]*\).*/\1/p')
[ -n "$root_id" ] || fail "no id for the root window"
e2e_launch -window-id "$root_id"
x11_wait_exit "$E2E_PID" 10 || fail "a copy for the root's id $root_id still runs beside the copy on the root"
[ "$E2E_RC" = 0 ] || fail "the copy for the root's id ended with status $E2E_RC"
kill -0 "$root_copy" 2>/dev/null || fail "the copy on the root ended"
echo "ok: copies for two windows ran beside the dialog, the preview box and a saver elsewhere"
