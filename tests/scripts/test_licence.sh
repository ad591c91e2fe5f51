#!/usr/bin/env bash
# The licence, said in four places that must agree: LICENSE at the top of the sources (the MIT
# licence), the package's copyright file in Debian's machine-readable format (the same holder
# and year, and the same text under the name it gives), the manual page and the Windows
# program's version record (the same copyright line).
set -euo pipefail
src=${VORNEL_SOURCE:?VORNEL_SOURCE must name the source folder}
work=$(mktemp -d /tmp/vornel-licence.XXXXXX)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

license=$src/LICENSE
[ -f "$license" ] || fail "no LICENSE at the top of the sources"
[ "$(head -n1 "$license")" = "MIT License" ] || fail "LICENSE does not begin with \"MIT License\""
notice=$(sed -n 's/^Copyright (c) \(.*\)$/\1/p' "$license")
[ "$notice" = "2026 The Vornel developers" ] || fail "LICENSE's copyright notice names \"$notice\""
# The licence's own text, from the grant to the end of the disclaimer.
sed -n '/^Permission is hereby granted/,$p' "$license" >"$work/text"
[ -s "$work/text" ] || fail "LICENSE holds no permission notice"

# Debian's format: paragraphs of fields; a continuation line starts with a blank, " ." stands
# for an empty line. field PARAGRAPH NAME prints that field of the paragraph, unfolded.
copyright=$src/data/copyright
awk -v RS= -v out="$work/par" '{ print > (out NR) }' "$copyright"
field() {
  awk -v name="$2" '
    /^[^ ]/ { on = (index($0, name ":") == 1); if (on) { v = substr($0, length(name) + 2); sub(/^ /, "", v); if (v != "") print v }; next }
    on { line = substr($0, 2); print (line == "." ? "" : line) }' "$work/par$1"
}
[ "$(field 1 Format)" = "https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/" ] ||
  fail "data/copyright is not in Debian's machine-readable format: Format: $(field 1 Format)"
[ "$(field 2 Files)" = "*" ] || fail "data/copyright's second paragraph is not for every file"
[ "$(field 2 Copyright)" = "$notice" ] ||
  fail "data/copyright names \"$(field 2 Copyright)\" as the holder, LICENSE \"$notice\""
name=$(field 2 License)
[ -n "$name" ] || fail "data/copyright names no licence for the files"
found=
for p in "$work"/par*; do
  n=${p#"$work"/par}
  [ "$n" -gt 2 ] && [ "$(field "$n" License | head -n1)" = "$name" ] || continue
  field "$n" License | tail -n +2 >"$work/debian-text"
  diff -u "$work/text" "$work/debian-text" >&2 || fail "data/copyright's text of $name is not LICENSE's"
  found=1
done
[ -n "$found" ] || fail "data/copyright has no paragraph with the text of $name"

# The manual page as man shows it.
MANWIDTH=80 man -l "$src/data/vornel.6.in" 2>/dev/null | col -b >"$work/page"
sed -n '/^COPYRIGHT/,/^[A-Z]/p' "$work/page" | tr -s ' \n' '  ' >"$work/section"
grep -qF "Copyright (c) $notice." "$work/section" || fail "the manual page's COPYRIGHT does not say \"Copyright (c) $notice\""
grep -qF "MIT licence" "$work/section" || fail "the manual page's COPYRIGHT does not name the MIT licence"

rc=$src/platform/win32/vornel.rc
line=$(sed -n 's/^ *VALUE "LegalCopyright", "\(.*\)"$/\1/p' "$rc")
[ "$line" = "Copyright (c) $notice" ] || fail "the version record's LegalCopyright is \"$line\""
echo "ok: Copyright (c) $notice, $name (the MIT licence) in all four"
