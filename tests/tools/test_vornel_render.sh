#!/usr/bin/env bash
# vornel-render from the outside: reproducible runs, the population round trip, bad input.
set -euo pipefail
render=$1
dir=$(mktemp -d /tmp/vornel-render-test.XXXXXX)
trap 'rm -rf "$dir"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# settings FILE v0..v10: eleven little-endian 16-bit fields.
settings() {
  local file=$1 v; shift
  : >"$file"
  for v in "$@"; do printf "$(printf '\\x%02x\\x%02x' $((v & 255)) $(((v >> 8) & 255)))" >>"$file"; done
}

# 60 particles, trails of 8, trails on, collisions on, bounce, 2 collision and 3 gravity phases.
settings "$dir/s.ini" 59 7 0 -1 -1 -1 0 0 2 3 0

# Same seed twice: identical dump and PNG; another seed: a different dump.
"$render" --settings "$dir/s.ini" --size 320x240 --seed 5 --frames 40 --dump "$dir/a.json" --png "$dir/a.png"
"$render" --settings "$dir/s.ini" --size 320x240 --seed 5 --frames 40 --dump "$dir/b.json" --png "$dir/b.png"
"$render" --settings "$dir/s.ini" --size 320x240 --seed 6 --frames 40 --dump "$dir/c.json"
cmp -s "$dir/a.json" "$dir/b.json" || fail "same seed gave different dumps"
cmp -s "$dir/a.png" "$dir/b.png" || fail "same seed gave different images"
cmp -s "$dir/a.json" "$dir/c.json" && fail "different seeds gave the same dump"
grep -q '"FadeLevel": 0' "$dir/a.json" || fail "dump lacks FadeLevel"
[ "$(head -c 8 "$dir/a.png" | od -An -tx1 | tr -d ' \n')" = "89504e470d0a1a0a" ] || fail "not a PNG"

# The saver's options give the same run as a settings file with those fields: over a file of
# other values, and whatever the order; the last of repeated options wins.
settings "$dir/other.ini" 9 2 0 0 0 0 -1 0 5 1 1
"$render" --settings "$dir/other.ini" --size 320x240 --seed 5 --frames 40 --dump "$dir/opt1.json" \
  --particles 60 --tail-length 8 --trails --collisions --bounce --collision-phases 2 --gravity-phases 3 --no-line-up
"$render" --settings "$dir/other.ini" --size 320x240 --seed 5 --frames 40 --dump "$dir/opt2.json" \
  --no-line-up --gravity-phases=3 --wrap --collision-phases 7 --bounce --collisions --particles 10 \
  --no-trails --tail-length 8 --collision-phases 2 --particles 60 --trails
cmp -s "$dir/a.json" "$dir/opt1.json" || fail "options gave another run than the same settings in a file"
cmp -s "$dir/a.json" "$dir/opt2.json" || fail "repeated options: the last did not win"
for mode in wrap center-camera stretch-to-fit free-edges; do
  case $mode in
    wrap) flags="-1 -1 0 -1 0 0" ;; center-camera) flags="0 -1 0 -1 -1 0" ;;
    stretch-to-fit) flags="0 -1 0 -1 0 -1" ;; free-edges) flags="0 -1 0 -1 0 0" ;;
  esac
  # shellcheck disable=SC2086
  settings "$dir/m.ini" 59 7 $flags 2 3 1
  "$render" --settings "$dir/m.ini" --size 320x240 --seed 5 --frames 20 --dump "$dir/mf.json"
  "$render" --settings "$dir/s.ini" --size 320x240 --seed 5 --frames 20 --dump "$dir/mo.json" --$mode --line-up
  cmp -s "$dir/mf.json" "$dir/mo.json" || fail "--$mode gave another run than its flags in a file"
done

