#!/usr/bin/env bash
# Under the real XScreenSaver daemon on two monitors: the daemon starts one copy per monitor,
# each in its own window, and both show particles, also while the settings dialog is open on
# the same display and a saver runs on another display (neither makes a copy end, which the
# daemon would show as a crash); deactivating ends both copies.
source "$E2E_LIB"
command -v xscreensaver >/dev/null || fail "xscreensaver is not installed (scripts/bootstrap installs it)"

# One 1600 x 600 screen split into two RandR monitors. The daemon counts RandR's CRTCs (Xvfb
# has one) and the server's Xinerama heads (made from these monitors) and believes the larger
# count: its log says "RANDR screens: 1, Xinerama: 2; believing Xinerama".
e2e_start 1600x600
xrandr --setmonitor right 800/211x600/158+800+0 none >/dev/null
xrandr --setmonitor left 800/211x600/158+0+0 screen >/dev/null
[ "$(xdpyinfo -ext XINERAMA | grep -c 'head #')" = 2 ] || fail "not two monitors: $(xdpyinfo -ext XINERAMA | grep 'head #')"

# The daemon launches no screen saver as root, so as root it runs as "nobody".
as_user=()
if [ "$(id -u)" = 0 ]; then
  as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
fi
user_id=$("${as_user[@]}" id -u)

chmod 755 "$E2E_DIR"
# Two hundred particles that wrap round the edges, beside the program.
x11_settings "$E2E_DIR/Vornel.ini" 199 0 -1 0 0 0 0 0 0 1 0
chmod 644 "$E2E_DIR/Vornel.ini"
home=$E2E_DIR/home
mkdir -p "$home" "$E2E_DIR/userrun"
chmod 700 "$E2E_DIR/userrun"
# The program's full path: the daemon puts its own hacks' folder first in the hacks' PATH, where
# an installed copy may be.
xscreensaver_config "$home/.xscreensaver" "$E2E_DIR/vornel --root"
[ "$user_id" = "$(id -u)" ] || chown -R nobody:nogroup "$home" "$E2E_DIR/userrun"

# Everything of the daemon's user shares one runtime folder, and with it the instance locks. A
# command prefix, not a function: started in the background, the process is then the program
# itself (setpriv and env exec it), so its pid is the one to signal.
as_daemon_user=("${as_user[@]}" env -u XDG_CONFIG_HOME HOME="$home" XDG_RUNTIME_DIR="$E2E_DIR/userrun"
  DISPLAY="$DISPLAY")

"${as_daemon_user[@]}" xscreensaver -no-splash -verbose >"$E2E_DIR/xscreensaver.log" 2>&1 &
E2E_PIDS+=($!)
answers() { "${as_daemon_user[@]}" xscreensaver-command -time >/dev/null 2>&1; }
x11_wait_for daemon "$X11_WINDOW_SECONDS" answers ||
  fail "the daemon does not answer: $(tail -n5 "$E2E_DIR/xscreensaver.log")"

# saver_pids: the copies of this test's program that the daemon started, one a line (other
# copies of the same user, this test's or anyone's, may run beside them).
saver_pids() {
  local pid
  for pid in $(pgrep -u "$user_id" -x vornel || true); do
    [ "$(readlink "/proc/$pid/exe" 2>/dev/null)" = "$E2E_DIR/vornel" ] || continue
    tr '\0' '\n' <"/proc/$pid/environ" 2>/dev/null | grep -q '^XSCREENSAVER_WINDOW=' && echo "$pid"
  done
  return 0
}

# lit_half X: how many pixels of the monitor at X are lit.
lit_half() { x11_lit_pixels "$E2E_DIR/active.png" "800x600+$1+0"; }

# two_copies: the daemon has started two copies, whose pids are in $pids.
two_copies() { pids=$(saver_pids); [ "$(wc -w <<<"$pids")" = 2 ]; }
# on_both: particles on both monitors, from the shot in active.png; the counts in $left, $right.
on_both() {
  left=$(lit_half 0)
  right=$(lit_half 800)
  awk -v l="$left" -v r="$right" 'BEGIN { exit !(l >= 100 && r >= 100 && l < 48000 && r < 48000) }'
}
# all_gone: every copy in $pids has ended.
all_gone() {
  local pid
  for pid in $pids; do x11_gone "$pid" || return 1; done
}

