#!/usr/bin/env bash
# The installed file itself: a 64-bit Windows program for the GUI subsystem (no console), that
# needs no DLL but the system's own, with exactly the version record of the product, the
# application icon first, the 766-byte invisible pointer and a manifest that declares DPI
# awareness; and gravity kernels whose wide vectors are safe on Windows' stack.
# Usage: check_executable.sh Vornel.scr KERNEL_OBJECT...
set -euo pipefail
usage="usage: check_executable.sh Vornel.scr KERNEL_OBJECT..."
scr=${1:?$usage}
shift
[ "$#" -gt 0 ] || { echo "$usage" >&2; exit 2; }
kernels=("$@")
here=$(cd "$(dirname "$0")" && pwd)
dir=$(mktemp -d "${TMPDIR:-/tmp}/vornel-scr.XXXXXX")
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
string 040904B0 LegalCopyright=Copyright (c) 2026 The Vornel developers
translation Translation 0409 1200
TXT
diff -u "$dir/expected.txt" "$dir/version.txt" >&2 || fail "the version record is not the product's"

# Icon groups in resource order (the first is the one Explorer shows) and the images of one.
hex() { od -An -tx1 -v | tr -s ' \n' '  ' | sed -E 's/^ +//; s/ +$//'; }
u16() { od -An -tu2 -j "$2" -N 2 "$1" | tr -d ' '; }
u32() { od -An -tu4 -j "$2" -N 4 "$1" | tr -d ' '; }
groups=$(wrestool -l --type=group_icon "$scr" | sed -nE 's/^--type=14 --name=([0-9]+) .*/\1/p' | tr '\n' ' ')
[ "$groups" = "100 101 " ] || fail "the icon groups are '$groups', not the application icon's 100 and the pointer's 101"
# group_images NAME: the icon resource number of each image of the group, in its order.
group_images() {
  wrestool -x --raw --type=group_icon --name="$1" "$scr" >"$dir/group$1.bin"
  local count i
  count=$(u16 "$dir/group$1.bin" 4)
  for ((i = 0; i < count; i++)); do u16 "$dir/group$1.bin" $((6 + 14 * i + 12)); done
}

# The application icon, the first group: 16, 32, 48 and 256 pixels in 32 bits with alpha, each
# a mostly opaque image with bright particles on it, and the images those of the generated file.
wrestool -x --type=group_icon --name=100 "$scr" >"$dir/app.ico"
sizes=$(icotool -l "$dir/app.ico" | sed -nE 's/.*--width=([0-9]+) --height=([0-9]+) --bit-depth=([0-9]+).*/\1x\2x\3/p' | tr '\n' ' ')
[ "$sizes" = "16x16x32 32x32x32 48x48x32 256x256x32 " ] || fail "the application icon's images are '$sizes'"
mkdir "$dir/app"
icotool -x -o "$dir/app" "$dir/app.ico"
for png in "$dir"/app/*.png; do
  name=$(basename "$png")
  opaque=$(convert "$png" -alpha extract -format '%[fx:mean]' info:)
  awk -v f="$opaque" 'BEGIN { exit !(f > 0.5) }' || fail "$name: a mean alpha of $opaque, mostly transparent"
  bright=$(convert "$png" -alpha off -separate -evaluate-sequence max -format '%[fx:int(maxima*255)]' info:)
  [ "$bright" -gt 200 ] || fail "$name: no bright particle (brightest channel $bright)"
done
if [ -n "${W32_APP_ICON:-}" ]; then
  i=0
  for id in $(group_images 100); do
    wrestool -x --raw --type=icon --name="$id" "$scr" >"$dir/app$id.bin"
    size=$(u32 "$W32_APP_ICON" $((6 + 16 * i + 8)))
    offset=$(u32 "$W32_APP_ICON" $((6 + 16 * i + 12)))
    [ "$(stat -c %s "$dir/app$id.bin")" = "$size" ] &&
      cmp -s -i "$offset:0" -n "$size" "$W32_APP_ICON" "$dir/app$id.bin" ||
      fail "the application icon's image $((i + 1)) is not the generated file's"
    i=$((i + 1))
  done
  [ "$i" = "$(u16 "$W32_APP_ICON" 4)" ] || fail "the group has $i images, the generated file $(u16 "$W32_APP_ICON" 4)"
fi

# The pointer, the second group: one icon image, the 744-byte image of the 766-byte icon file
# described (the file's header and directory become the resource's group directory), every
# pixel transparent.
pointer=$(group_images 101)
[ "$(wc -w <<<"$pointer")" = 1 ] || fail "the pointer's group has images '$pointer', not one"
wrestool -x --raw --type=icon --name="$pointer" "$scr" >"$dir/pointer.bin"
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
# The kernels' 32- and 64-byte vectors: Windows aligns the stack to 16 bytes only, and GCC does
# not realign it for wider vectors there (GCC bug 54412), so a spill of one with an aligned move
# can fault on any call. What keeps them safe is that the kernels' object code moves such
# vectors with unaligned instructions only; a new compiler or a changed kernel could end that.
# aligned_wide_moves OBJECT [FUNCTION]: the moves of 256- or 512-bit vectors to or from memory
# that need the address aligned to the vector's size (aligned and non-temporal moves).
aligned_wide_moves() {
  "$objdump" -d -M intel --no-show-raw-insn ${2:+"--disassemble=$2"} "$1" |
    grep -E '^ *[0-9a-f]+:\s+(vmovap[sd]|vmovdqa(32|64)?|vmovnt[a-z]*)\s.*\b[YZ]MMWORD PTR' || true
}
# vector_moves OBJECT FUNCTION: all the vector moves of a function.
vector_moves() {
  "$objdump" -d -M intel --no-show-raw-insn "--disassemble=$2" "$1" | grep -cE '^ *[0-9a-f]+:\s+vmov' || true
}
# First on a fixture, so that a disassembly this reading no longer understands fails the check
# instead of passing it.
"${W32_CXX:?W32_CXX must name the Windows C++ compiler}" -c -o "$dir/aligned_moves.obj" "$here/aligned_moves.cpp"
found=$(aligned_wide_moves "$dir/aligned_moves.obj" Faulting | grep -c . || true)
all=$(vector_moves "$dir/aligned_moves.obj" Faulting)
[ "$all" -gt 0 ] && [ "$found" = "$all" ] || fail "the check finds $found of the fixture's $all aligned wide moves"
found=$(aligned_wide_moves "$dir/aligned_moves.obj" Safe)
[ "$(vector_moves "$dir/aligned_moves.obj" Safe)" -gt 0 ] && [ -z "$found" ] ||
  fail "the check takes safe moves for aligned ones: $found"
for obj in "${kernels[@]}"; do
  name=$(basename "$obj")
  [ "$("$objdump" -d -M intel --no-show-raw-insn "$obj" | grep -cE '\b[yz]mm[0-9]')" -gt 0 ] ||
    fail "$name holds no 256- or 512-bit vector code: not a gravity kernel's object"
  found=$(aligned_wide_moves "$obj")
  [ -z "$found" ] || fail "$name moves wide vectors with aligned instructions, which fault on Windows' stack:
$found"
done
echo "ok"
