#!/usr/bin/env bash
# JOBS reaches every compile of scripts/run and scripts/build-windows, as it does scripts/package's,
# and without it they use every processor: a copy of the scripts with a stub cmake that records
# its calls, a package query that finds everything installed, and a stub in place of the start.
set -euo pipefail
root=${VORNEL_SOURCE:?VORNEL_SOURCE must name the source folder}
work=$(mktemp -d /tmp/vornel-jobs.XXXXXX)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

source "$(dirname "${BASH_SOURCE[0]}")/stubs.sh"
stub_scripts "$work" "$root"
cat >"$work/bin/cmake" <<'STUB'
#!/bin/sh
echo "cmake $*" >>"$STUB/calls"
STUB
chmod +x "$work/bin/cmake"

# jobs_of SCRIPT...: runs it with the stubs; prints the -j value of every "cmake --build".
jobs_of() {
  : >"$work/calls"
  STUB=$work PATH="$work/bin:$PATH" "$@" >"$work/out" 2>&1 || fail "$*: $(cat "$work/out")"
  grep -q '^cmake --build' "$work/calls" || fail "$*: no build: $(cat "$work/calls")"
  grep '^cmake --build' "$work/calls" | sed -n 's/.* -j\([^ ]*\).*/\1/p'
  [ "$(grep -c '^cmake --build' "$work/calls")" = "$(grep '^cmake --build' "$work/calls" | grep -c ' -j')" ] ||
    fail "$*: a build without -j: $(cat "$work/calls")"
}
all=$(nproc)
for script in run build-windows; do
  got=$(JOBS=3 jobs_of "$work/src/scripts/$script" | sort -u)
  [ "$got" = 3 ] || fail "JOBS=3 scripts/$script built with -j $got"
  got=$(unset JOBS; jobs_of "$work/src/scripts/$script" | sort -u)
  [ "$got" = "$all" ] || fail "scripts/$script without JOBS built with -j $got, not $all"
done
JOBS=2 jobs_of "$work/src/scripts/run" /c >/dev/null
grep -qx 'start .*/build /c' "$work/calls" || fail "scripts/run did not start the build: $(cat "$work/calls")"
echo "ok: JOBS sets the compile jobs of scripts/run and scripts/build-windows"
