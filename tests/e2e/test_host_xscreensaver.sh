#!/usr/bin/env bash
# Under the real XScreenSaver daemon, running the copy that "cmake --install" puts in a folder
# its user cannot write (or the package's, when VORNEL_INSTALLED_PREFIX names the prefix its
# files are in, e.g. /usr), with the command that the installed vornel.xml gives (its program
# named by its full path, whatever copy the daemon's own hacks' folder holds): activating the
# screen saver starts that copy in the daemon's window and shows the particles of the panel's defaults
# (not the one particle of the user's settings file), deactivating it ends the process.
source "$E2E_LIB"
command -v xscreensaver >/dev/null || fail "xscreensaver is not installed (scripts/bootstrap installs it)"
e2e_start 800x600

# The daemon launches no screen saver as root, so as root it runs as "nobody".
as_user=()
if [ "$(id -u)" = 0 ]; then
  as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
fi
user_id=$("${as_user[@]}" id -u)

chmod 755 "$E2E_DIR"
install=$E2E_DIR/xs
prefix=${VORNEL_INSTALLED_PREFIX:-$install/usr}
if [ -z "${VORNEL_INSTALLED_PREFIX:-}" ]; then
  cmake --install "$E2E_BIN/.." --prefix "$prefix" >"$E2E_DIR/install.log" 2>&1 ||
    fail "cmake --install failed: $(cat "$E2E_DIR/install.log")"
fi
hacks=$prefix/libexec/xscreensaver
xml=$prefix/share/xscreensaver/config/vornel.xml
[ -x "$hacks/vornel" ] || fail "no program in libexec/xscreensaver"
[ -f "$xml" ] || fail "no vornel.xml in share/xscreensaver/config"
# The command as XScreenSaver's settings program builds it: the hack's name and its arguments.
name=$(sed -n 's/.*<screensaver name="\([^"]*\)".*/\1/p' "$xml")
args=$(sed -n 's/.*<command arg="\([^"]*\)".*/\1/p' "$xml")
command="$name $args"
[ "$command" = "vornel --root" ] || fail "vornel.xml gives the command '$command'"
# The daemon puts its own hacks' folder first in the hacks' PATH, so the bare name runs whatever
# copy is installed there: only the package's own copy in that folder is started by name, any
# other by its full path, which the daemon runs as it is.
daemon_hacks=/usr/libexec/xscreensaver
if [ "$hacks" != "$daemon_hacks" ]; then
  command="$hacks/$command"
fi
mkdir -p "$install/home/.config/vornel" "$install/run"
chmod -R a+rX "$install"
chmod 700 "$install/run"
# As root the daemon's user cannot write the installed folder anyway; run as a normal user, the
# folder is that user's own until its write permission is taken away.
[ -n "${VORNEL_INSTALLED_PREFIX:-}" ] || chmod a-w "$hacks"
# One particle in the user's own settings file: under XScreenSaver, what its panel shows runs, and
# the panel shows the defaults for every control left alone.
x11_settings "$install/home/.config/vornel/Vornel.ini" 0 0 -1 0 0 0 0 0 0 1 0
xscreensaver_config "$install/home/.xscreensaver" "$command"
[ "$user_id" = "$(id -u)" ] || chown -R nobody:nogroup "$install/home" "$install/run"

# as_daemon_user COMMAND...: runs COMMAND as the daemon's user, with its home and lock folder.
# started_as_daemon_user COMMAND... &: the same in the background, where the process whose id is
# $! becomes COMMAND itself, so that the clean-up ends the daemon even when a check fails.
as_daemon_user() { (started_as_daemon_user "$@"); }
started_as_daemon_user() {
  exec "${as_user[@]}" env -u XDG_CONFIG_HOME HOME="$install/home" XDG_RUNTIME_DIR="$install/run" DISPLAY="$DISPLAY" "$@"
}

# The daemon itself is the process in $! (see started_as_daemon_user), so that the clean-up ends it.
started_as_daemon_user xscreensaver -no-splash -verbose >"$E2E_DIR/xscreensaver.log" 2>&1 &
daemon_pid=$!
E2E_PIDS+=("$daemon_pid")
answers() { as_daemon_user xscreensaver-command -time >/dev/null 2>&1; }
x11_wait_for daemon "$X11_WINDOW_SECONDS" answers ||
  fail "the daemon does not answer: $(tail -n5 "$E2E_DIR/xscreensaver.log")"

