#!/usr/bin/env bash
# What the program says when it cannot go on, checked by its text: a display that cannot be
# opened (DISPLAY unset, or naming no server), a per-user settings folder that cannot be made
# (which folder, and the system's reason), and a second copy started at a terminal while another
# runs (which one holds the place); the same second copy started by a host says nothing.
source "$E2E_LIB"
e2e_start 640x480
unset XDG_CONFIG_HOME

# said STATUS LINES ARG...: the copied program, without a display, ends with STATUS and writes
# exactly LINES (one per argument of the array named by LINES) to standard error.
said() {
  local status=$1 lines=$2 rc=0; shift 2
  local -n want=$lines
  env -u DISPLAY "${run_env[@]}" "$@" >"$E2E_DIR/out" 2>"$E2E_DIR/err" || rc=$?
  [ "$rc" = "$status" ] || fail "$*: exit status $rc, expected $status ($(cat "$E2E_DIR/err"))"
  local expected
  expected=$(printf '%s\n' "${want[@]}")
  [ "$(cat "$E2E_DIR/err")" = "$expected" ] || fail "$*: said '$(cat "$E2E_DIR/err")', expected '$expected'"
}

# No display: named as tried, in every mode, with status 1.
run_env=()
unset_display=("vornel: cannot open display: DISPLAY is not set")
for args in "" "/s" "-c" "-root" "-particles 20"; do
  # shellcheck disable=SC2086
  said 1 unset_display "$E2E_DIR/vornel" $args
done
# A display number that no server has here.
for ((n = 4321; n < 4400; n++)); do [ -e "/tmp/.X11-unix/X$n" ] || break; done
nowhere=("vornel: cannot open display \":$n\"")
run_env=(DISPLAY=":$n")
said 1 nowhere "$E2E_DIR/vornel" /s
run_env=(DISPLAY=)
empty=("vornel: cannot open display: DISPLAY is empty")
said 1 empty "$E2E_DIR/vornel" -c

# An installed copy whose user folder cannot be made, with no system-wide file along
# XDG_CONFIG_DIRS: the folder that failed and why, not the file's "No such file or directory".
# (The box that would show it has no display here, so its text goes to standard error first.)
mkdir "$E2E_DIR/inst"
cp "$E2E_DIR/vornel" "$E2E_DIR/inst/vornel"
: >"$E2E_DIR/inst/vornel.installed"
: >"$E2E_DIR/homefile"
run_env=(HOME="$E2E_DIR/homefile" XDG_CONFIG_DIRS="$E2E_DIR/nowhere")
file_in_the_way=("vornel: $E2E_DIR/homefile/.config/vornel/Vornel.ini: cannot make the folder $E2E_DIR/homefile: File exists"
                 "vornel: cannot open display: DISPLAY is not set")
said 1 file_in_the_way "$E2E_DIR/inst/vornel" /s
if [ "$(id -u)" != 0 ]; then
  mkdir -m 555 "$E2E_DIR/readonly"
  run_env=(HOME="$E2E_DIR/readonly" XDG_CONFIG_DIRS="$E2E_DIR/nowhere")
  read_only=("vornel: $E2E_DIR/readonly/.config/vornel/Vornel.ini: cannot make the folder $E2E_DIR/readonly/.config: Permission denied"
             "vornel: cannot open display: DISPLAY is not set")
  said 1 read_only "$E2E_DIR/inst/vornel" -c
else
  echo "note: as root every folder can be written; the read-only home is not tried"
fi

# said_at_terminal ARGS WHO: runs a copy with ARGS at a terminal (script gives it one), bounded
# in time; it must end with status 0, and what it said is put in $said_there.
said_at_terminal() {
  local rc=0
  timeout -k 1 10 script -qec "$E2E_DIR/vornel $1" /dev/null >"$E2E_DIR/tty" </dev/null || rc=$?
  [ "$rc" = 0 ] || fail "$2 at a terminal ended with status $rc"
  said_there=$(tr -d '\r' <"$E2E_DIR/tty")
}

# A second copy while a saver runs: status 0 and silence for a host (standard error is a file
# here), one line at a terminal (script gives it one) naming the running copy's pid.
e2e_launch /s
first=$E2E_PID
x11_wait_window '^Vornel$' >/dev/null || fail "no saver window"
for args in "/s" "-c" "/p 42"; do
  rc=0
  # shellcheck disable=SC2086
  "$E2E_DIR/vornel" $args >"$E2E_DIR/out" 2>"$E2E_DIR/err" || rc=$?
  [ "$rc" = 0 ] && [ ! -s "$E2E_DIR/err" ] && [ ! -s "$E2E_DIR/out" ] ||
    fail "a second copy ($args) without a terminal: status $rc, said '$(cat "$E2E_DIR/err" "$E2E_DIR/out")'"
  said_at_terminal "$args" "a second copy ($args)"
  [ "$said_there" = "vornel: another copy of Vornel runs (pid $first); this one ends" ] ||
    fail "a second copy ($args) at a terminal said '$said_there'"
done
kill -0 "$first" 2>/dev/null || fail "the first saver ended"
kill -TERM "$first"
x11_wait_exit "$first" 2 || fail "the first saver still runs 2 s after SIGTERM"

# A copy in a host's window (here the root window, as XScreenSaver's preview is a window of its
# settings program) keeps a copy in a window of its own out too; no pid can be told for it. It
# holds its lock once it draws: two hundred particles that wrap, dots on black.
x11_settings "$E2E_DIR/Vornel.ini" 199 0 -1 0 0 0 0 0 0 1 0
e2e_launch -root
host=$E2E_PID
drawn() { x11_lit_between "$1" 0 0.1 || x11_gone "$host"; }
x11_wait_shot draw "$X11_DRAW_SECONDS" "$E2E_DIR/root.png" drawn "$E2E_DIR/root.png" ||
  fail "the host's copy draws nothing"
kill -0 "$host" 2>/dev/null || fail "the host's copy ended"
said_at_terminal /s "a copy beside a host's copy"
[ "$said_there" = "vornel: a copy of Vornel runs in a host's window (XScreenSaver's screen or its settings' preview); this one ends" ] ||
  fail "a copy at a terminal beside a host's copy said '$said_there'"
kill -0 "$host" 2>/dev/null || fail "the host's copy ended"
echo "ok: no display, an unmakeable settings folder and a second copy at a terminal are told"