# Population round trip: the dump read back as the population, run for no frame, dumps the
# same particles.
"$render" --settings "$dir/s.ini" --size 320x240 --seed 5 --frames 0 --population "$dir/a.json" --dump "$dir/rt.json"
sed -n '/"Particles"/,$p' "$dir/a.json" >"$dir/a.particles"
sed -n '/"Particles"/,$p' "$dir/rt.json" >"$dir/rt.particles"
[ -s "$dir/a.particles" ] || fail "dump has no particles"
cmp -s "$dir/a.particles" "$dir/rt.particles" || fail "population round trip changed the particles"
grep -q "\"ParticleMax\": $(grep -m1 '^ "ParticleMax"' "$dir/a.json" | tr -dc '0-9-')," "$dir/rt.json" || fail "round trip changed ParticleMax"

# --fps: the frame-rate box in the bottom left corner of the PNG, the same in every run (the
# virtual clock), and nothing else changed: the dump is the same, and so is every pixel outside
# the box. At 640x480 a font cell is one pixel: the box is 63x20 at (2, 458). Enough particles
# and trails that the corner is not empty without the box.
fps_run() {
  "$render" --settings "$dir/s.ini" --size 640x480 --seed 5 --frames 150 --particles 500 --tail-length 30 \
    --trails --wrap "$@"
}
fps_run --dump "$dir/nofps.json" --png "$dir/nofps.png"
fps_run --dump "$dir/fps1.json" --png "$dir/fps1.png" --fps
fps_run --dump "$dir/fps2.json" --png "$dir/fps2.png" --fps
cmp -s "$dir/nofps.json" "$dir/fps1.json" || fail "--fps changed the simulation"
cmp -s "$dir/fps1.png" "$dir/fps2.png" || fail "--fps pictures differ from run to run"
box='rectangle 2,458 64,477'
outside=$(convert "$dir/nofps.png" -fill black -draw "$box" "$dir/fps1.png" -fill black -draw "$box" \
  -compose difference -composite -format '%[fx:maxima]' info:)
[ "$outside" = 0 ] || fail "--fps changed pixels outside its box"
# count_not FILE COLOURS...: how many pixels of the box's region have none of the colours
# (each is first made rgb(1,2,3), a colour that no dot has: the renderer floors at 32).
count_not() {
  local file=$1 c args=()
  shift
  for c in "$@"; do args+=(-fill 'rgb(1,2,3)' -opaque "$c"); done
  convert "$file" -crop 63x20+2+458 +repage "${args[@]}" -fill white +opaque 'rgb(1,2,3)' \
    -fill black -opaque 'rgb(1,2,3)' -colorspace Gray -format '%[fx:round(mean*w*h)]' info:
}
[ "$(count_not "$dir/nofps.png" black)" -gt 20 ] || fail "no particle in the corner to hide: the check below would be empty"
# Inside: opaque black with white text, a fair share of it lit.
[ "$(count_not "$dir/fps1.png" black white)" = 0 ] || fail "the box lets particles through"
white=$(( 63 * 20 - $(count_not "$dir/fps1.png" white) ))
awk -v n="$white" 'BEGIN { exit !(n >= 100 && n <= 400) }' || fail "the box holds $white white pixels, not two lines of text"

# Per-frame images.
"$render" --settings "$dir/s.ini" --size 64x48 --frames 3 --png "$dir/f%03d.png"
for f in 001 002 003; do [ -s "$dir/f$f.png" ] || fail "frame image $f missing"; done
[ -e "$dir/f004.png" ] && fail "an extra frame image was written"

# --stats prints the figures, each stage's time labelled with its unit, per frame and in all.
"$render" --settings "$dir/s.ini" --size 320x240 --frames 5 --stats >"$dir/stats.txt"
grep -q '^frames 5$' "$dir/stats.txt" || fail "stats: $(cat "$dir/stats.txt")"
grep -Eq '^stage +ms per frame +ms in all$' "$dir/stats.txt" || fail "stats lack their units: $(cat "$dir/stats.txt")"
# Which figure holds the writing of the PNG files, and which does not.
grep -q '^frames per second [0-9.]* (wall clock, writing the PNG files included)$' "$dir/stats.txt" ||
  fail "stats do not say that the rate includes the PNG files: $(cat "$dir/stats.txt")"
