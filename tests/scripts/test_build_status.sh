#!/usr/bin/env bash
# A build that fails fails every script that builds: scripts/build, scripts/run (which then starts
# nothing), scripts/package (which then packs nothing) and the fuzz stage of scripts/test; a build
# that passes passes, and shows neither ninja's progress nor its "no work to do". A copy of the
# scripts with a stub cmake whose build prints what ninja prints and then passes or fails, a
# package query that finds everything installed, and stubs in place of the start, cpack and the
# fuzz targets' compiler check.
set -euo pipefail
root=${VORNEL_SOURCE:?VORNEL_SOURCE must name the source folder}
work=$(mktemp -d "${TMPDIR:-/tmp}/vornel-build-status.XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

source "$(dirname "${BASH_SOURCE[0]}")/stubs.sh"
stub_scripts "$work" "$root"
# The configure writes the cache that scripts/package reads the build type from; the build
# prints a progress line and, when BUILD_FAILS is set, a compiler's error, and fails as ninja does.
cat >"$work/bin/cmake" <<'STUB'
#!/bin/bash
echo "cmake $*" >>"$STUB/calls"
if [ "$1" = --build ]; then
  echo "[1/2] Building CXX object app/main.cpp.o"
  if [ -n "${BUILD_FAILS:-}" ]; then
    echo "app/main.cpp:1:2: error: #error planted"
    echo "ninja: build stopped: subcommand failed."
    exit 1
  fi
  echo "ninja: no work to do."
  exit 0
fi
while [ $# -gt 0 ]; do
  if [ "$1" = -B ]; then
    mkdir -p "$2"
    echo "CMAKE_BUILD_TYPE:STRING=Release" >"$2/CMakeCache.txt"
    echo 'set(CPACK_PACKAGE_VERSION "9.9")' >"$2/CPackConfig.cmake"
  fi
  shift
done
STUB
cat >"$work/bin/cpack" <<'STUB'
#!/bin/bash
echo "cpack $*" >>"$STUB/calls"
while [ $# -gt 0 ]; do
  [ "$1" != -B ] || touch "$2/vornel_9.9_$(dpkg --print-architecture).deb"
  shift
done
STUB
cat >"$work/bin/clang++" <<'STUB'
#!/bin/sh
exit 0
STUB
chmod +x "$work/bin"/*

# run EXPECTED SCRIPT ARGS...: runs the script with the stubs; fails the test unless its status
# is EXPECTED (0, or "non-zero").
run() {
  local expected=$1 rc=0; shift
  : >"$work/calls"
  STUB=$work PATH="$work/bin:$PATH" "$@" >"$work/out" 2>&1 || rc=$?
  if [ "$expected" = 0 ]; then
    [ "$rc" = 0 ] || fail "$* (the build passing): status $rc: $(cat "$work/out")"
  else
    [ "$rc" != 0 ] || fail "$* reported success for a failed build: $(cat "$work/out")"
  fi
}

s=$work/src/scripts
for script in build run package; do
  BUILD_FAILS=1 run non-zero "$s/$script"
  grep -q 'error: #error planted' "$work/out" || fail "scripts/$script hid the compiler's error: $(cat "$work/out")"
  ! grep -q '^start' "$work/calls" || fail "scripts/$script started a program after a failed build"
  ! grep -q '^cpack' "$work/calls" || fail "scripts/$script packed after a failed build"

  run 0 "$s/$script"
  ! grep -q -e '^\[' -e 'no work to do' "$work/out" || fail "scripts/$script shows ninja's chatter: $(cat "$work/out")"
done
grep -q '^cpack' "$work/calls" || fail "scripts/package did not pack after a build that passed"

BUILD_FAILS=1 run non-zero "$s/test" fuzz
grep -q 'FAILED: fuzz' "$work/out" || fail "scripts/test did not name the fuzz stage as failed: $(cat "$work/out")"
! grep -q 'the input that did it' "$work/out" || fail "scripts/test ran the fuzz targets of a failed build"
echo "ok: a failed build fails scripts/build, run, package and test's fuzz stage; a passing one is quiet"
