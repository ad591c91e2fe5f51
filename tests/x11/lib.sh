# Helpers that both end-to-end libraries (the Linux program's and the Windows one's under Wine)
# share: windows and processes seen from X, screenshots, settings files, and the small X clients
# of this folder. Sourced by those libraries, which define fail and E2E_DIR;
# X11_WINDOW_SECONDS is how long a window may take to appear by default.

X11_CLIENTS=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

# x11_wait_window TITLE_REGEX [SECONDS]: prints the id of the first visible window so named.
# The default is generous: it costs nothing when the window comes, and a sanitized program, or
# Wine, on a loaded machine may take many seconds to show one.
x11_wait_window() {
  local name=$1 secs=${2:-${X11_WINDOW_SECONDS:-30}} i wid
  for i in $(seq 1 $((secs * 20))); do
    wid=$(xdotool search --onlyvisible --name "$name" 2>/dev/null | head -n1 || true)
    [ -n "$wid" ] && { echo "$wid"; return 0; }
    sleep 0.05
  done
  return 1
}

# x11_wait_exit PID SECONDS: waits for the process to end and puts its exit status in $E2E_RC;
# fails if it still runs after SECONDS. Call it directly, not as $(x11_wait_exit ...): only this
# shell, the process's parent, can collect the status, and a command substitution runs in a
# subshell, whose wait gets nothing for a process that ends while it runs.
x11_wait_exit() {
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

# x11_count_windows TITLE_REGEX: how many visible windows are so named.
x11_count_windows() {
  { xdotool search --onlyvisible --name "$1" 2>/dev/null || true; } | wc -l
}

# x11_shot FILE: a 24-bit screenshot of the whole screen.
x11_shot() { import -display "$DISPLAY" -window root "PNG24:$1"; }

# x11_fraction_not_black FILE: share of pixels whose brightest channel exceeds 16/255.
x11_fraction_not_black() {
  convert "$1" -colorspace RGB -separate -evaluate-sequence max -threshold 6.3% -format '%[fx:mean]' info:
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
  local out i
  out=$(mktemp "$E2E_DIR/host_window.XXXXXX")
  "$E2E_DIR/host_window" "$@" >"$out" 2>/dev/null &
  HOST_PID=$!
  for i in $(seq 1 100); do
    [ -s "$out" ] && { HOST_WID=$(head -n1 "$out"); return 0; }
    sleep 0.05
  done
  kill "$HOST_PID" 2>/dev/null || true
  fail "the host's window did not appear"
}

# x11_pointer_pixels: how many pixels of the pointer now shown on the screen are not fully
# transparent (0: the pointer is invisible).
x11_pointer_pixels() {
  x11_tool pointer_pixels -lX11 -lXfixes <"$X11_CLIENTS/pointer_pixels.cpp"
  "$E2E_DIR/pointer_pixels"
}
