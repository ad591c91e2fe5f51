#!/usr/bin/env bash
# vornel-config --add-to-xscreensaver on a user without ~/.xscreensaver: the file is made from
# XScreenSaver's defaults (a small app-defaults file of the test's own), every one of their
# hacks kept after Vornel's, no backup of a file that was not there; a second run changes
# nothing. With --select, on a file with and without a "mode:" line, Vornel becomes the one hack
# the daemon runs (its place in the list counted as the daemon counts it, disabled entries too),
# every other line kept, and a second run changes nothing. Run as root, it says on standard error
# that it wrote root's own file; run as anyone else it says nothing there. Without HOME, or
# without defaults to make the list from, it fails with one line and makes nothing.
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

# --select: on the file just made (no "mode:" line), then on one with a list of the user's whose
# third entry is Vornel after a disabled one, with "mode:" and "selected:" lines of its own.
add_selected() { env HOME="$dir/home" VORNEL_XSCREENSAVER_DEFAULTS="$dir/defaults" "$config" --add-to-xscreensaver --select; }
resources() { grep -E '^(mode|selected):' "$file" | tr -s '\t ' ' ' | paste -sd '|'; }
out=$(add_selected 2>"$dir/err") || fail "--select: status $?: $out"
[ "$(resources)" = "mode: one|selected: 0" ] || fail "--select on a file without mode: $(resources)"
# Only those two lines are new.
diff <(grep -vE '^(mode|selected):' "$file") "$dir/first" >/dev/null || fail "--select changed other lines: $(diff "$file" "$dir/first")"
cp "$file" "$dir/selected"
add_selected >/dev/null 2>&1 || fail "a second --select failed"
cmp -s "$file" "$dir/selected" || fail "a second --select changed the file"
printf '%s\n' '# XScreenSaver Preferences File' 'mode:		random' 'selected:		4' 'timeout:	0:05:00' \
  'programs:								      \' \
  '				maze -root				    \n\' \
  '-				grav -root				    \n\' \
  '				vornel --root				    \n\' \
  '				attraction -root			    \n' '' 'lock:		False' >"$file"
cp "$file" "$dir/user"
out=$(add_selected 2>"$dir/err") || fail "--select on the user's list: status $?: $out"
[ "$(resources)" = "mode: one|selected: 2" ] || fail "--select on a list with Vornel third: $(resources)"
diff <(grep -vE '^(mode|selected):' "$file") <(grep -vE '^(mode|selected):' "$dir/user") >/dev/null ||
  fail "--select changed other lines: $(diff "$file" "$dir/user")"
cmp -s "$file.vornel-backup" "$dir/user" || fail "the old file was not kept as the backup"
cp "$file" "$dir/selected"
add_selected >/dev/null 2>&1 || fail "a second --select failed"
cmp -s "$file" "$dir/selected" || fail "a second --select changed the file"
# The note on standard error: root's run says which file it wrote, in one line; a normal user's
# run says nothing there.
if [ "$(id -u)" = 0 ]; then
  [ "$(wc -l <"$dir/err")" = 1 ] && grep -q "^vornel-config: note: run as root, this wrote $file as root's own file" "$dir/err" ||
    fail "as root: no one-line note naming $file: $(cat "$dir/err")"
  chmod 755 "$dir"
  mkdir "$dir/user-home"
  chown nobody:nogroup "$dir/user-home"
  out=$(setpriv --reuid=nobody --regid=nogroup --clear-groups env HOME="$dir/user-home" \
          VORNEL_XSCREENSAVER_DEFAULTS="$dir/defaults" "$config" --add-to-xscreensaver --select 2>"$dir/err") ||
    fail "as a normal user: status $?: $out $(cat "$dir/err")"
  [ "$(grep -E '^(mode|selected):' "$dir/user-home/.xscreensaver" | tr -s '\t ' ' ' | paste -sd '|')" = "mode: one|selected: 0" ] ||
    fail "as a normal user: no file with Vornel selected"
fi
[ ! -s "$dir/err" ] || fail "a normal user's run said: $(cat "$dir/err")"
rc=0; "$config" --select >/dev/null 2>"$dir/err" || rc=$?
[ "$rc" = 2 ] && [ "$(wc -l <"$dir/err")" = 1 ] || fail "--select alone: status $rc, $(cat "$dir/err")"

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

# --first-start FOLDER: the saver's file, beside the program when that folder can hold it, else
# the user's (folder and all), filled with the defaults and named on standard output; a file
# that is there already, even empty, is left as it is and nothing is printed.
first() { env -u XDG_CONFIG_HOME HOME="$1" "$config" --first-start "$2"; }
mkdir -p "$dir/fs/bin" "$dir/fs/home" && : >"$dir/fs/blocked"
out=$(first "$dir/fs/home" "$dir/fs/bin") || fail "--first-start: status $?"
[ "$out" = "$dir/fs/bin/Vornel.ini" ] && [ "$(wc -c <"$dir/fs/bin/Vornel.ini")" = 22 ] || fail "--first-start beside: '$out'"
out=$(first "$dir/fs/home" "$dir/fs/bin") && [ -z "$out" ] || fail "--first-start again: '$out'"
user=$dir/fs/home/.config/vornel/Vornel.ini
out=$(first "$dir/fs/home" "$dir/fs/blocked") || fail "--first-start blocked: status $?"
[ "$out" = "$user" ] && [ "$(wc -c <"$user")" = 22 ] || fail "--first-start in the user's folder: '$out'"
: >"$user"
out=$(first "$dir/fs/home" "$dir/fs/blocked") && [ -z "$out" ] && [ ! -s "$user" ] || fail "an empty user file was replaced: '$out'"
rc=0; first "$dir/fs/blocked" "$dir/fs/blocked" >"$dir/out" 2>"$dir/err" || rc=$?
[ "$rc" != 0 ] && [ "$(wc -l <"$dir/err")" = 1 ] && grep -qF "$dir/fs/blocked" "$dir/err" && [ ! -s "$dir/out" ] ||
  fail "--first-start with nowhere to write: status $rc, $(cat "$dir/err")"
echo "ok: ~/.xscreensaver made from the defaults with Vornel first; --select makes it the one hack; a second run changes nothing; unreadable files refused; --first-start writes the default file once, where the saver reads it"
