#!/usr/bin/env bash
# The same seeded runs of the whole program (the cases of tests/support/program_hashes.h) on
# Linux, under Wine and on ARM64 under emulation print the same hashes of every hundredth
# frame's canvas and state: the Windows and the ARM64 builds compute the same bits.
# Usage: compare_probe.sh LINUX_PROBE WINDOWS_PROBE|- [ARM64_PROBE]
# "-" leaves Windows out (it needs W32_WINE_DIR, the Wine prefixes of a Windows build folder).
# The ARM64 probe runs through $VORNEL_ARM64_RUN, by default Debian's user-mode emulator with
# the arm64 libraries that multiarch installs (not -L /usr/aarch64-linux-gnu: that loader
# beside another release's libc hangs in a program's first thread).
# Prints one line per case: the Linux probe's last line, then "same" or "DIFFERS" for each
# other build; a difference is shown in full on standard error and fails the run.
set -euo pipefail
usage="usage: compare_probe.sh LINUX_PROBE WINDOWS_PROBE|- [ARM64_PROBE]"
linux=${1:?$usage}
windows=${2:?$usage}
arm64=${3:-}
dir=$(mktemp -d "${TMPDIR:-/tmp}/vornel-probe.XXXXXX")
cleanup() { rm -rf "$dir"; }
if [ "$windows" != - ]; then
  W32_WINE_DIR=${W32_WINE_DIR:?W32_WINE_DIR must name the Wine prefixes of a Windows build folder}
  export WINEDEBUG=-all WINEPREFIX
  source "$(dirname "$0")/prefix.sh"
  source "$(dirname "$0")/wine_env.sh"
  WINEPREFIX=$(w32_prefix_copy "$W32_WINE_DIR/template")
  cleanup() { wineserver -k 2>/dev/null || true; w32_prefix_remove "$WINEPREFIX"; rm -rf "$dir"; }
fi
trap cleanup EXIT

"$linux" --cases "$dir/linux.ini" >"$dir/linux.txt" || { echo "FAIL: the Linux probe failed" >&2; exit 1; }
grep -q '^case ' "$dir/linux.txt" || { echo "FAIL: the Linux probe printed no case" >&2; exit 1; }
columns=(linux)
status=0
# A probe that fails still has its cases compared: the table then shows which ones it got to.
if [ "$windows" != - ]; then
  (cd "$dir" && wine "$windows" --cases windows.ini 2>/dev/null) | tr -d '\r' >"$dir/windows.txt"
  rc=${PIPESTATUS[0]}
  [ "$rc" -eq 0 ] || { echo "FAIL: the Windows probe ended with status $rc" >&2; status=1; }
  columns+=(windows)
fi
if [ -n "$arm64" ]; then
  read -r -a run <<<"${VORNEL_ARM64_RUN:-qemu-aarch64-static}"
  rc=0
  "${run[@]}" "$arm64" --cases "$dir/arm64.ini" >"$dir/arm64.txt" || rc=$?
  [ "$rc" -eq 0 ] || { echo "FAIL: the ARM64 probe ended with status $rc" >&2; status=1; }
  columns+=(arm64)
fi

# section FILE NAME: the lines of one case.
section() { awk -v name="$2" '/^case / { on = ($2 == name); next } on' "$1"; }

printf '%-28s %-72s' case "${columns[0]} (last line)"
printf ' %-8s' "${columns[@]:1}"
printf '\n'
for name in $(sed -n 's/^case //p' "$dir/linux.txt"); do
  section "$dir/linux.txt" "$name" >"$dir/case.linux"
  [ -s "$dir/case.linux" ] || { echo "FAIL: the Linux probe printed nothing for $name" >&2; status=1; }
  printf '%-28s %-72s' "$name" "$(tail -n1 "$dir/case.linux")"
  for c in "${columns[@]:1}"; do
    section "$dir/$c.txt" "$name" >"$dir/case.$c"
    if cmp -s "$dir/case.linux" "$dir/case.$c"; then
      printf ' %-8s' same
    else
      printf ' %-8s' DIFFERS
      echo "FAIL: Linux and $c differ for $name:" >&2
      diff -u "$dir/case.linux" "$dir/case.$c" >&2 || true
      status=1
    fi
  done
  printf '\n'
done
exit "$status"
