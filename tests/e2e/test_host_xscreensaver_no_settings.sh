#!/usr/bin/env bash
# Under XScreenSaver (XSCREENSAVER_WINDOW set, as its daemon starts a hack) the panel's defaults
# replace every field, so the saver neither reads nor makes a settings file. Two set-ups where
# the file cannot be used: a folder named Vornel.ini beside an unpacked copy, and an installed
# copy whose user's home cannot be written (a kiosk's). In both the hack draws the defaults'
# particles in the host's window, shows no box, and no file or folder is made.
source "$E2E_LIB"
e2e_start 800x600
chmod 755 "$E2E_DIR"

# lit FILE: share of the host window's pixels whose brightest channel exceeds 16/255.
region=400x300+100+80
lit() {
  convert "$1" -crop "$region" +repage -colorspace RGB -separate -evaluate-sequence max -threshold 6.3% \
    -format '%[fx:mean]' info:
}
# blue FILE: how many of the host window's pixels are still its own blue.
blue() {
  convert "$1" -crop "$region" +repage -fill black +opaque 'rgb(0,0,255)' -fill white -opaque 'rgb(0,0,255)' \
    -colorspace Gray -format '%[fx:mean*w*h]' info:
}
# settled FILE: the saver's picture fills the host's window with particles (share in $share),
# or something else settled it: a box is shown, or the saver ended.
share=
settled() {
  x11_gone "$E2E_PID" && return 0
  [ "$(x11_count_windows '^Vornel')" = 0 ] || return 0
  [ "$(blue "$1")" = 0 ] || return 1
  share=$(lit "$1")
  awk -v f="$share" 'BEGIN { exit !(f > 0 && f < 0.5) }'
}

# check_draws HOW PROGRAM HOME AS_USER...: starts PROGRAM as XScreenSaver would, with HOME and a
# lock folder of its own, and checks that it draws in the host's window without a box; then
# ends it with SIGTERM, as the daemon does.
check_draws() {
  local how=$1 program=$2 home=$3 run
  shift 3
  run=$(dirname "$home")/run
  host_window 100 80 400 300
  "$@" env -u XDG_CONFIG_HOME XSCREENSAVER_WINDOW="$HOST_WID" HOME="$home" XDG_RUNTIME_DIR="$run" \
    "$program" --root >"$E2E_DIR/vornel.out" 2>&1 &
  E2E_PID=$!
  E2E_PIDS+=("$E2E_PID")
  x11_wait_shot draw "$X11_DRAW_SECONDS" "$E2E_DIR/shot.png" settled "$E2E_DIR/shot.png" ||
    fail "($how) no particles in the host's window: $share lit"
  [ "$(x11_count_windows '^Vornel')" = 0 ] || fail "($how) a box is shown: $(cat "$E2E_DIR/vornel.out")"
  kill -0 "$E2E_PID" 2>/dev/null || fail "($how) the saver ended"
  # A box under a host also writes its text to the standard error.
  [ ! -s "$E2E_DIR/vornel.out" ] || fail "($how) the saver said: $(cat "$E2E_DIR/vornel.out")"
  kill -TERM "$E2E_PID"
  x11_wait_exit "$E2E_PID" 10 || fail "($how) the saver did not end on SIGTERM"
  kill "$HOST_PID" 2>/dev/null || true
  wait "$HOST_PID" 2>/dev/null || true
  echo "($how) $share of the host's window lit"
}

# An unpacked copy with a folder where its settings file would be, and a home that can be written.
mkdir -p "$E2E_DIR/unpacked/home" "$E2E_DIR/Vornel.ini"
mkdir -m 700 "$E2E_DIR/unpacked/run"
check_draws "folder named Vornel.ini" "$E2E_DIR/vornel" "$E2E_DIR/unpacked/home"
[ -d "$E2E_DIR/Vornel.ini" ] && [ -z "$(ls -A "$E2E_DIR/Vornel.ini")" ] ||
  fail "the folder named Vornel.ini changed: $(ls -lA "$E2E_DIR/Vornel.ini")"
[ ! -e "$E2E_DIR/unpacked/home/.config" ] || fail "the saver made $(find "$E2E_DIR/unpacked/home" -mindepth 1)"

# An installed copy, and a home its user cannot write: as root that user is "nobody" (root
# writes anywhere), else the test's own user with the home's write permission taken away.
inst=$E2E_DIR/installed
mkdir -p "$inst/bin" "$inst/home"
cp "$E2E_DIR/vornel" "$inst/bin/vornel"
: >"$inst/bin/vornel.installed"
mkdir -m 700 "$inst/run"
chmod -R a+rX "$inst"
as_user=()
if [ "$(id -u)" = 0 ]; then
  as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
  chown nobody:nogroup "$inst/run"
else
  chmod a-w "$inst/home"
fi
"${as_user[@]}" test ! -w "$inst/home" || fail "the home can still be written"
check_draws "installed, home not writable" "$inst/bin/vornel" "$inst/home" "${as_user[@]}"
[ -z "$(ls -A "$inst/home")" ] || fail "the saver made $(find "$inst/home" -mindepth 1)"
[ ! -e "$inst/bin/Vornel.ini" ] || fail "the saver made a settings file beside the installed copy"
echo "ok: both set-ups draw without a box and make no settings file"
