#!/usr/bin/env bash
# XScreenSaver's own settings program with the vornel.xml that the build writes, after
# "vornel-config --add-to-xscreensaver --select" (the README's one step) added Vornel to a user's
# list of other hacks, in random mode, and made it the one hack to run: it lists Vornel, its preview runs the defaults of the panel, Vornel's settings page shows the controls
# at those defaults, and controls changed there reach ~/.xscreensaver and the command line of
# the saver that the daemon starts.
#
# XScreenSaver reads the hacks' descriptions from /usr/share/xscreensaver/config only, and runs
# a hack named "vornel" from /usr/libexec/xscreensaver first, where the package puts its copy.
# So that no other test or user sees this build's files there, and the settings program and the
# daemon run this build's copy whatever is installed, both folders are replaced for those two
# alone (a private mount namespace, which needs root). Both then run as "nobody": they refuse to
# run as root.
source "$E2E_LIB"
command -v xscreensaver-settings >/dev/null || fail "xscreensaver-settings is not installed (scripts/bootstrap installs it)"
if [ "$(id -u)" != 0 ] || ! unshare -m true 2>/dev/null; then
  echo "skipped: a private mount namespace needs root"
  exit 77
fi
# The settings program's window and dialog positions below are those of this screen size.
e2e_start 1280x1024

chmod 755 "$E2E_DIR"
install=$E2E_DIR/xs
cmake --install "$E2E_BIN/.." --prefix "$install/usr" >"$E2E_DIR/install.log" 2>&1 ||
  fail "cmake --install failed: $(cat "$E2E_DIR/install.log")"
hacks=$install/usr/libexec/xscreensaver
config=$install/config
mkdir -p "$config" "$install/home" "$install/run"
cp /usr/share/xscreensaver/config/* "$config/"
cp "$install/usr/share/xscreensaver/config/vornel.xml" "$config/"
# The user's list holds another hack, in XScreenSaver's default random mode with another hack
# selected; the one step of the README adds Vornel in front of it and selects it ("mode: one",
# "selected: 0"), so it is the one the daemon runs. A second run changes nothing; the old file
# is kept as the backup.
xscreensaver_config "$install/home/.xscreensaver" "maze --root"
sed -i 's/^mode: one$/mode: random/; s/^selected: 0$/selected: 3/' "$install/home/.xscreensaver"
cp "$install/home/.xscreensaver" "$E2E_DIR/before"
# The hacks' folder that the two put first in their PATH, as links: "vornel" to this build's
# copy, every other name to the host's hack, through a mount of the host's folder at a place of
# the test's own (in the namespace, links into the folder itself would find the links).
daemon_hacks=/usr/libexec/xscreensaver
[ -d "$daemon_hacks" ] || fail "no $daemon_hacks, where XScreenSaver's hacks are"
own_hacks=$install/hacks
host_hacks=$install/host-hacks
mkdir -p "$own_hacks" "$host_hacks"
others=()
for f in "$daemon_hacks"/*; do
  case ${f##*/} in vornel | vornel.*) ;; *) others+=("$host_hacks/${f##*/}") ;; esac
done
ln -s "${others[@]}" "$hacks/vornel" "$own_hacks/"
chmod -R a+rX "$install"
chmod 700 "$install/run"
chown -R nobody:nogroup "$install/home" "$install/run"

# as_nobody COMMAND...: in a mount namespace of its own where the config and hacks' folders are
# the test's. started_as_nobody COMMAND... &: the same, in the background, where the process
# whose id is $! becomes COMMAND itself (so that it is what the clean-up ends).
as_nobody() { (started_as_nobody "$@"); }
started_as_nobody() {
  exec unshare -m --propagation private sh -c 'mount --bind "$1" /usr/share/xscreensaver/config &&
      mount --bind "$4" "$2" && mount --bind "$3" "$4" && shift 4 && exec "$@"' \
    sh "$config" "$host_hacks" "$own_hacks" "$daemon_hacks" setpriv --reuid=nobody --regid=nogroup --clear-groups \
    env -u XDG_CONFIG_HOME HOME="$install/home" XDG_RUNTIME_DIR="$install/run" DISPLAY="$DISPLAY" "$@"
}

