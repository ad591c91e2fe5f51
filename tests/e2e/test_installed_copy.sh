#!/usr/bin/env bash
# An installed copy ("cmake --install" into a folder, or the package's files when
# VORNEL_INSTALLED_PREFIX names their prefix, e.g. /usr) never makes a settings file beside
# itself: the administrator (root; without root the folder's owner, who can write it just as
# root can write /usr) opens the dialog and saves, runs the saver and runs it on the root
# window, and nothing appears beside the program: the settings went to the administrator's own
# home. A normal user then still gets their own settings, and a file that an administrator puts
# beside the program on purpose is read by every user. The system-wide defaults
# (etc/xdg/vornel/Vornel.ini beside the usr prefix, found along XDG_CONFIG_DIRS) make the first
# start lively without making a user file, and the dialog opens on them and saves the user's.
# The link on the PATH (bin/vornel) is the same program in every way: the first start, the normal
# user's runs and the administrator's file beside the program go through it, and its --help and
# --version are the real path's, so the program's folder and mark come from where it really is.
source "$E2E_LIB"
e2e_start 800x600
chmod 755 "$E2E_DIR"

if [ -n "${VORNEL_INSTALLED_PREFIX:-}" ]; then
  prefix=$VORNEL_INSTALLED_PREFIX
else
  prefix=$E2E_DIR/inst/usr
  cmake --install "$E2E_BIN/.." --prefix "$prefix" >"$E2E_DIR/install.log" 2>&1 ||
    fail "cmake --install failed: $(cat "$E2E_DIR/install.log")"
  chmod -R a+rX "$E2E_DIR/inst"
fi
hacks=$prefix/libexec/xscreensaver
# The etc beside a usr prefix: /etc for /usr.
xdg=$(cd "$prefix/.." && pwd)
xdg=${xdg%/}/etc/xdg
system_ini=$xdg/vornel/Vornel.ini
[ -f "$system_ini" ] || fail "the install left no $system_ini"
# The panel's defaults, every field: 350 particles, tails of 35, collisions, bounce, trails, 10
# collision phases, 2 gravity phases, no line-up.
[ "$(x11_hex "$system_ini")" = "5d 01 22 00 00 00 ff ff ff ff ff ff 00 00 00 00 0a 00 02 00 00 00" ] ||
  fail "$system_ini holds $(x11_hex "$system_ini"), not the defaults"
system_bytes=$(x11_hex "$system_ini")
[ -x "$hacks/vornel" ] || fail "no program in $hacks"
[ -f "$hacks/vornel.installed" ] || fail "the install left no vornel.installed beside the program"
[ ! -e "$hacks/Vornel.ini" ] || fail "a settings file stands beside the installed program before the test"
[ -w "$hacks" ] || fail "$hacks cannot be written by $(id -un): the test needs the administrator's view"
link=$prefix/bin/vornel
[ -L "$link" ] && [ "$(readlink -f "$link")" = "$(readlink -f "$hacks/vornel")" ] ||
  fail "$link is no link to $hacks/vornel: $(ls -l "$link" 2>&1)"

# The normal user: "nobody" when the test runs as root, else the test's own user with a home of
# its own. Each user has a home and a lock folder of their own.
as_user=()
[ "$(id -u)" = 0 ] && as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
mkdir -p "$E2E_DIR/admin/home" "$E2E_DIR/user/home"
mkdir -m 700 "$E2E_DIR/admin/run" "$E2E_DIR/user/run"
[ "$(id -u)" = 0 ] && chown -R nobody:nogroup "$E2E_DIR/user"

# start WHO ARGS...: the installed program as the administrator or the user, in the background;
# through the link when program names it.
program=$hacks/vornel
start() {
  local who=$1 run=()
  shift
  [ "$who" = user ] && run=("${as_user[@]}")
  "${run[@]}" env -u XDG_CONFIG_HOME -u XSCREENSAVER_WINDOW HOME="$E2E_DIR/$who/home" XDG_CONFIG_DIRS="$xdg" \
    XDG_RUNTIME_DIR="$E2E_DIR/$who/run" "$program" "$@" >>"$E2E_DIR/vornel.out" 2>&1 &
  E2E_PID=$!
  E2E_PIDS+=("$E2E_PID")
}

