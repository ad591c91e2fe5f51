#!/usr/bin/env bash
# The same seeded runs of the whole program on Linux and under Wine print the same hashes of
# every frame's canvas and state: the Windows build computes the same bits.
# Usage: compare_probe.sh LINUX_PROBE WINDOWS_PROBE
set -euo pipefail
linux=${1:?usage: compare_probe.sh LINUX_PROBE WINDOWS_PROBE}
windows=${2:?}
W32_WINE_DIR=${W32_WINE_DIR:?}
export WINEDEBUG=-all WINEPREFIX
source "$(dirname "$0")/prefix.sh"
source "$(dirname "$0")/wine_env.sh"
dir=$(mktemp -d "${TMPDIR:-/tmp}/vornel-probe.XXXXXX")
WINEPREFIX=$(w32_prefix_copy "$W32_WINE_DIR/template")
trap 'wineserver -k 2>/dev/null || true; w32_prefix_remove "$WINEPREFIX"; rm -rf "$dir"' EXIT

# Frames, size, seed, then the eleven settings: ParticleMax, TailMax, WrapScreen, Collisions,
# Bounce, TailTrail, CenterCamera, StretchToFit, CollisionPhases, GravityPhases, LineUp. The
# first merges down to one particle, brightens, fades and starts a second run.
cases=(
  "2000 200 150 7 19 2 -1 -1 0 -1 0 0 1 1 1"
  "300 640 480 5 199 5 -1 -1 0 -1 0 0 2 2 0"
  "300 640 480 11 149 3 0 -1 -1 -1 0 0 1 1 1"
  "300 800 600 13 99 0 0 -1 0 0 -1 0 3 3 0"
  "300 640 480 17 79 7 0 0 0 -1 0 -1 1 2 0"
)
status=0
for c in "${cases[@]}"; do
  # shellcheck disable=SC2086
  "$linux" "$dir/linux.ini" $c >"$dir/linux.txt"
  # shellcheck disable=SC2086
  (cd "$dir" && wine "$windows" windows.ini $c 2>/dev/null) | tr -d '\r' >"$dir/windows.txt"
  [ -s "$dir/linux.txt" ] || { echo "FAIL: the Linux probe printed nothing for: $c" >&2; exit 1; }
  if ! diff -u "$dir/linux.txt" "$dir/windows.txt" >&2; then
    echo "FAIL: Linux and Windows differ for: $c" >&2
    status=1
  else
    echo "same: $c -> $(tail -n1 "$dir/linux.txt")"
  fi
done
exit "$status"
