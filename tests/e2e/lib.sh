# Shared set-up for the end-to-end tests: each test gets its own Xvfb on a free display, its own
# copy of the program in a temporary folder (so its settings file is its own) and its own
# runtime folder (so its instance lock is its own). Source it, then call e2e_start.
set -euo pipefail

# The small X clients that both end-to-end libraries build on first use.
E2E_X11=$(cd "$(dirname "${BASH_SOURCE[0]}")/../x11" && pwd)

E2E_BIN=${E2E_BIN:?E2E_BIN must name the build/bin folder}
E2E_PIDS=()

e2e_cleanup() {
  local status=$? pid report
  for pid in "${E2E_PIDS[@]}"; do kill "$pid" 2>/dev/null || true; done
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

fail() { echo "FAIL: $*" >&2; exit 1; }

# e2e_start [WxH]: starts Xvfb and prepares $E2E_DIR with a copy of the programs.
e2e_start() {
  local size=${1:-1024x768}
  E2E_DIR=$(mktemp -d /tmp/vornel-e2e.XXXXXX)
  mkdir -m 700 "$E2E_DIR/run"
  export XDG_RUNTIME_DIR="$E2E_DIR/run"
  if [ -n "${E2E_SANITIZED:-}" ]; then
    # Writable by every user: some tests run the program as another one.
    mkdir -m 1777 "$E2E_DIR/sanitizer"
    export ASAN_OPTIONS="detect_leaks=1:log_path=$E2E_DIR/sanitizer/asan"
    export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:log_path=$E2E_DIR/sanitizer/ubsan"
  fi
  cp "$E2E_BIN/vornel" "$E2E_DIR/vornel"
  # Xvfb picks a free display itself and writes its number to the descriptor we give it.
  exec {fd}>"$E2E_DIR/display"
  Xvfb -displayfd "$fd" -screen 0 "${size}x24" -nolisten tcp >"$E2E_DIR/xvfb.log" 2>&1 &
  E2E_PIDS+=($!)
  exec {fd}>&-
  local i
  for i in $(seq 1 100); do
    [ -s "$E2E_DIR/display" ] && break
    sleep 0.05
  done
  [ -s "$E2E_DIR/display" ] || fail "Xvfb did not start: $(cat "$E2E_DIR/xvfb.log")"
  export DISPLAY=":$(head -n1 "$E2E_DIR/display")"
  for i in $(seq 1 100); do
    xdpyinfo >/dev/null 2>&1 && return 0
    sleep 0.05
  done
  fail "display $DISPLAY does not answer"
}

# e2e_launch ARGS...: starts the copied saver in the background; its pid is in $E2E_PID.
e2e_launch() {
  "$E2E_DIR/vornel" "$@" >"$E2E_DIR/vornel.out" 2>&1 &
  E2E_PID=$!
  E2E_PIDS+=("$E2E_PID")
}

# e2e_wait_window TITLE_REGEX [SECONDS]: prints the id of the first visible window so named.
# The default is generous: it costs nothing when the window comes, and a sanitized program on a
# loaded machine may take seconds to show one.
e2e_wait_window() {
  local name=$1 secs=${2:-30} i wid
  for i in $(seq 1 $((secs * 20))); do
    wid=$(xdotool search --onlyvisible --name "$name" 2>/dev/null | head -n1 || true)
    [ -n "$wid" ] && { echo "$wid"; return 0; }
    sleep 0.05
  done
  return 1
}

# e2e_wait_exit PID SECONDS: waits for the process to end and puts its exit status in $E2E_RC;
# fails if it still runs after SECONDS. Call it directly, not as $(e2e_wait_exit ...): only this
# shell, the process's parent, can collect the status, and a command substitution runs in a
# subshell, whose wait gets nothing for a process that ends while it runs.
e2e_wait_exit() {
  local pid=$1 secs=$2 i
  E2E_RC=
  for i in $(seq 1 $((secs * 100))); do
    if ! kill -0 "$pid" 2>/dev/null; then
      E2E_RC=0
      wait "$pid" || E2E_RC=$?
      return 0
    fi
    sleep 0.01
  done
  return 1
}

# e2e_shot FILE: a 24-bit screenshot of the whole screen.
e2e_shot() { import -display "$DISPLAY" -window root "PNG24:$1"; }

# e2e_pixel FILE X Y: the pixel's colour as "R G B" (0..255).
e2e_pixel() {
  convert "$1" -crop "1x1+$2+$3" -depth 8 txt:- | tail -n1 | sed -E 's/.*\(([0-9]+),([0-9]+),([0-9]+).*/\1 \2 \3/'
}

# e2e_fraction_not_black FILE: share of pixels whose brightest channel exceeds 16/255.
e2e_fraction_not_black() {
  convert "$1" -colorspace RGB -separate -evaluate-sequence max -threshold 6.3% -format '%[fx:mean]' info:
}

# e2e_settings FILE v0 ... v10: writes the eleven 16-bit little-endian fields.
e2e_settings() {
  local file=$1 v; shift
  : >"$file"
  for v in "$@"; do
    printf "$(printf '\\x%02x\\x%02x' $((v & 255)) $(((v >> 8) & 255)))" >>"$file"
  done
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

# e2e_count_windows TITLE_REGEX: how many visible windows are so named.
e2e_count_windows() {
  { xdotool search --onlyvisible --name "$1" 2>/dev/null || true; } | wc -l
}

# e2e_hex FILE: the file's bytes as lower-case hex pairs separated by single blanks.
e2e_hex() { od -An -tx1 -v "$1" | tr -s ' \n' '  ' | sed -E 's/^ +//; s/ +$//'; }

# e2e_tool NAME LIBS...: builds, on first use, a tiny X client from the C++ source on stdin into
# $E2E_DIR/NAME (the display has no window manager, and xdotool lacks a few requests).
e2e_tool() {
  local name=$1
  shift
  if [ ! -x "$E2E_DIR/$name" ]; then
    "${CXX:-c++}" -x c++ -o "$E2E_DIR/$name" - "$@" || fail "cannot build the helper $name"
  else
    cat >/dev/null
  fi
}

# e2e_wm_close WID: asks the window to close as a window manager's close box does: a
# WM_DELETE_WINDOW message.
e2e_wm_close() {
  e2e_tool wm_close -lX11 <"$E2E_X11/wm_close.cpp"
  "$E2E_DIR/wm_close" "$1"
}

# e2e_pointer_pixels: how many pixels of the pointer now shown on the screen are not fully
# transparent (0: the pointer is invisible).
e2e_pointer_pixels() {
  e2e_tool pointer_pixels -lX11 -lXfixes <"$E2E_X11/pointer_pixels.cpp"
  "$E2E_DIR/pointer_pixels"
}

# e2e_grey_at X Y: the screen's grey level (0..255, the red channel) at a point, from a
# one-pixel grab.
e2e_grey_at() {
  import -display "$DISPLAY" -window root -crop "1x1+$1+$2" -depth 8 txt:- 2>/dev/null |
    tail -n1 | sed -E 's/.*\(([0-9]+),([0-9]+),([0-9]+).*/\1/'
}

# e2e_wait_grey CONDITION SECONDS: polls the top left pixel until the awk condition on g
# holds, and prints g.
e2e_wait_grey() {
  local cond=$1 secs=$2 g i
  for i in $(seq 1 $((secs * 20))); do
    g=$(e2e_grey_at 2 2)
    [ -n "$g" ] && awk -v g="$g" "BEGIN { exit !($cond) }" && { echo "$g"; return 0; }
    sleep 0.05
  done
  return 1
}
