#!/usr/bin/env bash
# The installed manual page: man renders it without a warning, and it names every option that
# XScreenSaver's settings panel can put on the command line (the installed vornel.xml's args).
set -euo pipefail
build=${VORNEL_BUILD:?VORNEL_BUILD must name the build folder}
work=$(mktemp -d /tmp/vornel-man.XXXXXX)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$work/usr" >/dev/null
page=$work/usr/share/man/man6/vornel.6.gz
xml=$work/usr/share/xscreensaver/config/vornel.xml
[ -f "$page" ] || fail "cmake --install put no share/man/man6/vornel.6.gz"
warnings=$(MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null || true)
[ -z "$warnings" ] || fail "man warns: $warnings"
MANWIDTH=80 man -l "$page" 2>/dev/null | col -b >"$work/page.txt"
grep -q '^NAME' "$work/page.txt" || fail "the page did not render: $(head -n5 "$work/page.txt")"

options=$(grep -oE 'arg(-set|-unset)?="[^"]*"' "$xml" | sed -E 's/^[^"]*"//; s/[ "].*//' | sort -u)
[ -n "$options" ] || fail "no option found in $xml"
for o in $options; do
  grep -qF -- "$o" "$work/page.txt" || fail "the manual page does not name $o, which vornel.xml uses"
done
echo "ok: no warning; names $(echo $options)"
