#!/usr/bin/env bash
# Under a real window manager (Openbox): the saver window is full screen, above every other
# window, without a frame and without a task-bar or pager entry, draws its particles on black,
# and a click still ends it; the settings dialog is a framed dialog of its fixed size that the
# window manager offers no way to resize, and its close box ends the process without saving.
source "$E2E_LIB"
command -v openbox >/dev/null || fail "openbox is not installed (scripts/bootstrap installs it)"
e2e_start 1024x768

# Openbox claims the screen (and names itself on the root) before it has finished starting; a
# window mapped in between is never managed, and never shown. It runs the start-up command once
# it has.
openbox --sm-disable --startup "touch $E2E_DIR/wm.ready" >"$E2E_DIR/wm.log" 2>&1 &
E2E_PIDS+=($!)
x11_wait_for wm "$X11_WINDOW_SECONDS" test -e "$E2E_DIR/wm.ready" ||
  fail "the window manager did not start: $(cat "$E2E_DIR/wm.log")"

# An ordinary window the saver must cover.
xmessage -geometry 400x200+100+100 "under the saver" >"$E2E_DIR/xmessage.log" 2>&1 &
E2E_PIDS+=($!)
x11_wait_window '^xmessage$' >/dev/null ||
  fail "no other window to cover ($(kill -0 $! 2>/dev/null && echo "xmessage runs" || echo "xmessage ended")): $(cat "$E2E_DIR/xmessage.log")"

x11_settings "$E2E_DIR/Vornel.ini" 199 0 0 0 0 0 0 0 1 1 0
e2e_launch /s
wid=$(x11_wait_window '^Vornel$') || fail "no saver window"
# The window manager takes the window over after it is mapped: wait until it has put it where
# it will stay (full screen, and the topmost of its windows).
settled() {
  local s top
  state=$(xprop -id "$wid" _NET_WM_STATE)
  for s in _NET_WM_STATE_FULLSCREEN _NET_WM_STATE_ABOVE _NET_WM_STATE_SKIP_TASKBAR _NET_WM_STATE_SKIP_PAGER; do
    grep -q "$s" <<<"$state" || return 1
  done
  geometry=$(xwininfo -id "$wid")
  grep -q "Width: 1024" <<<"$geometry" && grep -q "Height: 768" <<<"$geometry" || return 1
  xprop -id "$wid" _NET_FRAME_EXTENTS | grep -q "= [0-9]" || return 1
  top=$(xprop -root _NET_CLIENT_LIST_STACKING | awk -F', ' '{print $NF}')
  [ $((top)) = $((wid)) ]
}
x11_wait_for wm "$X11_WINDOW_SECONDS" settled || true
for s in _NET_WM_STATE_FULLSCREEN _NET_WM_STATE_ABOVE _NET_WM_STATE_SKIP_TASKBAR _NET_WM_STATE_SKIP_PAGER; do
  grep -q "$s" <<<"$state" || fail "the window manager does not hold $s: $state"
done
geometry=$(xwininfo -id "$wid")
[ "$(awk '/Absolute upper-left X/ {print $NF}' <<<"$geometry"),$(awk '/Absolute upper-left Y/ {print $NF}' <<<"$geometry")" = "0,0" ] ||
  fail "the window is not at the corner: $geometry"
[ "$(awk '/Width:/ {print $NF}' <<<"$geometry")x$(awk '/Height:/ {print $NF}' <<<"$geometry")" = 1024x768 ] ||
  fail "the window does not cover the screen: $geometry"
frame=$(xprop -id "$wid" _NET_FRAME_EXTENTS)
grep -q "= 0, 0, 0, 0" <<<"$frame" || fail "the window manager framed the saver: $frame"
# The saver is the topmost of the window manager's windows.
top=$(xprop -root _NET_CLIENT_LIST_STACKING | awk -F', ' '{print $NF}')
[ $((top)) = $((wid)) ] || fail "window $top is above the saver ($wid)"
# Two hundred dots and nothing else: no frame, no other window showing through.
x11_wait_shot draw "$X11_DRAW_SECONDS" "$E2E_DIR/saver.png" x11_lit_between "$E2E_DIR/saver.png" 0.0001 0.01 ||
  fail "a share of $X11_LIT of the screen is lit"
lit=$X11_LIT

e2e_click_in "$wid" 512 384
x11_wait_exit "$E2E_PID" 3 || fail "the saver still runs after a click under the window manager"
[ "$E2E_RC" = 0 ] || fail "status $E2E_RC after the click"

before=$(od -An -tx1 "$E2E_DIR/Vornel.ini")
e2e_launch /c
dialog=$(x11_wait_window '^Vornel$') || fail "no settings dialog"
# Managed: framed by the window manager, which has said what it offers.
framed() {
  xprop -id "$dialog" _NET_FRAME_EXTENTS | grep -q "= [0-9]" &&
    xprop -id "$dialog" _NET_WM_ALLOWED_ACTIONS | grep -q _NET_WM_ACTION
}
x11_wait_for wm "$X11_WINDOW_SECONDS" framed || true
type=$(xprop -id "$dialog" _NET_WM_WINDOW_TYPE)
grep -q _NET_WM_WINDOW_TYPE_DIALOG <<<"$type" || fail "not a dialog: $type"
hints=$(xprop -id "$dialog" WM_NORMAL_HINTS)
grep -q "minimum size: 321 by 241" <<<"$hints" && grep -q "maximum size: 321 by 241" <<<"$hints" ||
  fail "the dialog's size is not fixed at 321 x 241: $hints"
actions=$(xprop -id "$dialog" _NET_WM_ALLOWED_ACTIONS)
! grep -qE "_NET_WM_ACTION_RESIZE|_NET_WM_ACTION_MAXIMIZE" <<<"$actions" ||
  fail "the window manager offers to resize the dialog: $actions"
grep -q _NET_WM_ACTION_CLOSE <<<"$actions" || fail "the dialog has no close box: $actions"
frame=$(xprop -id "$dialog" _NET_FRAME_EXTENTS)
! grep -q "= 0, 0, 0, 0" <<<"$frame" || fail "the dialog has no frame: $frame"
x11_wm_close "$dialog"
x11_wait_exit "$E2E_PID" 3 || fail "the dialog's close box did not end the process"
[ "$E2E_RC" = 0 ] || fail "status $E2E_RC after the close box"
[ "$(od -An -tx1 "$E2E_DIR/Vornel.ini")" = "$before" ] || fail "closing the dialog changed the settings file"
echo "ok: full screen, above, unframed, $lit lit; a fixed, framed dialog"
