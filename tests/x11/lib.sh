# Helpers that both end-to-end libraries (the Linux program's and the Windows one's under Wine)
# share: waits for what a test needs to see, screenshots, settings files, and the small X clients
# of this folder. Sourced by those libraries, which define fail and E2E_DIR.
#
# Every wait polls for the event itself (a window mapped, a picture drawn or changed, a process
# gone) against a wall-clock deadline, so that a loaded machine makes a test slower, never wrong.
# The bounds cost nothing when the event comes; they are several times the slowest wait seen in
# runs of every end-to-end test with all processors kept busy by stress-ng (scripts/test-load,
# which X11_WAIT_LOG below serves), in the normal and the sanitized build and under Wine:
# X11_WINDOW_SECONDS: a window to appear (slowest seen 1.3 s, 2.4 s with the tests and the load
# confined to two processors; 2.9 s under Wine, which sets 60).
# X11_DRAW_SECONDS: a program to put its picture on the screen once it runs, or to change it
# (slowest seen 5.0 s, XScreenSaver starting the saver and its first frame; on two processors
# 13.3 s, XScreenSaver starting two sanitized copies, and 16.7 s for the frame-rate box's first
# figures, a second after 600 particles' first frame).

X11_CLIENTS=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
X11_WINDOW_SECONDS=${X11_WINDOW_SECONDS:-30}
X11_DRAW_SECONDS=${X11_DRAW_SECONDS:-60}
X11_LIT=