# What --help and --version print (the places of the settings among it) is the same through the
# link as from the program's real path.
for option in --help --version; do
  for p in "$hacks/vornel" "$link"; do
    "${as_user[@]}" env -u XDG_CONFIG_HOME HOME="$E2E_DIR/user/home" XDG_CONFIG_DIRS="$xdg" "$p" "$option" \
      >"$E2E_DIR/answer-$(basename "$(dirname "$p")")" 2>&1 || fail "$p $option: status $?: $(cat "$E2E_DIR/answer-"*)"
  done
  cmp -s "$E2E_DIR/answer-xscreensaver" "$E2E_DIR/answer-bin" ||
    fail "$option through the link differs: $(diff "$E2E_DIR/answer-xscreensaver" "$E2E_DIR/answer-bin")"
done

# lit_pixels [FILE]: how many pixels of the screen are lit now (of the shot in FILE).
lit_pixels() {
  [ -n "${1:-}" ] || { x11_shot "$E2E_DIR/shot.png"; set -- "$E2E_DIR/shot.png"; }
  x11_lit_pixels "$1"
}

# drawn MIN: the saver's picture is on the screen, black with at least MIN pixels lit (the count
# in $n), not what was there before its first frame (FLTK's grey, Xvfb's weave); or the saver
# has ended.
drawn() {
  n=$(lit_pixels "$E2E_DIR/shot.png")
  { [ "$n" -ge "$1" ] && [ "$n" -lt $((800 * 600 / 10)) ]; } || x11_gone "$E2E_PID"
}

# wait_lit MIN: waits until the saver's picture shows at least MIN lit pixels, and prints the
# count.
wait_lit() {
  n=0
  x11_wait_shot draw "$X11_DRAW_SECONDS" "$E2E_DIR/shot.png" drawn "$1" && kill -0 "$E2E_PID" 2>/dev/null &&
    echo "$n"
}

nothing_beside() {
  [ ! -e "$hacks/Vornel.ini" ] || fail "$1 made $hacks/Vornel.ini ($(stat -c %U "$hacks/Vornel.ini"))"
}

admin_ini=$E2E_DIR/admin/home/.config/vornel/Vornel.ini
user_ini=$E2E_DIR/user/home/.config/vornel/Vornel.ini

# A first start, with no settings of the administrator's own, through the link: the system-wide
# defaults' lively population, and no user file or folder made for it, nor one beside the link.
program=$link
start admin -root
first=$(wait_lit 100) || fail "the first start does not show the defaults' population: $(lit_pixels) pixels lit"
kill -TERM "$E2E_PID"
x11_wait_exit "$E2E_PID" 10 || fail "the first start did not end on SIGTERM"
[ ! -e "$E2E_DIR/admin/home/.config" ] || fail "the first start made $(find "$E2E_DIR/admin/home/.config")"
nothing_beside "the first start"
[ ! -e "$prefix/bin/Vornel.ini" ] || fail "the first start through the link made $prefix/bin/Vornel.ini"
program=$hacks/vornel