add_to() { as_nobody "$install/usr/bin/vornel-config" --add-to-xscreensaver --select; }
added=$(add_to) || fail "vornel-config --add-to-xscreensaver failed: $added"
grep -q 'xscreensaver-command -restart' <<<"$added" || fail "vornel-config did not say to restart the daemon: $added"
cmp -s "$install/home/.xscreensaver.vornel-backup" "$E2E_DIR/before" || fail "no backup of the old file"
cp "$install/home/.xscreensaver" "$E2E_DIR/after"
again=$(add_to) || fail "a second vornel-config --add-to-xscreensaver failed: $again"
cmp -s "$install/home/.xscreensaver" "$E2E_DIR/after" || fail "a second run changed the file: $(cat "$install/home/.xscreensaver")"
grep -q 'maze --root' "$install/home/.xscreensaver" || fail "the other hack was lost"
grep -q '^lock: False$' "$install/home/.xscreensaver" || fail "the other settings were lost"
grep -qE '^mode:[[:space:]]+one$' "$install/home/.xscreensaver" && grep -qE '^selected:[[:space:]]+0$' "$install/home/.xscreensaver" ||
  fail "Vornel is not the one hack selected: $(grep -E '^(mode|selected):' "$install/home/.xscreensaver")"

started_as_nobody xscreensaver -no-splash -verbose >"$E2E_DIR/xscreensaver.log" 2>&1 &
E2E_PIDS+=($!)
answers() { as_nobody xscreensaver-command -time >/dev/null 2>&1; }
x11_wait_for daemon "$X11_WINDOW_SECONDS" answers ||
  fail "the daemon does not answer: $(tail -n5 "$E2E_DIR/xscreensaver.log")"

started_as_nobody xscreensaver-settings >"$E2E_DIR/settings.log" 2>&1 &
settings_pid=$!
E2E_PIDS+=("$settings_pid")
# The main window and Vornel's settings page both take the title "XScreenSaver: Vornel
# Settings" (the main window's says which mode is selected); the main one is at the top left.
# vornel_windows: the visible windows so titled, as "ID X" lines.
vornel_windows() {
  local w X Y WIDTH HEIGHT SCREEN WINDOW
  for w in $(xdotool search --onlyvisible --name '^XScreenSaver: Vornel Settings$' 2>/dev/null); do
    eval "$(xdotool getwindowgeometry --shell "$w")"
    echo "$w $X"
  done
}
main_window() { main=$(vornel_windows | awk '$2 == 0 { print $1; exit }'); [ -n "$main" ]; }
x11_wait_for window "$X11_WINDOW_SECONDS" main_window ||
  fail "no settings window with Vornel selected: $(tail -n5 "$E2E_DIR/settings.log")"

# lit FILE GEOMETRY: how many pixels of that part of the screenshot are lit.
lit() { x11_lit_pixels "$1" "$2"; }
# The preview (in the main window's right half) runs with XScreenSaver's window and no option:
# the panel's defaults, hundreds of particles, not the one dot of the empty settings file.
preview_lit=0
# Inside the preview's black box, whose edges move with the length of the description below it
# (the grey around it would count as lit).
previewed() { preview_lit=$(lit "$1" 600x330+515+125); [ "$preview_lit" -ge 1500 ]; }
x11_wait_shot draw "$X11_DRAW_SECONDS" "$E2E_DIR/main.png" previewed "$E2E_DIR/main.png" ||
  fail "the preview shows $preview_lit lit pixels"
# own_copy PID: the process runs this build's copy (the same file: the name that /proc gives
# for a program started in another mount namespace need not be the one seen here); else says
# which program it runs.
own_copy() {
  [ "/proc/$1/exe" -ef "$hacks/vornel" ] && return 0
  readlink "/proc/$1/exe" 2>/dev/null || echo "a process that ended"
  return 1
}
preview=$(pgrep -P "$settings_pid" -x vornel || true)
[ -n "$preview" ] || fail "no preview among the settings program's processes: $(ps --ppid "$settings_pid" -o pid,args 2>&1)"
for p in $preview; do
  ran=$(own_copy "$p") || fail "the preview runs $ran, not $hacks/vornel"
done

# Vornel's settings page, from the main window's "Settings..." button. Without a window manager
# it opens beside the main window, off this screen, and is moved onto it.
xdotool mousemove --window "$main" 982 630 click 1
page_window() { page=$(vornel_windows | awk '$2 != 0 { print $1; exit }'); [ -n "$page" ]; }
x11_wait_for window "$X11_WINDOW_SECONDS" page_window || fail "the Settings button opened no settings page"
xdotool windowmove "$page" 600 500
# page_shown FILE: the page is at its new place and has drawn itself there, over the main window
# (most of the controls' part of the screen no longer shows what the main window showed there).
page_shown() {
  local X Y WIDTH HEIGHT SCREEN WINDOW changed
  eval "$(xdotool getwindowgeometry --shell "$page")"
  [ "$X,$Y" = 600,500 ] || return 1
  convert "$1" -crop 560x230+620+530 +repage "$E2E_DIR/part.png"
  convert "$E2E_DIR/main.png" -crop 560x230+620+530 +repage "$E2E_DIR/main-part.png"
  changed=$(compare -metric AE "$E2E_DIR/part.png" "$E2E_DIR/main-part.png" null: 2>&1 || true)
  [ "${changed%% *}" -gt $((560 * 230 / 2)) ] 2>/dev/null
}
x11_wait_shot draw "$X11_DRAW_SECONDS" "$E2E_DIR/page.png" page_shown "$E2E_DIR/page.png" ||
  fail "the settings page did not show at its new place"
