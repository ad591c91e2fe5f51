#!/usr/bin/env bash
# The application icon: every window the saver maps (the saver window and the cover of a second
# monitor, the settings dialog, the preview's box) carries _NET_WM_ICON at 16, 32, 48 and 256
# pixels, each image a rounded square (clear corners, an opaque middle) with bright particles on
# it; the root window, which the saver only draws on, is left without one.
source "$E2E_LIB"

# Two monitors, so that the saver maps a cover too (as in test_monitors.sh).
e2e_start 1600x600
xrandr --setmonitor right 800/211x600/158+800+0 none >/dev/null
xrandr --setmonitor '*left' 800/211x600/158+0+0 screen >/dev/null
[ "$(xdpyinfo -ext XINERAMA | grep -c 'head #')" = 2 ] || fail "the screen is not split into two monitors"

# icon_report WID: one line per image of the window's icon: "WxH CLEAR OPAQUE BRIGHT CORNER",
# the counts of fully transparent, fully opaque and bright (a channel above 200 where not
# transparent) pixels, and the top left pixel's alpha. Nothing when the window has no icon.
icon_report() {
  xprop -id "$1" -notype -f _NET_WM_ICON 32c _NET_WM_ICON | sed -n 's/^_NET_WM_ICON = //p' | tr -d ',' |
    awk '{
      i = 1
      while (i + 1 <= NF) {
        w = $i; h = $(i + 1); i += 2
        clear = 0; opaque = 0; bright = 0; corner = -1
        for (k = 0; k < w * h; k++) {
          v = $(i + k)
          a = int(v / 16777216); r = int(v / 65536) % 256; g = int(v / 256) % 256; b = v % 256
          if (k == 0) corner = a
          if (a == 0) clear++
          if (a == 255) opaque++
          if (a > 0 && (r > 200 || g > 200 || b > 200)) bright++
        }
        i += w * h
        print w "x" h, clear, opaque, bright, corner
      }
    }'
}

# check_icon WHAT WID: the window's icon is the application icon at every size.
check_icon() {
  local what=$1 report sizes size clear opaque bright corner side
  report=$(icon_report "$2")
  sizes=$(awk '{ print $1 }' <<<"$report" | tr '\n' ' ')
  [ "$sizes" = "16x16 32x32 48x48 256x256 " ] || fail "$what: the icon's images are '$sizes'"
  while read -r size clear opaque bright corner; do
    side=${size%x*}
    [ "$corner" -lt 32 ] || fail "$what: the $size image's corner has alpha $corner, not the rounded square's clear corner"
    [ "$clear" -lt $((side * side / 4)) ] || fail "$what: $clear of the $size image's pixels are transparent"
    [ "$opaque" -gt $((side * side / 2)) ] || fail "$what: only $opaque of the $size image's pixels are opaque"
    [ "$bright" -gt 0 ] || fail "$what: the $size image has no bright particle"
  done <<<"$report"
}

# stop WHAT: ends the program and waits until the server has taken its windows away, so that
# the next one's window of the same title is not taken for them.
no_window() { [ "$(x11_count_windows '^Vornel')" = 0 ]; }
stop() {
  kill "$E2E_PID"
  x11_wait_exit "$E2E_PID" 10 || fail "$1 still runs 10 s after SIGTERM"
  x11_wait_for window "$X11_WINDOW_SECONDS" no_window || fail "the windows of $1 outlived it"
}

e2e_launch /s
saver=$(x11_wait_window '^Vornel$') || fail "no saver window"
cover=$(x11_wait_window '^Vornel cover$') || fail "no window over the second monitor"
check_icon "the saver window" "$saver"
check_icon "the cover" "$cover"
stop "the saver"

e2e_launch -c
dialog=$(x11_wait_window '^Vornel$') || fail "no settings dialog"
check_icon "the settings dialog" "$dialog"
stop "the dialog"

e2e_launch /p 42
box=$(x11_wait_window '^Vornel$') || fail "no preview box"
check_icon "the preview box" "$box"
stop "the preview box"

# The root: the saver has drawn on it once it is almost all black (Xvfb's own root is a weave
# of black and white).
e2e_launch -root
on_root() { x11_lit_between "$1" -1 0.1 || x11_gone "$E2E_PID"; }
x11_wait_shot draw "$X11_DRAW_SECONDS" "$E2E_DIR/root.png" on_root "$E2E_DIR/root.png" ||
  fail "the saver never drew on the root: a share of $X11_LIT is lit"
kill -0 "$E2E_PID" 2>/dev/null || fail "the saver on the root ended: $(cat "$E2E_DIR/vornel.out")"
xprop -root _NET_WM_ICON | grep -q 'not found' || fail "the root window was given an icon"
echo "ok: the application icon on the saver window, the cover, the dialog and the preview box"
