#!/usr/bin/env bash
# vornel-render's dumps and pictures for a set of seeded cases, compared with the hashes
# recorded from the x86-64 build in render_hashes.txt: every build (any optimisation level,
# ARM64 under emulation) must write the same dump bytes and the same pixels.
# Usage: test_vornel_render_hashes.sh VORNEL_RENDER [RUNNER...]
#   RUNNER: a command that runs the program (qemu-aarch64-static -L /usr/aarch64-linux-gnu).
#   With VORNEL_RECORD=1 it prints the table of hashes instead of comparing, to record anew.
# The picture is compared by its pixels (ImageMagick's RGBA), not its file: the PNG's
# compressed bytes are zlib's business, not the program's.
set -euo pipefail
render=${1:?usage: test_vornel_render_hashes.sh VORNEL_RENDER [RUNNER...]}
shift
# The cases run in their own folder (the population file is named relative to it).
render=$(cd "$(dirname "$render")" && pwd)/$(basename "$render")
runner=("$@")
here=$(cd "$(dirname "$0")" && pwd)
recorded=$here/render_hashes.txt
dir=$(mktemp -d /tmp/vornel-render-hashes.XXXXXX)
trap 'rm -rf "$dir"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
command -v convert >/dev/null || { echo "skipped: ImageMagick's convert is missing"; exit 77; }

# Particles far beyond the window (their pixel positions outside the 32-bit range), speeds far
# above every limit, a heavy one whose dot is wider than the canvas's row table, a subnormal
# and two massless ones side by side (their merge has no mean velocity), colours at the 16-bit
# ends. One trail point each: the zeros' TailMax (a tail of one point, which the option
# --tail-length refuses as outside its range).
cat >"$dir/far.json" <<'JSON'
[{"X": -1e15, "Y": 1e15, "VX": 3e38, "VY": -3e38, "Mass": 3, "Trail": [[1e15, -1e15]]},
 {"X": 3e9, "Y": -2147483648, "Mass": 1e-40, "Trail": [[-3e9, 2147483648]]},
 {"X": 16777216, "Y": 16777218, "VX": -1e9, "Mass": 2, "Trail": [[0, 0]]},
 {"X": 5, "Y": 5, "Mass": 0, "Trail": [[0, 0]]},
 {"X": 6, "Y": 5, "Mass": 0, "Trail": [[0, 0]]},
 {"X": 160, "Y": 120, "Mass": 4000, "Red": 256, "Trail": [[0, 0]]},
 {"X": 200, "Y": 100, "Mass": 3, "Red": 32767, "Green": -32768, "Blue": 128, "Trail": [[0, 0]]},
 {"X": 100, "Y": 200, "Mass": 1.5, "GravityPhase": 2, "Trail": [[0, 0]]}]
JSON
# Every case starts from a settings file of zeros, so that what it runs is its options alone,
# not the defaults of the day.
head -c 22 /dev/zero >"$dir/zeros.ini"

# name|frames|size|seed|options
cases=(
  "bounce-trails|200|320x240|5|--particles 60 --tail-length 8 --trails --collisions --bounce --collision-phases 2 --gravity-phases 3"
  "wrap-line-up|300|640x480|9|--particles 200 --tail-length 5 --trails --collisions --wrap --line-up"
  "center-camera|300|640x480|13|--particles 100 --tail-length 3 --trails --collisions --center-camera --collision-phases 3 --gravity-phases 3"
  "stretch-to-fit-far|3000|320x240|17|--particles 40 --tail-length 4 --trails --no-collisions --stretch-to-fit --gravity-phases 3"
  "free-edges-far|3000|320x240|19|--particles 40 --tail-length 4 --trails --no-collisions --free-edges --gravity-phases 3"
  "merge-fade-restart|2000|200x150|7|--particles 20 --tail-length 3 --trails --collisions --wrap --line-up"
  "fps-box|150|640x480|5|--particles 500 --tail-length 30 --trails --wrap --fps"
  "placed-free-edges|300|320x240|3|--population far.json --trails --collisions --free-edges"
  "placed-stretch-to-fit|300|320x240|3|--population far.json --trails --collisions --stretch-to-fit"
  "placed-center-camera|300|320x240|3|--population far.json --trails --collisions --center-camera"
  "placed-wrap|300|320x240|3|--population far.json --trails --collisions --wrap"
  "placed-bounce|300|320x240|3|--population far.json --trails --no-collisions --bounce"
)

table=$dir/table.txt
: >"$table"
for c in "${cases[@]}"; do
  IFS='|' read -r name frames size seed options <<<"$c"
  # shellcheck disable=SC2086
  (cd "$dir" && "${runner[@]}" "$render" --settings zeros.ini --size "$size" --seed "$seed" --frames "$frames" $options \
    --dump "$dir/$name.json" --png "$dir/$name.png") || fail "$name: vornel-render failed"
  dump=$(sha256sum <"$dir/$name.json" | cut -c1-64)
  pixels=$(convert "$dir/$name.png" -depth 8 rgba:- | sha256sum | cut -c1-64)
  echo "$name $dump $pixels" >>"$table"
done

if [ "${VORNEL_RECORD:-0}" = 1 ]; then
  cat "$table"
  exit 0
fi
[ "$(wc -l <"$table")" = "$(grep -vc '^#' "$recorded")" ] || fail "render_hashes.txt does not hold one line per case"
status=0
while read -r name dump pixels; do
  want=$(awk -v n="$name" '$1 == n' "$recorded")
  [ -n "$want" ] || { echo "FAIL: $name has no recorded hashes" >&2; status=1; continue; }
  read -r _ want_dump want_pixels <<<"$want"
  [ "$dump" = "$want_dump" ] || { echo "FAIL: $name: the dump differs from the recorded one" >&2; status=1; }
  [ "$pixels" = "$want_pixels" ] || { echo "FAIL: $name: the picture differs from the recorded one" >&2; status=1; }
  [ "$dump $pixels" = "$want_dump $want_pixels" ] && echo "same: $name"
done <"$table"
exit "$status"
