#!/usr/bin/env bash
# vornel-icon from the outside: the application icon as an RGBA PNG of the size asked for, a
# rounded square with clear corners; a size it cannot make or a file it cannot write is refused
# with one line and no file.
set -euo pipefail
icon=$1
dir=$(mktemp -d /tmp/vornel-icon-test.XXXXXX)
trap 'rm -rf "$dir"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# ihdr FILE: the width, height, bit depth and colour type in the PNG's header chunk.
ihdr() {
  [ "$(od -An -tx1 -j12 -N4 "$1" | tr -d ' ')" = 49484452 ] || { echo "no IHDR"; return; }
  od -An -tu1 -j16 -N10 "$1" | awk '{ print $1 * 16777216 + $2 * 65536 + $3 * 256 + $4, $5 * 16777216 + $6 * 65536 + $7 * 256 + $8, $9, $10 }'
}
# alpha FILE X Y: the pixel's alpha, 0 to 255.
alpha() { convert "$1" -alpha extract -crop "1x1+$2+$3" -format '%[fx:int(255*p{0,0}+0.5)]' info:; }

for side in 16 37 256; do
  "$icon" "$side" "$dir/$side.png"
  # The PNG header itself says what the file is (8 bits a channel, colour type 6: red, green, blue
  # and alpha), where ImageMagick's words for it differ from one version to the next.
  [ "$(ihdr "$dir/$side.png")" = "$side $side 8 6" ] || fail "$side: width, height, depth, colour type: $(ihdr "$dir/$side.png")"
  # ImageMagick 6 says "false", 7 "False".
  [ "$(identify -format '%w %h %[opaque]' "$dir/$side.png" | tr A-Z a-z)" = "$side $side false" ] ||
    fail "$side: as ImageMagick reads it: $(identify -format '%w x %h, %[channels], opaque %[opaque]' "$dir/$side.png")"
  [ "$(alpha "$dir/$side.png" 0 0)" -lt 32 ] || fail "$side: the corner is not clear"
  [ "$(alpha "$dir/$side.png" $((side / 2)) $((side / 2)))" = 255 ] || fail "$side: the middle is not opaque"
done
# Drawn from one description: the same pixels every time.
"$icon" 256 "$dir/again.png"
[ "$(compare -metric AE "$dir/256.png" "$dir/again.png" null: 2>&1)" = 0 ] || fail "two runs drew different icons"

for bad in 0 1025 -3 12a "" 1e2; do
  rc=0
  "$icon" "$bad" "$dir/bad.png" 2>"$dir/err" || rc=$?
  [ "$rc" = 2 ] || fail "side '$bad': status $rc"
  [ "$(wc -l <"$dir/err")" = 1 ] || fail "side '$bad': $(cat "$dir/err")"
  [ ! -e "$dir/bad.png" ] || fail "side '$bad' wrote a file"
done
rc=0
"$icon" 16 2>"$dir/err" || rc=$?
[ "$rc" = 2 ] && grep -q '^usage: vornel-icon' "$dir/err" || fail "no usage line without a file (status $rc)"

mkdir "$dir/locked"
chmod 500 "$dir/locked"
if [ ! -w "$dir/locked" ]; then
  rc=0
  "$icon" 16 "$dir/locked/icon.png" 2>"$dir/err" || rc=$?
  [ "$rc" = 1 ] || fail "an unwritable folder: status $rc"
  grep -q '^vornel-icon: cannot write' "$dir/err" || fail "an unwritable folder: $(cat "$dir/err")"
fi
rc=0
"$icon" 16 "$dir/none/icon.png" 2>"$dir/err" || rc=$?
[ "$rc" = 1 ] || fail "a missing folder: status $rc"
[ -z "$(ls -A "$dir/locked")" ] || fail "a file was left behind"
echo "ok"