controls=$(lit "$E2E_DIR/page.png" 560x230+620+530)
[ "$controls" -ge 20000 ] || fail "the settings page shows no controls ($controls lit pixels)"
# A copy for a person to look at.
cp "$E2E_DIR/page.png" "$E2E_BIN/../xscreensaver-settings-page.png" 2>/dev/null || true

# The controls' states are read off the screen without knowing a theme's pixels (GTK's own
# theme draws a tick differently from one release to the next): a check box is taken to be
# ticked when it looks more like the Show frame rate box after a click ticked it than like the
# same box before. That those two are ticked and clear shows in the saved command below (--fps).
# page_square FILE X Y SIZE OUT: the square of that size round a point of the page (page
# coordinates) in FILE, into OUT.
page_square() {
  convert "$1" -crop "$4x$4+$((600 + $2 - $4 / 2))+$((500 + $3 - $4 / 2))" +repage "$5"
}
# box_distance FILE X Y REF RX RY: how unlike the check box round X Y in FILE is to the one round
# RX RY in REF (0: the same pixels, 1: opposite ones), REF's box moved to where it fits best: two
# controls' boxes do not lie alike on the pixel grid.
box_distance() {
  page_square "$1" "$2" "$3" 20 "$E2E_DIR/box.png"
  page_square "$4" "$5" "$6" 12 "$E2E_DIR/ref.png"
  compare -metric RMSE -dissimilarity-threshold 1 -subimage-search "$E2E_DIR/box.png" "$E2E_DIR/ref.png" null: 2>&1 |
    sed -nE 's/.*\(([0-9.e+-]+)\).*/\1/p' || true
}
fps="37 245"
# shown_ticked FILE X Y: the check box round X Y in FILE looks ticked (see above).
shown_ticked() {
  local to_ticked to_clear
  to_ticked=$(box_distance "$1" "$2" "$3" "$E2E_DIR/fps-ticked.png" $fps)
  to_clear=$(box_distance "$1" "$2" "$3" "$E2E_DIR/page.png" $fps)
  [ -n "$to_ticked" ] && [ -n "$to_clear" ] || fail "cannot compare the check box at $2 $3: '$to_ticked' '$to_clear'"
  awk -v t="$to_ticked" -v c="$to_clear" 'BEGIN { exit !(t < c) }'
}
# square_differs A B X Y SIZE: the square round that point of the page differs between the shots.
square_differs() {
  page_square "$1" "$3" "$4" "$5" "$E2E_DIR/square-a.png"
  page_square "$2" "$3" "$4" "$5" "$E2E_DIR/square-b.png"
  x11_differs "$E2E_DIR/square-a.png" "$E2E_DIR/square-b.png"
}

# Show frame rate, clicked with the pointer then taken off the page (a box under it is drawn
# lit): its box changes, and GTK animates the change, so it counts once two shots a second apart
# show the same box.
xdotool mousemove --window "$page" $fps click 1
xdotool mousemove 1279 1023
fps_changed() {
  x11_shot "$E2E_DIR/fps-before.png"
  sleep 1
  x11_shot "$E2E_DIR/fps-ticked.png"
  square_differs "$E2E_DIR/page.png" "$E2E_DIR/fps-ticked.png" $fps 20 &&
    ! square_differs "$E2E_DIR/fps-before.png" "$E2E_DIR/fps-ticked.png" $fps 20
}
x11_wait_for draw "$X11_DRAW_SECONDS" fps_changed || fail "the Show frame rate box did not change when clicked"
# The controls at the table's defaults: Trails and Collisions ticked, Line up (and, before its
# click, Show frame rate) clear; the sliders, spin buttons and the edge menu are there with
# their text.
shown_ticked "$E2E_DIR/page.png" 42 177 || fail "Trails is not shown ticked"
shown_ticked "$E2E_DIR/page.png" 111 177 || fail "Collisions is not shown ticked"
! shown_ticked "$E2E_DIR/page.png" 210 177 || fail "Line up is shown ticked"
# Only the clicked box changed.
for box in "42 177" "111 177" "210 177"; do
  ! square_differs "$E2E_DIR/page.png" "$E2E_DIR/fps-ticked.png" $box 20 || fail "the click on Show frame rate changed the box at $box"
