#!/usr/bin/env bash
# vornel-config --add-to-xscreensaver on a user without ~/.xscreensaver: the file is made from
# XScreenSaver's defaults (a small app-defaults file of the test's own), every one of their
# hacks kept after Vornel's, no backup of a file that was not there; a second run changes
# nothing. Without HOME, or without defaults to make the list from, it fails with one line and
# makes nothing.
set -euo pipefail
config=$1
dir=$(mktemp -d /tmp/vornel-config-test.XXXXXX)
trap 'rm -rf "$dir"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

mkdir "$dir/home"
printf '%s\n' '*timeout:		0:10:00' \
  '*programs:								      \' \
  '				maze --root				    \n\' \
  '- GL: 				superquadrics --root			    \n\' \
  '				attraction --root			    \n' '' '*lock: False' >"$dir/defaults"
add() { env HOME="$dir/home" VORNEL_XSCREENSAVER_DEFAULTS="$dir/defaults" "$config" --add-to-xscreensaver; }

out=$(add) || fail "status $?: $out"
grep -q 'restart' <<<"$out" || fail "no word of restarting the daemon: $out"
file=$dir/home/.xscreensaver
[ -f "$file" ] || fail "no ~/.xscreensaver made"
[ ! -e "$file.vornel-backup" ] || fail "a backup of a file that did not exist"
# The hacks in order, each entry's command alone.
hacks=$(perl -0777 -ne 's/\\\n//g; /^programs:(.*)$/m or exit 1; print join("|", map { s/^\s+|\s+$//gr =~ s/\s+/ /gr } split(/\\n/, $1))' "$file")
[ "$hacks" = "vornel --root|maze --root|- GL: superquadrics --root|attraction --root" ] || fail "the list is '$hacks'"
! grep -q 'timeout\|lock' "$file" || fail "other defaults were copied: $(cat "$file")"
cp "$file" "$dir/first"
add >/dev/null || fail "a second run failed"
cmp -s "$file" "$dir/first" || fail "a second run changed the file"

# Cannot be done: status 1, one line, nothing made.
rm "$file"
rc=0; env HOME="$dir/home" VORNEL_XSCREENSAVER_DEFAULTS="$dir/none" "$config" --add-to-xscreensaver >"$dir/out" 2>"$dir/err" || rc=$?
[ "$rc" = 1 ] && [ "$(wc -l <"$dir/err")" = 1 ] && grep -q '^vornel-config: ' "$dir/err" || fail "without defaults: status $rc, $(cat "$dir/err")"
[ ! -e "$file" ] || fail "a file was made without defaults"
rc=0; env -u HOME "$config" --add-to-xscreensaver 2>"$dir/err" || rc=$?
[ "$rc" = 1 ] && grep -q '^vornel-config: HOME' "$dir/err" || fail "without HOME: status $rc, $(cat "$dir/err")"
# A file that opens but cannot be read (a folder): status and one line, not a crash.
mkdir "$file"
rc=0; env HOME="$dir/home" VORNEL_XSCREENSAVER_DEFAULTS="$dir/defaults" "$config" --add-to-xscreensaver 2>"$dir/err" || rc=$?
[ "$rc" = 1 ] && [ "$(cat "$dir/err")" = "vornel-config: cannot read $file" ] || fail "~/.xscreensaver a folder: status $rc, $(cat "$dir/err")"
rc=0; "$config" --man "$dir/home" "$dir/page.6" 2>"$dir/err" || rc=$?
[ "$rc" = 2 ] && [ "$(cat "$dir/err")" = "vornel-config: cannot read $dir/home" ] || fail "--man of a folder: status $rc, $(cat "$dir/err")"
[ ! -e "$dir/page.6" ] || fail "--man of a folder wrote a page"
echo "ok: ~/.xscreensaver made from the defaults with Vornel first; a second run changes nothing; unreadable files refused"
