#!/usr/bin/env bash
# The installed manual page: man renders it without a warning, and it names every option that
# XScreenSaver's settings panel can put on the command line (the installed vornel.xml's args).
# The documented ranges are the panel's: each number option's range and default in the page's
# option list, its field's useful range in the page's table of settings, and both in the
# README's table of options and the table of settings in docs/design.md are vornel.xml's (which
# the build writes from the table of options, as it writes the page's numbers), and so is the
# README's default of each pair of switches and of the edge modes. vornel-config refuses a page
# source with a placeholder it cannot fill.
set -euo pipefail
build=${VORNEL_BUILD:?VORNEL_BUILD must name the build folder}
src=${VORNEL_SOURCE:?VORNEL_SOURCE must name the source folder}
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

# The panel's number controls: "--particles 2 2000 300" per line.
sed -nE 's/.*<number [^>]*arg="(--[a-z-]+) %"[^>]*low="([0-9-]+)" high="([0-9-]+)" default="([0-9-]+)".*/\1 \2 \3 \4/p' \
  "$xml" >"$work/numbers"
[ "$(wc -l <"$work/numbers")" -ge 4 ] || fail "vornel.xml has $(wc -l <"$work/numbers") number controls, not the four counts and phases"
# Wide enough that no row or paragraph of the page wraps inside a number or an option's name.
MANWIDTH=250 man -l "$page" 2>/dev/null | col -bx >"$work/wide.txt"
# The documents' tables, one line per row, the cells split at " | ".
grep -h '^| ' "$src/README.md" "$src"/docs/*.md | sed -E 's/^\| //; s/ \|$//' >"$work/readme-rows"
# The fields of the settings file that the number options set, as the page's table names them.
declare -A field=([--particles]=ParticleMax [--tail-length]=TailMax
                  [--collision-phases]=CollisionPhases [--gravity-phases]=GravityPhases)
checked=0
while read -r o low high default; do
  range="$low to $high"
  f=${field[$o]:-}
  [ -n "$f" ] || fail "$o: a number option this test does not know the field of"

  entry=$(awk -v o="$o" '$1 == o { on = 1; next } on && NF == 0 { exit } on { printf "%s ", $0 }' "$work/wide.txt" |
    tr -s ' ')
  [[ "$entry" == *"(in the settings panel $range, by default $default)"* ]] ||
    fail "the page's entry for $o says \"$entry\", not the panel's $range, by default $default"
  useful=$(awk -v f="$f" '$1 ~ /^[0-9]+$/ && $2 == f { n = split($0, c, /   +/); print c[n]; exit }' "$work/wide.txt")
  [ "$useful" = "$range" ] || fail "the page's table gives $f a useful range of \"$useful\", the panel $range"

  # docs/design.md's table of settings names the option as "(`--particles N`)", its useful
  # range in the fourth cell; the README's table of options has a row that begins with it and
  # ends with its useful range and its default. One row each.
  row=$(grep -F "(\`$o N\`)" "$work/readme-rows" || true)
  [ "$(grep -c . <<<"$row")" = 1 ] || fail "docs/design.md's table of settings has not one row for $o: $row"
  readme_range=$(awk -F ' \\| ' '{ print $4 }' <<<"$row")
  [ "$readme_range" = "$range" ] || fail "docs/design.md gives $o a useful range of \"$readme_range\", the panel $range"
  row=$(grep -F "\`$o N\` | " "$work/readme-rows" || true)
  [ "$(grep -c . <<<"$row")" = 1 ] || fail "the README's table of options has not one row for $o: $row"
  readme_range=$(awk -F ' \\| ' '{ print $(NF - 1) }' <<<"$row")
  [ "$readme_range" = "$range" ] || fail "the README gives $o a useful range of \"$readme_range\", the panel $range"
  readme_default=$(awk -F ' \\| ' '{ print $NF }' <<<"$row")
  [ "$readme_default" = "$default" ] || fail "the README gives $o the default \"$readme_default\", the panel $default"
  checked=$((checked + 1))
done <"$work/numbers"

# The switches' defaults: the README's row for a pair of switches, or for the edge modes, ends
# with the one in force by default as vornel.xml has it (a check box that writes --no-X when
# cleared is ticked by default, one that writes --X is not; the edge menu's default writes
# nothing). "no line-up" stands for --no-line-up.
{ sed -nE 's/.*<boolean [^>]*arg-unset="--no-([a-z-]+)".*/--\1/p; s/.*<boolean [^>]*arg-set="--([a-z-]+)".*/--no-\1/p' "$xml"
  grep -E '<option ' "$xml" | grep -v 'arg-set=' | sed -nE 's/.*<option id="([a-z-]+)".*/--\1/p'; } >"$work/switches"
[ "$(grep -c . "$work/switches")" -ge 4 ] || fail "vornel.xml gives $(grep -c . "$work/switches") switch defaults: $(cat "$work/switches")"
switches=0
while read -r o; do
  # The row whose first cell lists several options, this one among them.
  row=$(awk -F ' \\| ' -v o="\`$o\`" 'index($1, o) && index($1, ", ")' "$work/readme-rows")
  [ -n "$row" ] || continue  # --no-fps: a box of its own, whose row says "off"
  readme_default=$(awk -F ' \\| ' '{ print $NF }' <<<"$row" | tr ' ' -)
  [ "--$readme_default" = "$o" ] || fail "the README gives the default \"$(awk -F ' \\| ' '{ print $NF }' <<<"$row")\" where the panel's is $o"
  switches=$((switches + 1))
done <"$work/switches"
[ "$switches" = 4 ] || fail "the README has rows for $switches of the panel's four switch defaults"

# A placeholder that names no number option, or no placeholder at all, fails and writes nothing.
for bad in '@RANGE(--trails)@' '@RANGE(--particles)' '@LOW(--particles)@' 'mail@example'; do
  printf '.TH X 6\n%s\n' "$bad" >"$work/bad.6.in"
  status=0
  "$build/bin/vornel-config" --man "$work/bad.6.in" "$work/bad.6" 2>"$work/bad.err" || status=$?
  [ "$status" = 2 ] || fail "vornel-config --man with \"$bad\": status $status, not 2"
  grep -q 'bad.6.in:2: ' "$work/bad.err" || fail "vornel-config --man with \"$bad\" said: $(cat "$work/bad.err")"
  [ ! -e "$work/bad.6" ] || fail "vornel-config --man with \"$bad\" wrote a page"
done
echo "ok: no warning; names $(echo $options); the ranges of $checked number options agree"
