# Shared set-up for the Windows end-to-end tests: each test gets its own Xvfb on a free display,
# its own copy of the run's Wine prefix (prefix.sh: so its own Wine server and instance mutex)
# and its own copy of Vornel.scr in a folder of the temporary folder whose name holds blanks and
# characters beyond ASCII (so its settings file is its own, and every test goes through the
# program's handling of such paths). Source it, then call w32_start.
set -euo pipefail

# The helpers that both end-to-end libraries share; a Wine program's window takes longer.
source "$(dirname "${BASH_SOURCE[0]}")/../x11/lib.sh"
source "$(dirname "${BASH_SOURCE[0]}")/prefix.sh"
source "$(dirname "${BASH_SOURCE[0]}")/wine_env.sh"
X11_WINDOW_SECONDS=60

W32_SCR=${W32_SCR:?W32_SCR must name Vornel.scr}
W32_WINE_DIR=${W32_WINE_DIR:?W32_WINE_DIR must name the folder of the Wine prefixes}
export WINEDEBUG=-all
W32_PIDS=()

w32_cleanup() {
  local pid
  x11_end_own "${W32_PIDS[@]}"
  if [ -n "${WINEPREFIX:-}" ] && [ -d "$WINEPREFIX" ]; then wineserver -k 2>/dev/null || true; fi
  for pid in "${W32_PIDS[@]}"; do wait "$pid" 2>/dev/null || true; done
  if [ -n "${XVFB_PID:-}" ]; then x11_end_own "$XVFB_PID"; wait "$XVFB_PID" 2>/dev/null || true; fi
  [ -n "${WINEPREFIX:-}" ] && w32_prefix_remove "$WINEPREFIX"
  [ -n "${E2E_DIR:-}" ] && rm -rf "$E2E_DIR"
}
trap w32_cleanup EXIT
# A test stopped from outside (a time-out) still cleans up: the signal becomes an exit.
trap 'exit 143' TERM INT HUP

fail() {
  echo "FAIL: $*" >&2
  # What the program itself said, if anything: Wine's own complaints land there too.
  if [ -s "${E2E_DIR:-/nonexistent}/vornel.out" ]; then
    echo "--- program output:" >&2
    tail -n 20 "$E2E_DIR/vornel.out" >&2
  fi
  exit 1
}

# w32_start [WxH]: starts Xvfb, copies the prefix and the saver.
w32_start() {
  local size=${1:-1024x768}
  E2E_DIR=$(mktemp -d "${TMPDIR:-/tmp}/vornel-w32.XXXXXX")
  [ -d "$W32_WINE_DIR/template" ] || fail "no Wine prefix in $W32_WINE_DIR (the win32.wine_prefix test makes it)"
  WINEPREFIX=$(w32_prefix_copy "$W32_WINE_DIR/template")
  export WINEPREFIX
  APP_DIR="$E2E_DIR/Screen Savers Vörnel €"
  mkdir -p "$APP_DIR"
  cp "$W32_SCR" "$APP_DIR/Vornel.scr"
  INI="$APP_DIR/Vornel.ini"
  x11_xvfb "$E2E_DIR/display" "$size"
  XVFB_PID=$X11_XVFB_PID
  x11_xvfb_wait "$E2E_DIR/display"
  export DISPLAY=$X11_XVFB_DISPLAY
  # The Wine server of this prefix is started now, so that the first program's start is quick.
  wineserver -p 30
}

# w32_launch ARGS...: starts the copied saver under Wine in the background; its pid is in E2E_PID.
w32_launch() {
  wine "$APP_DIR/Vornel.scr" "$@" >>"$E2E_DIR/vornel.out" 2>&1 &
  E2E_PID=$!
  W32_PIDS+=("$E2E_PID")
}

# x11_wait_window TITLE_REGEX [SECONDS], as the shared one, but a test fails at once when the
# program launched last (E2E_PID) has ended with no such window: one that Wine could not start
# (a path it cannot decode, a missing DLL) ends within a second, and its window never comes.
x11_wait_window() {
  x11_wait_for window "${2:-$X11_WINDOW_SECONDS}" w32_window_while_running "$1"
}
w32_window_while_running() {
  x11_visible_window "$1" && return 0
  if [ -n "${E2E_PID:-}" ] && ! kill -0 "$E2E_PID" 2>/dev/null; then
    fail "the program ended before a window titled $1 appeared"
  fi
  return 1
}

