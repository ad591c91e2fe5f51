#!/usr/bin/env bash
# The end-to-end tests' measure of lit pixels (tests/x11/lib.sh) on what the program draws: a
# lone particle lights exactly one pixel by it however small and dim the particle is (the
# smallest mass draws at the renderer's floor of 32 per component), and a picture with no
# particle in view lights none. The pictures are the offscreen renderer's, the canvas that the
# saver's window shows.
source "$E2E_LIB"
E2E_DIR=$(mktemp -d "${TMPDIR:-/tmp}/vornel-lit.XXXXXX")

# population FILE X MASS RED GREEN BLUE: one particle at rest at (X, 100) of a 320 x 200 canvas.
population() {
  cat >"$1" <<EOF
{ "Settings": { "ParticleMax": 0, "TailMax": 0, "WrapScreen": 0, "Collisions": 0, "Bounce": 0,
    "TailTrail": 0, "CenterCamera": 0, "StretchToFit": 0, "CollisionPhases": 1,
    "GravityPhases": 1, "LineUp": 0 },
  "ParticleMax": 0, "FadeLevel": 0, "TotalMass": $3, "BackColor": 0, "Running": -1,
  "ScaleLeft": 0.0, "ScaleTop": 0.0, "ScaleWidth": 320.0, "ScaleHeight": 200.0,
  "Particles": [ { "X": $2, "Y": 100.0, "AX": 0.0, "AY": 0.0, "VX": 0.0, "VY": 0.0,
    "Red": $4, "Green": $5, "Blue": $6, "Mass": $3, "Trail": [ [ 0.0, 0.0 ] ],
    "GravityPhase": 1, "CollisionPhase": 1 } ] }
EOF
}

# X, mass, red, green, blue, the pixels expected lit. The second is a particle that a saver
# under test drew (brightest channel 50 of 255), the fourth lies beyond the canvas's right edge.
cases=(
  "160.5 0.0001 128 128 128 1"
  "160.5 0.0420674682 185 215 164 1"
  "160.5 4.5 255 255 255 4"
  "400.5 4.5 255 255 255 0"
)
# An empty settings file of its own: without one the renderer would read the Vornel.ini beside
# it, which scripts/run leaves in the build folder with a tail the population does not have.
: >"$E2E_DIR/settings.ini"
status=0
for c in "${cases[@]}"; do
  read -r x mass red green blue expected <<<"$c"
  population "$E2E_DIR/population.json" "$x" "$mass" "$red" "$green" "$blue"
  "$E2E_BIN/vornel-render" --settings "$E2E_DIR/settings.ini" --size 320x200 \
    --population "$E2E_DIR/population.json" --frames 1 --png "$E2E_DIR/frame.png" >"$E2E_DIR/render.log" 2>&1 || fail "vornel-render: $(cat "$E2E_DIR/render.log")"
  lit=$(x11_lit_pixels "$E2E_DIR/frame.png")
  share=$(x11_fraction_not_black "$E2E_DIR/frame.png")
  brightest=$(convert "$E2E_DIR/frame.png" -separate -evaluate-sequence max -format '%[fx:int(maxima*255)]' info:)
  if [ "$lit" = "$expected" ] && awk -v f="$share" -v n="$expected" 'BEGIN { exit !(f == n / 64000) }'; then
    echo "ok: mass $mass, colour $red $green $blue at x $x: $lit lit (brightest channel $brightest)"
  else
    echo "FAIL: mass $mass, colour $red $green $blue at x $x: $lit lit, share $share (brightest channel $brightest), expected $expected" >&2
    status=1
  fi
done
exit "$status"