grep -q '^the stages below leave out writing the PNG files$' "$dir/stats.txt" || fail "stats do not say what the stages leave out"
for stage in gravity motion merging drawing; do
  awk -v s="$stage" '$1 == s { found = 1; d = $2 * 5 - $3; ok = (d < 0 ? -d : d) <= 0.001 + $3 * 0.001 }
    END { exit !(found && ok) }' "$dir/stats.txt" || fail "$stage: per frame times 5 frames is not the total: $(cat "$dir/stats.txt")"
done

# Bad input: status 2, one line on standard error, no output file.
echo '[{"X": 1, "Trail": [[0, 0]]}, {"X": "left"}]' >"$dir/wrongtype.json"
echo '{"Particles": [' >"$dir/malformed.json"
echo '[{"X": 1, "Trail": [[0, 0], [1, 1]]}]' >"$dir/shorttrail.json"
echo '[{"Xx": 1}]' >"$dir/unknown.json"
bad() {
  local expect=$1; shift
  rm -f "$dir/out.json"
  local rc=0
  "$render" --dump "$dir/out.json" "$@" 2>"$dir/err.txt" || rc=$?
  [ "$rc" -eq 2 ] || fail "$* exited $rc, expected 2"
  [ "$(wc -l <"$dir/err.txt")" -eq 1 ] || fail "$*: expected one line, got: $(cat "$dir/err.txt")"
  grep -q -- "$expect" "$dir/err.txt" || fail "$*: message lacks '$expect': $(cat "$dir/err.txt")"
  [ -e "$dir/out.json" ] && fail "$* wrote an output file"
  return 0
}
bad "unknown option" --settings "$dir/s.ini" --frobnicate
bad "--size" --settings "$dir/s.ini" --size 10by10
bad "--frames" --settings "$dir/s.ini" --frames -3
bad "--seed" --settings "$dir/s.ini" --seed 1.5
bad "cannot read" --settings "$dir/missing.ini"
bad "cannot read" --settings "$dir/s.ini" --population "$dir/missing.json"
bad "malformed" --settings "$dir/s.ini" --population "$dir/malformed.json"
bad "must be a number" --settings "$dir/s.ini" --population "$dir/wrongtype.json"
bad "trail of 2 points" --settings "$dir/s.ini" --population "$dir/shorttrail.json"
bad "unknown field" --settings "$dir/s.ini" --population "$dir/unknown.json"
bad "%d" --settings "$dir/s.ini" --png "$dir/x%s.png"
bad "needs a value" --settings
bad "--particles needs a whole number" --settings "$dir/s.ini" --particles many
bad "--collision-phases needs a whole number from 1 to 10, not \"40000\"" --settings "$dir/s.ini" --collision-phases 40000
# The saver's ranges hold here too; a settings file still takes what the options refuse.
bad "--particles needs a whole number from 2 to 2000, not \"3000\"" --settings "$dir/s.ini" --particles 3000
bad "--tail-length needs a whole number from 2 to 200, not \"1\"" --settings "$dir/s.ini" --tail-length 1
settings "$dir/extreme.ini" 2999 0 0 -1 0 0 0 0 40 1 0
"$render" --settings "$dir/extreme.ini" --size 64x48 --seed 1 --frames 2 --dump "$dir/extreme.json" ||
  fail "a settings file beyond the options' ranges was refused"
grep -q '"ParticleMax": 2999,' "$dir/extreme.json" || fail "the extreme file's 3000 particles did not run"
bad "--gravity-phases needs a number" --settings "$dir/s.ini" --gravity-phases
bad "unknown option" --settings "$dir/s.ini" --no-wrap
echo "vornel-render: all checks passed"
