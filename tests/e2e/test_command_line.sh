#!/usr/bin/env bash
# The real program with a command line it cannot use: one line on standard error, exit status
# 2, and nothing else: no display is needed, no settings file is made.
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
check '--particles needs a whole number from -32767 to 32768, not "lots"' --particles lots
check '--tail-length needs a whole number' --root --tail-length 99999
check '--gravity-phases needs a number' --wrap --gravity-phases
check 'unknown option "--particle"' --particle 5
check 'unknown option "--frobnicate"' -root --frobnicate
check 'unknown option "--no-fps"' /s --no-fps
echo "ok: bad command lines end with status 2 and one line"