# activate WHAT: blanks the screen and checks that both monitors show particles from two copies
# in two windows that go on running; then deactivates and checks that both copies end.
activate() {
  "${as_daemon_user[@]}" xscreensaver-command -activate >/dev/null
  pids="" left=0 right=0
  x11_wait_for daemon "$X11_WINDOW_SECONDS" two_copies ||
    fail "$1: not two copies but: $pids; $(tail -n5 "$E2E_DIR/xscreensaver.log")
--- the user's copies of the program, wherever they are:
$(for pid in $(pgrep -u "$user_id" -x vornel || true); do echo "$pid $(readlink "/proc/$pid/exe" 2>/dev/null)"; done)"
  local windows
  windows=$(for pid in $pids; do tr '\0' '\n' <"/proc/$pid/environ" | grep '^XSCREENSAVER_WINDOW='; done | sort -u | wc -l)
  [ "$windows" = 2 ] || fail "$1: the two copies share a window"
  # A single particle (what a missing settings file gives) would light a few pixels.
  x11_wait_shot draw "$X11_DRAW_SECONDS" "$E2E_DIR/active.png" on_both ||
    fail "$1: no particles on both monitors: $left and $right pixels lit"
  # Well past the second a copy may wait for its window: both still run, none "crashed". A
  # check that nothing ends, over a fixed time.
  sleep 2
  for pid in $pids; do
    kill -0 "$pid" 2>/dev/null || fail "$1: a copy ended: $(grep -E 'forked|exited' "$E2E_DIR/xscreensaver.log" | tail -n5)"
  done
  ! grep -q 'crashed' "$E2E_DIR/xscreensaver.log" || fail "$1: $(grep crashed "$E2E_DIR/xscreensaver.log" | head -n1)"
  "${as_daemon_user[@]}" xscreensaver-command -deactivate >/dev/null
  # The daemon, slowed down like everything else on a loaded machine, ends them with SIGTERM.
  x11_wait_for exit "$X11_DRAW_SECONDS" all_gone ||
    fail "$1: a copy still runs $X11_DRAW_SECONDS s after deactivation"
  LIT="$left and $right"
}

activate "alone"
alone=$LIT

# The settings dialog open on this display; then a saver of the same user on another display.
e2e_display2 640x480
second_display=$E2E_DISPLAY2
"${as_daemon_user[@]}" "$E2E_DIR/vornel" -c >"$E2E_DIR/dialog.out" 2>&1 &
dialog=$!
E2E_PIDS+=("$dialog")
x11_wait_window '^Vornel$' >/dev/null || fail "no settings dialog"
activate "with the dialog open"
with_dialog=$LIT
kill -0 "$dialog" 2>/dev/null || fail "the dialog ended"
kill -TERM "$dialog"
x11_wait_exit "$dialog" 5 || fail "the dialog still runs 5 s after SIGTERM"
"${as_daemon_user[@]}" DISPLAY="$second_display" "$E2E_DIR/vornel" /s >"$E2E_DIR/elsewhere.out" 2>&1 &
elsewhere=$!
E2E_PIDS+=("$elsewhere")
DISPLAY=$second_display x11_wait_window '^Vornel$' >/dev/null || fail "no saver on the other display: $(cat "$E2E_DIR/elsewhere.out")"
activate "with a saver on another display"
with_other=$LIT
kill -0 "$elsewhere" 2>/dev/null || fail "the saver on the other display ended"
kill -TERM "$elsewhere"
x11_wait_exit "$elsewhere" 5 || fail "the saver on the other display still runs 5 s after SIGTERM"

"${as_daemon_user[@]}" xscreensaver-command -exit >/dev/null 2>&1 || true
echo "ok: pixels lit on the two monitors: $alone alone, $with_dialog with the dialog, $with_other with a saver elsewhere"