# The administrator's dialog: it opens on the system-wide defaults, 3 particles that wrap round
# the screen's edges are saved, and the file is the home's; the system file stays as it was. (Without the wrap, three particles can fling one another off the
# screen: 1 start in 100 shows nothing after 300 frames, 1 in 7 after 1000, and on a loaded
# machine the test's first screenshot comes later.)
start admin -c
wid=$(x11_wait_window '^Vornel$') || fail "no dialog: $(tail -n3 "$E2E_DIR/vornel.out")"
nothing_beside "the dialog's start"
e2e_replace_text "$wid" 140 65 3    # txtNP: number of particles
e2e_click_in "$wid" 244 64          # Option1(0) "Wrap Screen"
e2e_click_in "$wid" 240 212         # Save
x11_wait_exit "$E2E_PID" 10 || fail "the dialog still runs after Save"
[ "$E2E_RC" = 0 ] || fail "status $E2E_RC after Save: $(tail -n3 "$E2E_DIR/vornel.out")"
nothing_beside "the dialog's Save"
[ -f "$admin_ini" ] || fail "the dialog did not save into $admin_ini"
# ParticleMax 2, TailMax 34 (the defaults' tail, which the dialog showed), WrapScreen on and the
# defaults' Bounce off, the rest the defaults.
[ "$(x11_hex "$admin_ini")" = "02 00 22 00 ff ff ff ff 00 00 ff ff 00 00 00 00 0a 00 02 00 00 00" ] ||
  fail "the dialog saved $(x11_hex "$admin_ini"), not 3 particles that wrap with the defaults' tail"
[ "$(x11_hex "$system_ini")" = "$system_bytes" ] || fail "the dialog's Save changed $system_ini"


# The administrator's saver, in its own window (a click ends it) and on the root window.
start admin /s
x11_wait_window '^Vornel$' >/dev/null || fail "no saver window: $(tail -n3 "$E2E_DIR/vornel.out")"
wait_lit 1 >/dev/null || fail "the saver drew nothing"
xdotool mousemove 400 300 click 1
x11_wait_exit "$E2E_PID" 10 || fail "the saver did not end after a click"
nothing_beside "the saver"
start admin -root
wait_lit 1 >/dev/null || fail "nothing drawn on the root window: $(tail -n3 "$E2E_DIR/vornel.out")"
kill -TERM "$E2E_PID"
x11_wait_exit "$E2E_PID" 10 || fail "the saver on the root window did not end on SIGTERM"
nothing_beside "the saver on the root window"

# The normal user's own settings, 200 particles that wrap round the edges: a run shows them, not
# the single dot of an empty file nor the administrator's 3 particles.
mkdir -p "$(dirname "$user_ini")"
x11_settings "$user_ini" 199 0 -1 0 0 0 0 0 0 1 0
[ "$(id -u)" = 0 ] && chown -R nobody:nogroup "$E2E_DIR/user/home"
program=$link
start user -root
own=$(wait_lit 100) || fail "the user's run does not show their 200 particles: $(lit_pixels) pixels lit"
kill -TERM "$E2E_PID"
x11_wait_exit "$E2E_PID" 10 || fail "the user's saver did not end on SIGTERM"
nothing_beside "the user's saver"

# A file put beside the program on purpose (one particle, everything off) wins for every user.
# Only in a folder of the test's own: the package's /usr stays as the package left it.
if [ -z "${VORNEL_INSTALLED_PREFIX:-}" ]; then
  x11_settings "$hacks/Vornel.ini" 0 0 0 0 0 0 0 0 0 1 0
  chmod 644 "$hacks/Vornel.ini"
  start user -root
  wait_lit 1 >/dev/null || fail "nothing drawn with the administrator's file"
  # More particles would show at once; half a second more lets a trail show if there were one.
  # A check that nothing more lights up, over a fixed time.
  sleep 0.5
  shared=$(lit_pixels)
  [ "$shared" -lt 30 ] || fail "$shared pixels lit: the user's run did not read the administrator's file"
  kill -TERM "$E2E_PID"
  x11_wait_exit "$E2E_PID" 10 || fail "the saver did not end on SIGTERM"
  [ "$(x11_hex "$hacks/Vornel.ini")" = "$(printf '00 %.0s' $(seq 1 18))01 00 00 00" ] ||
    fail "the administrator's file changed: $(x11_hex "$hacks/Vornel.ini")"
fi
echo "ok: nothing beside $hacks after the administrator's dialog and saver; the first start lit $first pixels, the user's run $own"
