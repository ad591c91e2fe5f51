#!/usr/bin/env bash
# -root and --root: the saver draws its particles onto the root window, over the whole screen,
# and maps no window of its own; also when the server cannot share the saver's memory, so that
# the image goes over the connection.
source "$E2E_LIB"
e2e_start 800x600

# viewable_windows: how many children of the root are mapped and viewable.
viewable_windows() {
  local n=0 id
  for id in $(xwininfo -root -children | awk '$1 ~ /^0x/ { print $1 }'); do
    xwininfo -id "$id" 2>/dev/null | grep -q 'Map State: IsViewable' && n=$((n + 1))
  done
  echo "$n"
}

# Two hundred particles that wrap round the edges.
x11_settings "$E2E_DIR/Vornel.ini" 199 0 -1 0 0 0 0 0 0 1 0

# A blue desktop, so that the saver's black background shows where it is drawn.
x11_tool paint_root -lX11 <<'CPP'
#include <X11/Xlib.h>
#include <cstdio>
int main() {
  Display* d = XOpenDisplay(nullptr);
  if (d == nullptr) return 2;
  const Window root = DefaultRootWindow(d);
  XSetWindowBackground(d, root, 0x0000FF);
  XClearWindow(d, root);
  XSync(d, False);
  std::puts("painted");
  std::fflush(stdout);
  for (XEvent e;;) XNextEvent(d, &e);
}
CPP
"$E2E_DIR/paint_root" >"$E2E_DIR/paint_root.out" 2>/dev/null &
E2E_PIDS+=($!)
x11_wait_for client "$X11_WINDOW_SECONDS" test -s "$E2E_DIR/paint_root.out" || fail "the desktop was not painted"
x11_shot "$E2E_DIR/desktop.png"
[ "$(e2e_pixel "$E2E_DIR/desktop.png" 400 300)" = "0 0 255" ] || fail "the desktop is not blue"

# blue FILE: how many of the screen's pixels are still the desktop's blue.
blue() {
  convert "$1" -fill black +opaque 'rgb(0,0,255)' -fill white -opaque 'rgb(0,0,255)' \
    -colorspace Gray -format '%[fx:mean*w*h]' info:
}

variants=(-root --root)
# A process in an IPC namespace of its own: the server cannot attach its shared memory.
if unshare --ipc true 2>/dev/null; then variants+=(unshared:-root); fi
for variant in "${variants[@]}"; do
  option=${variant#unshared:}
  if [ "$variant" = "$option" ]; then
    e2e_launch "$option"
  else
    unshare --ipc "$E2E_DIR/vornel" "$option" >"$E2E_DIR/vornel.out" 2>&1 &
    E2E_PID=$!
    E2E_PIDS+=("$E2E_PID")
    option="$option without shared memory"
  fi
  # The first frame covers the whole root, no blue left anywhere, with particles on black (the
  # root is cleared before it).
  covered() { { [ "$(blue "$1")" = 0 ] && x11_lit_between "$1" 0 0.1; } || x11_gone "$E2E_PID"; }
  x11_wait_shot draw "$X11_DRAW_SECONDS" "$E2E_DIR/root.png" covered "$E2E_DIR/root.png" || {
    left=$(blue "$E2E_DIR/root.png")
    [ "$left" = 0 ] || fail "($option) $left pixels of the desktop still show"
    fail "($option) no particles on a black root: $X11_LIT lit"
  }
  kill -0 "$E2E_PID" 2>/dev/null || fail "($option) the saver ended"
  shown=$X11_LIT
  [ "$(viewable_windows)" = 0 ] || fail "($option) the saver mapped a window of its own"
  [ -z "$(xdotool search --name '^Vornel' 2>/dev/null || true)" ] || fail "($option) a Vornel window exists"
  # Frames go on: the picture changes.
  x11_wait_change "$X11_DRAW_SECONDS" "$E2E_DIR/root.png" "$E2E_DIR/later.png" ||
    fail "($option) the particles do not move"
  kill -TERM "$E2E_PID"
  x11_wait_exit "$E2E_PID" 1 || fail "($option) the saver still runs 1 s after SIGTERM"
done
echo "ok: $shown of the root lit (${variants[*]})"
