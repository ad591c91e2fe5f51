#!/usr/bin/env bash
# The real program with a command line it cannot use: one line on standard error, exit status
# 2, and nothing else: no display is needed, no settings file is made. A bad host option is
# one of them (no full-screen window of its own instead), and so is a number outside the
# option's range, with two dashes or one. --help and --version of the program
# and of its tools: standard output, status 0, nothing on standard error, nothing made.
set -euo pipefail
dir=$(mktemp -d "${TMPDIR:-/tmp}/vornel-cli.XXXXXX")
trap 'rm -rf "$dir"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
cp "${E2E_BIN:?}/vornel" "$dir/vornel"
mkdir -m 700 "$dir/run"

check() {
  local expect=$1; shift
  local rc=0
  env -u DISPLAY -u XSCREENSAVER_WINDOW XDG_RUNTIME_DIR="$dir/run" XDG_CONFIG_HOME="$dir/config" \
    "$dir/vornel" "$@" >"$dir/out" 2>"$dir/err" || rc=$?
  [ "$rc" -eq 2 ] || fail "$*: exit status $rc, expected 2 ($(cat "$dir/err"))"
  [ "$(wc -l <"$dir/err")" -eq 1 ] || fail "$*: expected one line, got: $(cat "$dir/err")"
  grep -qF -- "vornel: $expect" "$dir/err" || fail "$*: message lacks '$expect': $(cat "$dir/err")"
  [ ! -s "$dir/out" ] || fail "$*: wrote to standard output"
  [ ! -e "$dir/Vornel.ini" ] && [ ! -e "$dir/config" ] || fail "$*: a settings file was made"
}
check '--particles needs a whole number from 2 to 2000, not "lots"' --particles lots
check '--tail-length needs a whole number from 2 to 200, not "99999"' --root --tail-length 99999
# Outside the panel's range (the settings file still takes these), and with one dash.
check '--particles needs a whole number from 2 to 2000, not "100000"' --particles 100000
check '--particles needs a whole number from 2 to 2000, not "1"' --particles 1
check '-particles needs a whole number from 2 to 2000, not "0"' -particles 0
check '-tail-length needs a whole number from 2 to 200, not "0"' /s -tail-length 0
check '--collision-phases needs a whole number from 1 to 10, not "11"' --collision-phases=11
check '-gravity-phases needs a whole number from 1 to 4, not "5"' -root -gravity-phases 5
check '-trails takes no value' -trails=yes
check '--gravity-phases needs a number' --wrap --gravity-phases
check 'unknown option "--particle"' --particle 5
check 'unknown option "--frobnicate"' -root --frobnicate
check 'unknown option "--no-fps"' /s --no-fps
check '-window-id needs a window id (0x and hexadecimal digits, or decimal), not "zzz"' -window-id zzz
check '-window-id needs a window id' -window-id
check '--window-id needs a window id' --root --window-id 0x

# asked PROGRAM EXPECTED ARG...: status 0, EXPECTED on standard output, standard error empty.
asked() {
  local program=$1 expect=$2; shift 2
  local rc=0
  env -u DISPLAY -u XSCREENSAVER_WINDOW XDG_RUNTIME_DIR="$dir/run" XDG_CONFIG_HOME="$dir/config" \
    "$program" "$@" >"$dir/out" 2>"$dir/err" || rc=$?
  [ "$rc" -eq 0 ] || fail "$program $*: exit status $rc ($(cat "$dir/err"))"
  [ ! -s "$dir/err" ] || fail "$program $*: wrote to standard error: $(cat "$dir/err")"
  grep -qF -- "$expect" "$dir/out" || fail "$program $*: output lacks '$expect': $(cat "$dir/out")"
  [ ! -e "$dir/Vornel.ini" ] && [ ! -e "$dir/config" ] || fail "$program $*: a settings file was made"
}
version=$(sed -n 's/^project(Vornel VERSION \([0-9.]*\).*/\1/p' "${VORNEL_SOURCE:?}/CMakeLists.txt")
[ -n "$version" ] || fail "no version in CMakeLists.txt"
asked "$dir/vornel" "usage: vornel" --help
for part in "/p TEXT" "-window-id ID" "--particles N" "--no-line-up" "Settings: Vornel.ini beside" "XDG_CONFIG_HOME"; do
  grep -qF -- "$part" "$dir/out" || fail "vornel --help lacks '$part'"
done
asked "$dir/vornel" "usage: vornel" --wrap --help
# One dash: "-particles", whose second character is the preview's, is the saver's option here.
asked "$dir/vornel" "usage: vornel" -particles 800 -help
asked "$dir/vornel" "usage: vornel" -collisions --help
asked "$dir/vornel" "vornel $version" -version
asked "$dir/vornel" "vornel $version" --version
[ "$(cat "$dir/out")" = "vornel $version" ] || fail "vornel --version printed: $(cat "$dir/out")"
asked "$E2E_BIN/vornel-render" "usage: vornel-render" --help
asked "$E2E_BIN/vornel-render" "vornel-render $version" --version
asked "$E2E_BIN/vornel-config" "usage: vornel-config" --help
asked "$E2E_BIN/vornel-config" "vornel-config $version" --version
echo "ok: bad command lines end with status 2 and one line; --help and --version answer"