done

# Changes: the particle slider's trough, a gravity phase fewer, "Wrap round the edges" from the
# edge menu (once its rows cover what lay below the menu's button; it has closed once that shows
# again as it was); then Save. The menu opens with the chosen row, the default bounce, over its
# button, and wrap one row above it.
below_menu="130 282"
xdotool mousemove --window "$page" 200 82 click 1
xdotool mousemove --window "$page" 514 101 click 1
xdotool mousemove --window "$page" 160 209 click 1
menu_is() {
  if square_differs "$E2E_DIR/page.png" "$E2E_DIR/menu.png" $below_menu 40; then [ "$1" = open ]; else [ "$1" = closed ]; fi
}
x11_wait_shot draw "$X11_DRAW_SECONDS" "$E2E_DIR/menu.png" menu_is open || fail "the edge menu did not open"
xdotool mousemove --window "$page" 106 177 click 1
x11_wait_shot draw "$X11_DRAW_SECONDS" "$E2E_DIR/menu.png" menu_is closed || fail "the edge menu did not close"
# Save sits in the page's bottom right corner, which moves with the length of the description.
page_height=$(xdotool getwindowgeometry --shell "$page" | sed -n 's/^HEIGHT=//p')
xdotool mousemove --window "$page" 548 $((page_height - 19)) click 1

# The command in ~/.xscreensaver, its continuation lines joined.
saved_command() {
  perl -0777 -ne 's/\\\n//g; if (/(vornel --root.*?)\s*\\n/) { ($c = $1) =~ s/\s+/ /g; print $c }' \
    "$install/home/.xscreensaver" 2>/dev/null || true
}
saved=
saved_fps() { saved=$(saved_command); [[ "$saved" == *--fps* ]]; }
x11_wait_for file "$X11_WINDOW_SECONDS" saved_fps || true
[[ "$saved" =~ ^vornel\ --root\ --particles\ ([0-9]+)\ --gravity-phases\ 1\ --wrap\ --fps$ ]] ||
  fail "~/.xscreensaver holds '$saved'"
particles=${BASH_REMATCH[1]}
[ "$particles" -gt 350 ] || fail "the slider gave $particles particles"

# The settings program's preview holds the one copy's lock of this user; it goes with it.
preview=$(pgrep -P "$settings_pid" || true)
kill "$settings_pid"
x11_wait_exit "$settings_pid" 10 || fail "the settings program did not end"
previews_gone() {
  local p
  for p in $preview; do x11_gone "$p" || return 1; done
}
x11_wait_for exit "$X11_DRAW_SECONDS" previews_gone || fail "the preview outlived the settings program"

# The daemon runs what was saved: read back from the process it started.
as_nobody xscreensaver-command -activate >/dev/null
# The daemon logs the fork, after which its child still runs the daemon's own program until it
# has executed the saver.
pid=
started() {
  pid=$(sed -n 's/.* forked "vornel.*" in pid \([0-9]*\) .*/\1/p' "$E2E_DIR/xscreensaver.log" | tail -n1)
  [ -n "$pid" ] && own_copy "$pid" >/dev/null
}
x11_wait_for daemon "$X11_WINDOW_SECONDS" started ||
  fail "the daemon did not start this build's copy: $(tail -n5 "$E2E_DIR/xscreensaver.log"); pid ${pid:-none} runs $(own_copy "${pid:-0}")"
args=$(tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null | sed 's/ $//') || true
[ "$args" = "$saved" ] || fail "the daemon ran '$args', not '$saved'"
tr '\0' '\n' <"/proc/$pid/environ" | grep -q '^XSCREENSAVER_WINDOW=0x' || fail "the daemon gave the saver no window"
shown=0
blanked() { shown=$(lit "$1" 1280x1024+0+0); [ "$shown" -ge 2000 ] || x11_gone "$pid"; }
x11_wait_shot draw "$X11_DRAW_SECONDS" "$E2E_DIR/active.png" blanked "$E2E_DIR/active.png" ||
  fail "the blanked screen shows $shown lit pixels"
kill -0 "$pid" 2>/dev/null || fail "the saver ended: $(tail -n5 "$E2E_DIR/xscreensaver.log")"
as_nobody xscreensaver-command -deactivate >/dev/null
as_nobody xscreensaver-command -exit >/dev/null 2>&1 || true
echo "ok: preview $preview_lit lit pixels; saved and run: $args; $shown pixels lit"