# The saver that this test's daemon started, whichever copy of the program it is: the same user
# may run other tests' savers and daemons meanwhile, whose copies the ancestry leaves out, so that
# a wrong copy started by this daemon is found and named, not waited for in vain.
saver_pid() {
  local p a
  for p in $(pgrep -u "$user_id" -x vornel || true); do
    a=$p
    while [ -n "$a" ] && [ "$a" -gt 1 ]; do
      [ "$a" = "$daemon_pid" ] && { echo "$p"; return 0; }
      a=$(ps -o ppid= -p "$a" 2>/dev/null | tr -d ' ')
    done
  done
  return 0
}
[ -z "$(saver_pid)" ] || fail "the saver runs before the screen saver was activated"

as_daemon_user xscreensaver-command -activate >/dev/null
started() { pid=$(saver_pid); [ -n "$pid" ]; }
x11_wait_for daemon "$X11_WINDOW_SECONDS" started ||
  fail "the daemon did not start the saver: $(tail -n5 "$E2E_DIR/xscreensaver.log")
--- the processes of user $user_id:
$(ps -u "$user_id" -o pid,ppid,stat,etime,wchan:20,args 2>&1)"
exe=$(readlink "/proc/$pid/exe" 2>/dev/null) || true
[ "$exe" = "$hacks/vornel" ] ||
  fail "the daemon started ${exe:-a process that ended}, not $hacks/vornel, for '$command'"
tr '\0' '\n' <"/proc/$pid/environ" | grep -q '^XSCREENSAVER_WINDOW=0x' ||
  fail "the daemon gave the saver no window"
# A single particle (what the settings file holds) would light a few pixels; the defaults'
# hundreds of particles light a few hundred at least.
particles() {
  shown=$(x11_fraction_not_black "$1")
  lit=$(x11_lit_pixels "$1")
  awk -v n="$lit" -v f="$shown" 'BEGIN { exit !(n >= 100 && f < 0.1) }' || x11_gone "$pid"
}
x11_wait_shot draw "$X11_DRAW_SECONDS" "$E2E_DIR/active.png" particles "$E2E_DIR/active.png" ||
  fail "no particles on the blanked screen: ${lit:-no} pixels lit"
kill -0 "$pid" 2>/dev/null || fail "the saver ended: $(tail -n5 "$E2E_DIR/xscreensaver.log")"
[ ! -e "$hacks/Vornel.ini" ] || fail "a settings file appeared beside the installed saver"

as_daemon_user xscreensaver-command -deactivate >/dev/null
# The daemon, slowed down like everything else on a loaded machine, ends it with SIGTERM.
x11_wait_for exit "$X11_DRAW_SECONDS" x11_gone "$pid" ||
  fail "the saver still runs $X11_DRAW_SECONDS s after the screen saver was deactivated"

# The daemon's own verdict on the end. On deactivation it ends its graphics process before that
# reaps the saver, so the next hack is asked for instead: the graphics process then ends the
# saver with SIGTERM, reaps it and logs how it ended. An exit with 143 would read "exited
# abnormally with status -113".
as_daemon_user xscreensaver-command -activate >/dev/null
x11_wait_for daemon "$X11_WINDOW_SECONDS" started || fail "the daemon did not start the saver again"
as_daemon_user xscreensaver-command -next >/dev/null
reaped() { grep -qE "child pid $pid .*exited" "$E2E_DIR/xscreensaver.log"; }
x11_wait_for exit "$X11_DRAW_SECONDS" reaped ||
  fail "the daemon logged no end of the saver (pid $pid): $(grep -E 'forked|killing|exited' "$E2E_DIR/xscreensaver.log" | tail -n 5)"
grep -qE "child pid $pid .*exited normally with SIGTERM" "$E2E_DIR/xscreensaver.log" ||
  fail "the daemon logged: $(grep -E "child pid $pid .*exited" "$E2E_DIR/xscreensaver.log")"
as_daemon_user xscreensaver-command -exit >/dev/null 2>&1 || true
# A process left behind as the daemon exits holds the test's output open until ctest's time runs
# out (once in a fresh Debian 13 the test printed its verdict and then waited 300 s): a saver
# that -next started as the daemon went would. This test's savers are told by their run folder;
# they are ended, as what the daemon does on its way out is not the saver's to answer for.
ours_left() {
  local p
  for p in $(pgrep -u "$user_id" -x vornel || true); do
    tr '\0' '\n' <"/proc/$p/environ" 2>/dev/null | grep -qxF "XDG_RUNTIME_DIR=$install/run" && echo "$p"
  done
  return 0
}
none_left() { [ -z "$(ours_left)" ]; }
if ! x11_wait_for exit 2 none_left; then
  for p in $(ours_left); do kill "$p" 2>/dev/null || true; done
  x11_wait_for exit "$X11_DRAW_SECONDS" none_left || fail "a saver of this test's daemon still runs: $(ours_left)"
fi
echo "ok: $lit pixels lit under XScreenSaver; the saver ended on deactivation, and by SIGTERM as the daemon logs it"
