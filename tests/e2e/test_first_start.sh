#!/usr/bin/env bash
# scripts/run's first start, on a fresh copy of a build: without a settings file it writes the
# default settings before the saver starts, so a lively population shows at once, not the one
# dot of an empty file; a settings file that exists, empty or not, is left as it is, and a start
# that only asks for the usage or the version writes none.
source "$E2E_LIB"
e2e_start 1920x1080
start=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)/scripts/start
build=$E2E_DIR/build
mkdir -p "$build/bin"
cp "$E2E_BIN/vornel" "$E2E_BIN/vornel-config" "$build/bin/"

# shown FILE PIXELS: the saver's picture is on the screen, black with at least PIXELS lit (the
# count in $n), not what was there before its first frame (FLTK's grey, Xvfb's weave); or the
# saver has ended, which the caller tells apart.
shown() {
  n=$(x11_lit_pixels "$1")
  { [ "$n" -ge "$2" ] && [ "$n" -lt $((1920 * 1080 / 10)) ]; } || x11_gone "$pid"
}

# start_and_shoot NAME PIXELS: starts the saver through scripts/start, waits for its window and
# for a picture with at least PIXELS lit pixels, and ends it; prints the count.
start_and_shoot() {
  "$start" "$build" >"$E2E_DIR/$1.out" 2>&1 &
  pid=$!
  E2E_PIDS+=("$pid")
  x11_wait_window '^Vornel$' >/dev/null || fail "$1: no saver window: $(cat "$E2E_DIR/$1.out")"
  n=0
  x11_wait_shot draw "$X11_DRAW_SECONDS" "$E2E_DIR/$1.png" shown "$E2E_DIR/$1.png" "$2" ||
    fail "$1: no picture with $2 lit pixels: $n lit"
  kill -0 "$pid" 2>/dev/null || fail "$1: the saver ended by itself: $(cat "$E2E_DIR/$1.out")"
  kill "$pid"
  x11_wait_exit "$pid" 10 || fail "$1: the saver did not end on SIGTERM"
  echo "$n"
}

[ ! -e "$build/bin/Vornel.ini" ] || fail "the fresh build already has settings"
# Asking for the usage or the version is not a first start: the program reads no settings then.
for ask in --help --version "--particles 5 --help"; do
  # shellcheck disable=SC2086
  "$start" "$build" $ask >"$E2E_DIR/ask.out" 2>&1 || fail "$ask: status $?: $(cat "$E2E_DIR/ask.out")"
  [ -s "$E2E_DIR/ask.out" ] || fail "$ask printed nothing"
  [ ! -e "$build/bin/Vornel.ini" ] || fail "$ask wrote the settings file"
done
first=$(start_and_shoot first 2000)
[ "$(stat -c %s "$build/bin/Vornel.ini")" = 22 ] || fail "no 22-byte settings file after the first start"
grep -q "default settings written to $build/bin/Vornel.ini" "$E2E_DIR/first.out" ||
  fail "the first start does not say where it wrote the settings: $(cat "$E2E_DIR/first.out")"
# A single particle lights a few dozen pixels; the defaults light thousands.
[ "$first" -ge 2000 ] || fail "the first start shows $first lit pixels"
particles=$(( $(od -An -td2 -N2 "$build/bin/Vornel.ini") + 1 ))
[ "$particles" -ge 100 ] || fail "the first start's settings hold $particles particles"

# A file the user has (here the program's own empty one) is theirs: nothing is written.
: >"$build/bin/Vornel.ini"
again=$(start_and_shoot again 1)
[ "$(stat -c %s "$build/bin/Vornel.ini")" = 0 ] || fail "an existing settings file was overwritten"
! grep -q "written" "$E2E_DIR/again.out" || fail "a later start wrote settings: $(cat "$E2E_DIR/again.out")"
[ "$again" -lt "$first" ] || fail "an empty file lit as much as the defaults ($again pixels)"
echo "ok: first start wrote $particles particles and lit $first pixels; an empty file gave $again"
