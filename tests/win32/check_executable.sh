#!/usr/bin/env bash
# The installed file itself: a 64-bit Windows program for the GUI subsystem (no console), that
# needs no DLL but the system's own, with exactly the version record of the product, the
# 766-byte invisible pointer and a manifest that declares DPI awareness.
# Usage: check_executable.sh Vornel.scr
set -euo pipefail
scr=${1:?usage: check_executable.sh Vornel.scr}
here=$(cd "$(dirname "$0")" && pwd)
dir=$(mktemp -d /tmp/vornel-scr.XXXXXX)
trap 'rm -rf "$dir"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
objdump=x86_64-w64-mingw32-objdump

headers=$("$objdump" -p "$scr")
grep -q '^Magic[[:space:]]*020b' <<<"$headers" || fail "not a 64-bit (PE32+) program"
grep -Eq '^Subsystem[[:space:]]+00000002' <<<"$headers" || fail "not the GUI subsystem: $(grep Subsystem <<<"$headers")"
# Self-contained: only the system's DLLs, none of the compiler's run time.
dlls=$(sed -nE 's/^[[:space:]]*DLL Name: (.*)$/\1/p' <<<"$headers" | tr 'A-Z' 'a-z' | sort)
while read -r dll; do
  case "$dll" in
    kernel32.dll|user32.dll|gdi32.dll|advapi32.dll|shell32.dll|ole32.dll|msvcrt.dll) ;;
    *) fail "needs $dll" ;;
  esac
done <<<"$dlls"

# The version record, read back with the resource tool and a short reader.
wrestool -x --raw --type=16 "$scr" >"$dir/version.bin"
"${CXX:-c++}" -std=c++20 -o "$dir/read_version" "$here/read_version.cpp"
"$dir/read_version" <"$dir/version.bin" >"$dir/version.txt"
cat >"$dir/expected.txt" <<'TXT'
root VS_VERSION_INFO
fixed file 1.0.0.0 product 1.0.0.0 type 1
string 040904B0 ProductName=Vornel
string 040904B0 InternalName=Vornel
string 040904B0 OriginalFilename=Vornel.scr
string 040904B0 FileVersion=1.00
string 040904B0 ProductVersion=1.00
translation Translation 0409 1200
TXT
diff -u "$dir/expected.txt" "$dir/version.txt" >&2 || fail "the version record is not the product's"

# The pointer: one icon image, the 744-byte image of the 766-byte icon file described (the file's
# header and directory become the resource's group directory), every pixel transparent.
wrestool -x --raw --type=icon "$scr" >"$dir/pointer.bin"
hex() { od -An -tx1 -v | tr -s ' \n' '  ' | sed -E 's/^ +//; s/ +$//'; }
[ "$(stat -c %s "$dir/pointer.bin")" = 744 ] || fail "the pointer image has $(stat -c %s "$dir/pointer.bin") bytes"
[ "$(head -c 16 "$dir/pointer.bin" | hex)" = "28 00 00 00 20 00 00 00 40 00 00 00 01 00 04 00" ] ||
  fail "the pointer image is not 32 x 32 in 16 colours"
[ "$(tail -c 640 "$dir/pointer.bin" | head -c 512 | tr -d '\000' | wc -c)" = 0 ] || fail "a colour pixel is not 0"
[ "$(tail -c 128 "$dir/pointer.bin" | tr -d '\377' | wc -c)" = 0 ] || fail "a mask bit is clear"
if [ -n "${W32_ICON:-}" ]; then
  [ "$(stat -c %s "$W32_ICON")" = 766 ] || fail "the generated icon file has $(stat -c %s "$W32_ICON") bytes"
  [ "$(head -c 22 "$W32_ICON" | hex)" = "00 00 01 00 01 00 20 20 10 00 00 00 00 00 e8 02 00 00 16 00 00 00" ] ||
    fail "the generated icon file's header and directory are not the description's"
  tail -c 744 "$W32_ICON" | cmp -s - "$dir/pointer.bin" || fail "the embedded image is not the generated file's"
fi

# The manifest: DPI aware, UTF-8 file names, run as the user who starts it.
wrestool -x --raw --type=24 "$scr" >"$dir/manifest.xml"
grep -q '<dpiAware[^>]*>true</dpiAware>' "$dir/manifest.xml" || fail "the manifest does not declare DPI awareness"
grep -q '<activeCodePage[^>]*>UTF-8</activeCodePage>' "$dir/manifest.xml" || fail "the manifest does not ask for UTF-8"
grep -q 'level="asInvoker"' "$dir/manifest.xml" || fail "the manifest asks for elevation"
echo "ok"
