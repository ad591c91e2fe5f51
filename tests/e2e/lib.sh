# Shared set-up for the end-to-end tests: each test gets its own Xvfb on a free display, its own
# copy of the program in a temporary folder (so its settings file is its own) and its own
# runtime folder (so its instance lock is its own). Source it, then call e2e_start.
set -euo pipefail

# The helpers that both end-to-end libraries share, with the bounds of their waits.
source "$(dirname "${BASH_SOURCE[0]}")/../x11/lib.sh"

E2E_BIN=${E2E_BIN:?E2E_BIN must name the build/bin folder}
E2E_PIDS=()

e2e_cleanup() {
  local status=$? pid report
  x11_end_own "${E2E_PIDS[@]}"
  for pid in "${E2E_PIDS[@]}"; do wait "$pid" 2>/dev/null || true; done
  # A sanitizer's report fails the test whatever the test saw on screen.
  if [ -n "${E2E_DIR:-}" ] && [ -d "$E2E_DIR/sanitizer" ]; then
    for report in "$E2E_DIR"/sanitizer/*; do
      [ -e "$report" ] || continue
      echo "FAIL: sanitizer report $(basename "$report"):" >&2
      cat "$report" >&2
      status=1
    done
  fi
  # A test may have made folders unwritable; as another user than root it could not remove them.
  [ -n "${E2E_DIR:-}" ] && { chmod -R u+w "$E2E_DIR" 2>/dev/null; rm -rf "$E2E_DIR"; }
  exit "$status"
}
trap e2e_cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  # Whether the program under test still runs, and where it waits if so.
  if [ -n "${E2E_PID:-}" ] && [ -r "/proc/$E2E_PID/stat" ]; then
    echo "--- the program (pid $E2E_PID) still runs: state $(awk '{print $3}' "/proc/$E2E_PID/stat"), in $(cat "/proc/$E2E_PID/wchan" 2>/dev/null)" >&2
  fi
  # What the program said, if anything: why it ended, or what it was doing.
  if [ -s "${E2E_DIR:-/nonexistent}/vornel.out" ]; then
    echo "--- program output:" >&2
    tail -n 20 "$E2E_DIR/vornel.out" >&2
  fi
  exit 1
}

# e2e_start [WxH]: starts Xvfb and prepares $E2E_DIR with a copy of the programs.
e2e_start() {
  local size=${1:-1024x768}
  E2E_DIR=$(mktemp -d "${TMPDIR:-/tmp}/vornel-e2e.XXXXXX")
  mkdir -m 700 "$E2E_DIR/run"
  export XDG_RUNTIME_DIR="$E2E_DIR/run"
  if [ -n "${E2E_SANITIZED:-}" ]; then
    # Writable by every user: some tests run the program as another one.
    mkdir -m 1777 "$E2E_DIR/sanitizer"
    export ASAN_OPTIONS="detect_leaks=1:log_path=$E2E_DIR/sanitizer/asan"
    export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:log_path=$E2E_DIR/sanitizer/ubsan"
  fi
  cp "$E2E_BIN/vornel" "$E2E_DIR/vornel"
  x11_xvfb "$E2E_DIR/display" "$size"
  E2E_PIDS+=("$X11_XVFB_PID")
  x11_xvfb_wait "$E2E_DIR/display"
  export DISPLAY=$X11_XVFB_DISPLAY
}

# e2e_display2 WxH: a second display of this user, ended with the test's other processes, in
# $E2E_DISPLAY2.
e2e_display2() {
  x11_xvfb "$E2E_DIR/display2" "$1"
  E2E_PIDS+=("$X11_XVFB_PID")
  x11_xvfb_wait "$E2E_DIR/display2"
  E2E_DISPLAY2=$X11_XVFB_DISPLAY
}

# e2e_launch ARGS...: starts the copied saver in the background; its pid is in $E2E_PID.
e2e_launch() {
  "$E2E_DIR/vornel" "$@" >"$E2E_DIR/vornel.out" 2>&1 &
  E2E_PID=$!
  E2E_PIDS+=("$E2E_PID")
}

# e2e_launch_watched ARGS...: as e2e_launch, under a parent that writes how the saver ended to
# $E2E_DIR/ended ("signal N" or "status N") once it has; its pid is in $E2E_PID. A shell's
# wait gives 143 both for an exit with 143 and for a death by SIGTERM; a host sees the two
# apart. Perl, which every Debian has, as that parent; it is started in the background as the
# saver would be, so the saver inherits what this shell gives its background jobs.
e2e_launch_watched() {
  rm -f "$E2E_DIR/ended" "$E2E_DIR/child"
  perl -e '
    my ($ended, $child, @command) = @ARGV;
    my $pid = fork() // die "fork: $!";
    if ($pid == 0) { exec { $command[0] } @command; exit 127; }
    open(my $c, ">", "$child.new") or die; print $c "$pid\n"; close($c); rename("$child.new", $child);
    waitpid($pid, 0) == $pid or die "waitpid: $!";
    my $how = ($? & 127) ? "signal " . ($? & 127) : "status " . ($? >> 8);
    open(my $e, ">", "$ended.new") or die; print $e "$how\n"; close($e); rename("$ended.new", $ended);
  ' "$E2E_DIR/ended" "$E2E_DIR/child" "$E2E_DIR/vornel" "$@" >"$E2E_DIR/vornel.out" 2>&1 &
  E2E_PIDS+=("$!")
  local i
  for ((i = 0; i < 500; i++)); do
    [ -s "$E2E_DIR/child" ] && break
    sleep 0.01
  done
  [ -s "$E2E_DIR/child" ] || fail "the watching parent never started the saver"
  E2E_PID=$(cat "$E2E_DIR/child")
  E2E_PIDS+=("$E2E_PID")
}

# e2e_wait_ended SECONDS: waits for a saver of e2e_launch_watched to end; how it ended is in
# $E2E_ENDED. Returns 1 if it still runs after SECONDS (which may have decimals): what the test
# promises, not stretched.
e2e_wait_ended() {
  E2E_ENDED=
  x11_poll exit "$1" 0.01 e2e_ended
}

# e2e_ended: true once the saver of e2e_launch_watched has ended, how in $E2E_ENDED.
e2e_ended() { [ -s "$E2E_DIR/ended" ] && E2E_ENDED=$(cat "$E2E_DIR/ended"); }

# e2e_pixel FILE X Y: the pixel's colour as "R G B" (0..255).
e2e_pixel() {
  convert "$1" -crop "1x1+$2+$3" -depth 8 txt:- | tail -n1 | sed -E 's/.*\(([0-9]+),([0-9]+),([0-9]+).*/\1 \2 \3/'
}

