#!/usr/bin/env bash
# The arm64 build under emulation against a native x86-64 build of the same tree, on the
# seeded cases of tests/support/program_hashes.h: vornel-probe's hashes of every hundredth
# frame's canvas and state, line for line, and vornel-render's last picture (PNG) and
# population dump (JSON) of each case, byte for byte.
# Usage: compare_hashes.sh HOST_BIN ARM_BIN EMULATOR...
#   HOST_BIN, ARM_BIN: the bin folders of the two builds (vornel-probe and vornel-render in each)
set -euo pipefail
host=${1:?usage: compare_hashes.sh HOST_BIN ARM_BIN EMULATOR...}
arm=${2:?}
shift 2
[ $# -gt 0 ] || { echo "compare_hashes.sh: no emulator given" >&2; exit 2; }
emulator=("$@")
cases_header=$(cd "$(dirname "$0")/../support" && pwd)/program_hashes.h
for program in "$host/vornel-probe" "$host/vornel-render" "$arm/vornel-probe" "$arm/vornel-render"; do
  [ -x "$program" ] || { echo "FAIL: no $program" >&2; exit 1; }
done
# The comparison means nothing if the two are the same processor's programs.
file -L "$arm/vornel-render" | grep -q 'ARM aarch64' || { echo "FAIL: $arm/vornel-render is not an aarch64 program" >&2; exit 1; }
file -L "$host/vornel-render" | grep -q 'x86-64' || { echo "FAIL: $host/vornel-render is not an x86-64 program" >&2; exit 1; }
dir=$(mktemp -d "${TMPDIR:-/tmp}/vornel-arm64.XXXXXX")
trap 'rm -rf "$dir"' EXIT
status=0

# Every case at once in each build; the runs of the two go side by side.
"$host/vornel-probe" --cases "$dir/host-probe.ini" >"$dir/host-probe.txt" &
host_probe=$!
"${emulator[@]}" "$arm/vornel-probe" --cases "$dir/arm-probe.ini" >"$dir/arm-probe.txt" || {
  echo "FAIL: the arm64 probe failed" >&2; status=1; }
wait "$host_probe" || { echo "FAIL: the native probe failed" >&2; status=1; }
cases=$(grep -c '^case ' "$dir/host-probe.txt" || true)
[ "$cases" -gt 0 ] || { echo "FAIL: the native probe ran no case" >&2; exit 1; }
if diff -u "$dir/host-probe.txt" "$dir/arm-probe.txt" >&2; then
  echo "same probe hashes: $cases cases, $(grep -vc '^case ' "$dir/host-probe.txt") lines"
else
  echo "FAIL: the probes' hashes differ (above: - x86-64, + arm64 under emulation)" >&2
  status=1
fi

# The same cases through vornel-render, from the table the probe runs. A case whose population
# is changed after spawning (a function in its row) has no command line, and the probe alone
# covers it.
#   {"Name", FRAMES, WIDTH, HEIGHT, SEED, {V0, ..., V10}}
mapfile -t rows < <(sed -n 's/^ *{"\([A-Za-z0-9]*\)", *\([0-9]*\), *\([0-9]*\), *\([0-9]*\), *\([0-9]*\), *{\([-0-9, ]*\)}}, *$/\1 \2 \3 \4 \5 \6/p' "$cases_header" | tr -d ,)
[ "${#rows[@]}" -gt 0 ] || { echo "FAIL: no case read from $cases_header" >&2; exit 1; }
# settings_file PATH V0 ... V10: the 22-byte file, eleven little-endian 16-bit fields.
settings_file() {
  local path=$1 v bytes=
  shift
  [ $# -eq 11 ] || { echo "FAIL: a case with $# fields instead of 11" >&2; exit 1; }
  for v; do bytes+=$(printf '\\x%02x\\x%02x' $((v & 255)) $(((v >> 8) & 255))); done
  printf "$bytes" >"$path"
}
rendered=0
for row in "${rows[@]}"; do
  read -r name frames width height seed fields <<<"$row"
  # shellcheck disable=SC2086
  settings_file "$dir/$name.ini" $fields
  args=(--settings "$dir/$name.ini" --size "${width}x$height" --seed "$seed" --frames "$frames")
  "$host/vornel-render" "${args[@]}" --dump "$dir/$name.host.json" --png "$dir/$name.host.png" &
  host_render=$!
  "${emulator[@]}" "$arm/vornel-render" "${args[@]}" --dump "$dir/$name.arm.json" --png "$dir/$name.arm.png" ||
    { echo "FAIL: $name: the arm64 vornel-render failed" >&2; status=1; }
  wait "$host_render" || { echo "FAIL: $name: the native vornel-render failed" >&2; status=1; }
  for kind in json png; do
    if [ ! -s "$dir/$name.host.$kind" ]; then
      echo "FAIL: $name: the native vornel-render wrote no $kind" >&2; status=1
    elif ! cmp "$dir/$name.host.$kind" "$dir/$name.arm.$kind" >&2; then
      echo "FAIL: $name: the ${kind^^} files differ" >&2; status=1
    fi
  done
  rendered=$((rendered + 1))
done
echo "vornel-render compared on $rendered cases (picture and dump each)"
exit "$status"