# w32_spy VERB TITLE: what the spy reports (see spy.cpp).
w32_spy() { wine "$W32_SPY" "$@" 2>/dev/null | tr -d '\r'; }

# w32_field LINE NAME: the value of NAME=... in a spy line (the text field runs to the end).
w32_field() {
  if [ "$2" = text ]; then sed -E 's/.* text=//' <<<"$1"; else sed -E "s/.* $2=([^ ]*).*/\\1/; s/^$2=([^ ]*).*/\\1/" <<<"$1"; fi
}

# w32_visible: the spy lines on standard input whose window is visible (WS_VISIBLE).
w32_visible() {
  local line
  while IFS= read -r line; do
    (( 0x$(w32_field "$line" style) & 0x10000000 )) && printf '%s\n' "$line"
  done
  return 0
}

# w32_texts: the non-empty texts of the spy lines on standard input, each between bars.
w32_texts() {
  local line text
  while IFS= read -r line; do
    text=$(w32_field "$line" text)
    [ -n "$text" ] && printf '|%s|' "$text"
  done
  return 0
}

# w32_wait_spy WHAT TITLE VALUE: waits until "w32_spy WHAT TITLE" reports VALUE (keys and clicks
# reach the program through X and Wine's server, a while after xdotool has sent them); the last
# report is in $W32_SPIED.
w32_wait_spy() {
  x11_wait_for spy "$X11_WINDOW_SECONDS" w32_spy_is "$@"
}
w32_spy_is() { W32_SPIED=$(w32_spy "$1" "$2"); [ "$W32_SPIED" = "$3" ]; }

# w32_wait_check TITLE ID STATE: waits until the control's check state is STATE.
w32_wait_check() { x11_wait_for spy "$X11_WINDOW_SECONDS" w32_check_is "$@"; }
w32_check_is() { [ "$(w32_field "$(w32_control "$1" "$2")" check)" = "$3" ]; }

# w32_wait_dialog TITLE: waits until the spy sees the window so titled with its controls.
w32_wait_dialog() { x11_wait_for spy "$X11_WINDOW_SECONDS" w32_has_controls "$1"; }
w32_has_controls() { [ -n "$(w32_spy controls "$1")" ]; }

# w32_control TITLE ID: the spy's line for one control.
w32_control() { w32_spy controls "$1" | grep -E "^id=$2 " | head -n1; }

# w32_id_of TITLE TEXT: the identifier of the control whose text is TEXT.
w32_id_of() {
  local line
  line=$(w32_spy controls "$1" | grep -E " text=$2\$" | head -n1)
  [ -n "$line" ] || fail "no control reading '$2' in the window titled $1"
  w32_field "$line" id
}

# w32_replace_text TITLE ID TEXT: clicks into a text box, deletes what it holds, types TEXT.
w32_replace_text() {
  w32_click_control "$1" "$2"
  xdotool key End
  local i
  for i in $(seq 1 8); do xdotool key BackSpace; done
  [ -z "$3" ] || xdotool type --delay 40 "$3"
}

# w32_click_control TITLE ID: clicks the middle of a control, as a person would.
w32_click_control() {
  local line client rect cx cy l t w h
  line=$(w32_control "$1" "$2")
  [ -n "$line" ] || fail "no control $2 in the window titled $1"
  client=$(w32_field "$(w32_spy windows "$1" | head -n1)" client)
  rect=$(w32_field "$line" rect)
  IFS=, read -r cx cy _ _ <<<"$client"
  IFS=, read -r l t w h <<<"$rect"
  xdotool mousemove $((cx + l + w / 2)) $((cy + t + h / 2)) click 1
}

# w32_blobs FILE: how many separate spots (8-connected pixels that are not black) the shot holds.
w32_blobs() {
  convert "$1" -separate -evaluate-sequence max -threshold 0 \
    -define connected-components:verbose=true -connected-components 8 null: |
    awk 'NR > 1 && $NF == "gray(255)" { n++ } END { print n + 0 }'
}