# x11_clock: the wall clock in microseconds, read without starting a process.
x11_clock() { X11_CLOCK=${EPOCHREALTIME//[!0-9]/}; }

# x11_since START: seconds (three decimals) from START, a reading of x11_clock, to now.
x11_since() {
  local now=${EPOCHREALTIME//[!0-9]/}
  printf '%d.%03d' $(((now - $1) / 1000000)) $((((now - $1) % 1000000) / 1000))
}

# x11_note WHAT START [timeout]: with X11_WAIT_LOG naming a file, appends how long a wait of this
# kind took (or that it ran out), with the test's name: the figures the bounds above come from.
x11_note() {
  [ -n "${X11_WAIT_LOG:-}" ] || return 0
  printf '%s %s %s %s\n' "$1" "$(x11_since "$2")" "${3:-ok}" "$(basename "$0" .sh)" >>"$X11_WAIT_LOG"
}

# x11_poll WHAT SECONDS STEP COMMAND...: runs COMMAND every STEP seconds until it succeeds; status
# 1 if it has not within SECONDS (which may have decimals) of wall-clock time. A try that starts
# before the deadline always runs, so a command slowed down by the load is not cut short. WHAT
# names the kind of wait in the log. COMMAND runs in this shell, so it may set variables.
x11_poll() {
  local what=$1 limit step=$3 start now
  if [[ $2 =~ ^[0-9]+$ ]]; then limit=$(($2 * 1000000)); else limit=$(awk -v s="$2" 'BEGIN { printf "%d", s * 1000000 }'); fi
  shift 3
  start=${EPOCHREALTIME//[!0-9]/}
  for (( ; ; )); do
    now=${EPOCHREALTIME//[!0-9]/}
    if "$@"; then
      x11_note "$what" "$start"
      return 0
    fi
    (( now - start < limit )) || break
    sleep "$step"
  done
  x11_note "$what" "$start" timeout
  return 1
}

# x11_wait_for WHAT SECONDS COMMAND...: x11_poll every 50 ms.
x11_wait_for() { x11_poll "$1" "$2" 0.05 "${@:3}"; }

# x11_xvfb FILE WxH: starts an Xvfb of that size on a display it picks itself, which it writes
# to FILE (its complaints go to FILE.log); its pid is in $X11_XVFB_PID, for the caller's clean-up
# to end. Then x11_xvfb_wait FILE waits until the display answers and puts it (":N") in
# $X11_XVFB_DISPLAY. Call both directly, not in $(...).
# -noreset: by default the server resets when its last client leaves, and refuses connections
# while it does, for longer on a loaded machine; a program started just after the previous one
# ended (or after the set-up's own clients) could then not open the display, and what a test set
# on the server (RandR monitors) would be gone. A desktop always has a client connected; so has
# this display, in effect.
x11_xvfb() {
  local fd
  exec {fd}>"$1"
  Xvfb -displayfd "$fd" -screen 0 "${2}x24" -nolisten tcp -noreset >"$1.log" 2>&1 &
  X11_XVFB_PID=$!
  exec {fd}>&-
}
x11_xvfb_wait() {
  x11_wait_for xvfb "$X11_WINDOW_SECONDS" test -s "$1" || fail "Xvfb did not start: $(cat "$1.log")"
  X11_XVFB_DISPLAY=":$(head -n1 "$1")"
  x11_wait_for xvfb "$X11_WINDOW_SECONDS" x11_answers "$X11_XVFB_DISPLAY" ||
    fail "display $X11_XVFB_DISPLAY does not answer"
}
# x11_answers DISPLAY: the X server of that display accepts a client.
x11_answers() { DISPLAY=$1 xdpyinfo >/dev/null 2>&1; }

# x11_visible_window TITLE_REGEX: prints the id of the first visible window so named, if any.
x11_visible_window() {
  local wid
  wid=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n1 || true)
  [ -n "$wid" ] && echo "$wid"
}

# x11_wait_window TITLE_REGEX [SECONDS]: prints the id of the first visible window so named.
x11_wait_window() {
  x11_wait_for window "${2:-$X11_WINDOW_SECONDS}" x11_visible_window "$1"
}

# x11_wait_exit PID SECONDS: waits for the process to end and puts its exit status in $E2E_RC;
# fails if it still runs after SECONDS (which may have decimals). Call it directly, not as
# $(x11_wait_exit ...): only this shell, the process's parent, can collect the status, and a
# command substitution runs in a subshell, whose wait gets nothing for a process that ends while
# it runs. SECONDS is what the test promises, not a wait for an event: it is not stretched.
x11_wait_exit() {
  E2E_RC=
  x11_poll exit "$2" 0.01 x11_exited "$1"
}

# x11_exited PID: true once PID has ended, its status then collected into $E2E_RC.
x11_exited() {
  ! kill -0 "$1" 2>/dev/null || return 1
  E2E_RC=0
  wait "$1" || E2E_RC=$?
}

# x11_end_own PID...: sends SIGTERM to those of the processes that still run and descend from
# this shell, for a clean-up. A process that ended long ago may have left its number to another
# by now (on a busy machine the numbers go round within a minute), which a plain kill would end:
# another test's display or saver, or anyone's compiler.
x11_end_own() {
  local pid p depth key value
  for pid in "$@"; do
    p=$pid
    # Up the chain of parents (a few steps: strace's child, say) to this shell.
    for ((depth = 0; depth < 8; depth++)); do
      value=
      # (A process that has just ended takes its file with it.)
      while read -r key value; do [ "$key" = PPid: ] && break; value=; done 2>/dev/null <"/proc/$p/status" || true
      [ -n "$value" ] && [ "$value" != 0 ] || break
      if [ "$value" = "$$" ]; then
        kill "$pid" 2>/dev/null || true
        break
      fi
      p=$value
    done
  done
}

# x11_gone PID: the process (not necessarily a child of this shell) has ended.
x11_gone() { ! kill -0 "$1" 2>/dev/null; }

# x11_count_windows TITLE_REGEX: how many visible windows are so named.
x11_count_windows() {
  { xdotool search --onlyvisible --name "$1" 2>/dev/null || true; } | wc -l
}

# x11_shot FILE: a 24-bit screenshot of the whole screen.
x11_shot() { import -display "$DISPLAY" -window root "PNG24:$1"; }

# x11_wait_shot WHAT SECONDS FILE COMMAND...: takes screenshots into FILE until COMMAND (which
# reads FILE) succeeds: a wait for what a person would see on the screen.
x11_wait_shot() {
  local what=$1 secs=$2
  shift 2
  x11_wait_for "$what" "$secs" x11_shot_and "$@"
}
x11_shot_and() { x11_shot "$1" && "${@:2}"; }

# x11_differs BEFORE AFTER: the two screenshots differ in at least one pixel.
x11_differs() {
  local n
  n=$(compare -metric AE "$1" "$2" null: 2>&1 || true)
  [ -n "$n" ] && [ "${n%% *}" != 0 ]
}

# x11_wait_change SECONDS BEFORE AFTER: takes screenshots into AFTER until the screen differs
# from BEFORE (the program drew a new frame).
x11_wait_change() { x11_wait_shot change "$1" "$3" x11_differs "$2" "$3"; }

# x11_lit_between FILE LOW HIGH: the share of lit pixels (x11_fraction_not_black) lies strictly
# between LOW and HIGH; the share is in $X11_LIT.
x11_lit_between() {
  X11_LIT=$(x11_fraction_not_black "$1")
  awk -v f="$X11_LIT" -v lo="$2" -v hi="$3" 'BEGIN { exit !(f > lo && f < hi) }'
}

# A pixel is lit when its brightest channel exceeds 16/255 of the value the screen holds. The
# program draws no component of a dot darker than 32, so every particle on the screen lights at
# least one pixel, however small and dimmed. (Not after ImageMagick's "-colorspace RGB": that is
# linear light, in which the threshold stands for 71/255 of the screen's values, and a lone
# small particle would count as nothing drawn.)
# x11_fraction_not_black FILE [GEOMETRY]: the share of the shot's pixels (or of the part that
# GEOMETRY, WxH+X+Y, crops) that are lit.
x11_fraction_not_black() { x11_lit_measure "$1" "${2:-}" '%[fx:mean]'; }
# x11_lit_pixels FILE [GEOMETRY]: how many of them are lit.
x11_lit_pixels() { x11_lit_measure "$1" "${2:-}" '%[fx:round(mean*w*h)]'; }
x11_lit_measure() {
  local crop=()
  [ -z "$2" ] || crop=(-crop "$2" +repage)
  convert "$1" "${crop[@]}" -separate -evaluate-sequence max -threshold 6.3% -format "$3" info:
}

# x11_settings FILE v0 ... v10: writes the eleven 16-bit little-endian fields.
x11_settings() {
  local file=$1 v; shift
  : >"$file"
  for v in "$@"; do
    printf "$(printf '\\x%02x\\x%02x' $((v & 255)) $(((v >> 8) & 255)))" >>"$file"
  done
}

# x11_hex FILE: the file's bytes as lower-case hex pairs separated by single blanks.
x11_hex() { od -An -tx1 -v "$1" | tr -s ' \n' '  ' | sed -E 's/^ +//; s/ +$//'; }

# x11_tool NAME LIBS...: builds, on first use, a tiny X client from the C++ source on stdin into
# $E2E_DIR/NAME (the display has no window manager, and xdotool lacks a few requests).
x11_tool() {
  local name=$1
  shift
  if [ ! -x "$E2E_DIR/$name" ]; then
    "${CXX:-c++}" -x c++ -o "$E2E_DIR/$name" - "$@" || fail "cannot build the helper $name"
  else
    cat >/dev/null
  fi
}

# x11_wm_close WID: asks the window to close as a window manager's close box does: a
# WM_DELETE_WINDOW message (which Wine turns into the close command).
x11_wm_close() {
  x11_tool wm_close -lX11 <"$X11_CLIENTS/wm_close.cpp"
  "$E2E_DIR/wm_close" "$1"
}

# x11_host_window X Y W H: maps a plain blue window, as a host's would be, which lives until
# killed. Its id is in $HOST_WID, its pid in $HOST_PID: the caller ends it with its other
# processes. Call it directly, not in $(...).
x11_host_window() {
  x11_tool host_window -lX11 <"$X11_CLIENTS/host_window.cpp"
  # Each window its own answer file: a test may map several.
  local out
  out=$(mktemp "$E2E_DIR/host_window.XXXXXX")
  "$E2E_DIR/host_window" "$@" >"$out" 2>/dev/null &
  HOST_PID=$!
  if x11_wait_for window "$X11_WINDOW_SECONDS" test -s "$out"; then
    HOST_WID=$(head -n1 "$out")
    return 0
  fi
  kill "$HOST_PID" 2>/dev/null || true
  fail "the host's window did not appear"
}

# x11_pointer_pixels: how many pixels of the pointer now shown on the screen are not fully
# transparent (0: the pointer is invisible).
x11_pointer_pixels() {
  x11_tool pointer_pixels -lX11 -lXfixes <"$X11_CLIENTS/pointer_pixels.cpp"
  "$E2E_DIR/pointer_pixels"
}