# e2e_click_in WID DX DY: moves the pointer to a point of the window's client area and clicks.
e2e_click_in() {
  local X Y WIDTH HEIGHT SCREEN WINDOW
  eval "$(xdotool getwindowgeometry --shell "$1")"
  xdotool mousemove $((X + $2)) $((Y + $3)) click 1
}

# e2e_replace_text WID DX DY TEXT: clicks into a text box, deletes what it holds, types TEXT.
e2e_replace_text() {
  e2e_click_in "$1" "$2" "$3"
  xdotool key End
  local i
  for i in $(seq 1 8); do xdotool key BackSpace; done
  [ -z "$4" ] || xdotool type --delay 40 "$4"
}

# e2e_grey_at X Y: the screen's grey level (0..255, the red channel) at a point, from a
# one-pixel grab.
e2e_grey_at() {
  import -display "$DISPLAY" -window root -crop "1x1+$1+$2" -depth 8 txt:- 2>/dev/null |
    tail -n1 | sed -E 's/.*\(([0-9]+),([0-9]+),([0-9]+).*/\1/'
}

# How long the end of a run may take to brighten the screen to white: 500 frames of at least
# 10 ms each, 6 s on an idle machine, 15.5 s at worst seen (sanitized, every processor busy).
E2E_BRIGHTEN_SECONDS=90

# e2e_wait_grey CONDITION SECONDS: polls the top left pixel until the awk condition on g
# holds, and prints g.
e2e_wait_grey() { x11_wait_for grey "$2" e2e_grey_is "$1"; }
e2e_grey_is() {
  local g
  g=$(e2e_grey_at 2 2)
  [ -n "$g" ] && awk -v g="$g" "BEGIN { exit !($1) }" && echo "$g"
}

# host_window X Y W H: the host's window (see x11_host_window), ended with the test's other
# processes. Call it directly, not in $(...).
host_window() {
  x11_host_window "$@"
  E2E_PIDS+=("$HOST_PID")
}

# xscreensaver_config FILE COMMAND: an XScreenSaver settings file whose only hack is COMMAND,
# selected in "one" mode, without lock, fades or splash, and with a timeout long enough that
# only the test's own -activate starts it.
xscreensaver_config() {
  cat >"$1" <<EOF_CONFIG
mode: one
selected: 0
lock: False
fade: False
unfade: False
splash: False
timeout: 0:30:00
programs: $2
EOF_CONFIG
}
