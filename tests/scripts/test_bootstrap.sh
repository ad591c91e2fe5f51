#!/usr/bin/env bash
# scripts/bootstrap with a stub package manager (dpkg-query, dpkg, apt-get, sudo and id that
# record what they are asked): each set installs what is missing once, through sudo only when
# not root, and then nothing; the run set holds no package that only the tests need, the test set
# holds the package of every tool and library that the tests use (looked up on this machine with
# dpkg), and the arm64 set adds its architecture before the lists are read, once.
set -euo pipefail
root=${VORNEL_SOURCE:?VORNEL_SOURCE must name the source folder}
work=$(mktemp -d /tmp/vornel-bootstrap.XXXXXX)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

mkdir "$work/bin"
cat >"$work/bin/dpkg-query" <<'STUB'
#!/bin/sh
# Only "dpkg-query -W -f=... PACKAGE": installed when listed in $STUB/installed.
for p; do :; done
echo "$p" >>"$STUB/queried"
if grep -Fxq "$p" "$STUB/installed" 2>/dev/null; then printf 'install ok installed'; exit 0; fi
echo "dpkg-query: no packages found matching $p" >&2
exit 1
STUB
# The machine is amd64; the foreign architectures are those in $STUB/foreign.
cat >"$work/bin/dpkg" <<'STUB'
#!/bin/sh
echo "dpkg $*" >>"$STUB/calls"
case $1 in
  --print-architecture) echo amd64 ;;
  --print-foreign-architectures) cat "$STUB/foreign" 2>/dev/null || true ;;
  --add-architecture) echo "$2" >>"$STUB/foreign" ;;
  *) echo "dpkg stub: not expected: $*" >&2; exit 1 ;;
esac
STUB
cat >"$work/bin/apt-get" <<'STUB'
#!/bin/sh
echo "apt-get $*" >>"$STUB/calls"
echo "${DEBIAN_FRONTEND:-unset}" >>"$STUB/frontends"
if [ "$1" = install ]; then
  for p; do case $p in install|-*) ;; *) echo "$p" >>"$STUB/installed" ;; esac; done
fi
STUB
# As the real one does, it runs the command in a new environment: only what it is handed on
# its command line gets through.
cat >"$work/bin/sudo" <<'STUB'
#!/bin/sh
echo "sudo $*" >>"$STUB/calls"
exec env -i PATH="$PATH" STUB="$STUB" "$@"
STUB
cat >"$work/bin/id" <<'STUB'
#!/bin/sh
if [ "$1" = -u ]; then echo "$STUB_UID"; else exec /usr/bin/id "$@"; fi
STUB
chmod +x "$work/bin"/*

# bootstrap UID SET...: runs it against the stubs; its output is in $work/out.
bootstrap() {
  local uid=$1
  shift
  STUB=$work STUB_UID=$uid PATH="$work/bin:$PATH" "$root/scripts/bootstrap" "$@" >"$work/out" 2>&1
}
# installed_by_last_call: the packages of the last "apt-get install".
installed_by_last_call() { grep '^apt-get install' "$work/calls" | tail -n1 | tr ' ' '\n' | grep -v -e '^-' -e '^apt-get$' -e '^install$'; }

# A normal user, nothing installed: the run set, through sudo, after an update.
bootstrap 1000 run || fail "bootstrap run: $(cat "$work/out")"
[ "$(grep -c '^sudo .*apt-get' "$work/calls")" = 2 ] || fail "not through sudo: $(cat "$work/calls")"
# Through sudo too, apt-get asks no questions (debconf would otherwise look for a terminal).
[ "$(sort -u "$work/frontends")" = noninteractive ] || fail "apt-get ran with DEBIAN_FRONTEND $(sort -u "$work/frontends" | tr '\n' ' ')"
grep -q '^apt-get update' "$work/calls" || fail "no apt-get update before the install"
installed_by_last_call | sort >"$work/run"
[ -s "$work/run" ] || fail "bootstrap run installed nothing"
# Its list is what it installs; everything there now: silent, and apt-get is not called again.
diff <("$root/scripts/bootstrap" --list run | sort) "$work/run" >/dev/null || fail "--list run differs from what run installs"
: >"$work/calls"
bootstrap 1000 run || fail "bootstrap run again: $(cat "$work/out")"
[ ! -s "$work/calls" ] && [ ! -s "$work/out" ] || fail "a second run did something: $(cat "$work/calls" "$work/out")"

# Root, the run set there: the test set adds only what is missing, without sudo.
: >"$work/calls"
bootstrap 0 test || fail "bootstrap test: $(cat "$work/out")"
! grep -q '^sudo' "$work/calls" || fail "sudo used as root"
installed_by_last_call | sort >"$work/added"
grep -Fxf "$work/run" "$work/added" >/dev/null && fail "the test set installed run packages again: $(grep -Fxf "$work/run" "$work/added")"
sort -u "$work/run" "$work/added" >"$work/test"
diff <("$root/scripts/bootstrap" --list test | sort) "$work/test" >/dev/null || fail "--list test differs from what test installs"

bootstrap 0 nonsense && fail "an unknown set was accepted"
grep -q "unknown package set 'nonsense'" "$work/out" || fail "no message for an unknown set: $(cat "$work/out")"

# The arm64 set, for a normal user on a machine without that architecture: added through sudo
# before the lists are read (the first apt-get update), its libraries installed as arm64 ones;
# then silent; and the architecture is not added again for a package that went missing since.
: >"$work/calls"
bootstrap 1000 arm64 || fail "bootstrap arm64: $(cat "$work/out")"
[ "$(cat "$work/foreign")" = arm64 ] || fail "arm64 not added once: $(cat "$work/foreign")"
grep -n -e '^sudo dpkg --add-architecture arm64$' -e '^sudo .*apt-get update' "$work/calls" | head -n1 |
  grep -q add-architecture || fail "the architecture not added through sudo before apt-get update: $(cat "$work/calls")"
installed_by_last_call >"$work/arm64-added"
for p in libfltk1.3-dev:arm64 libpng-dev:arm64 g++-aarch64-linux-gnu qemu-user-static; do
  grep -Fxq "$p" "$work/arm64-added" || fail "bootstrap arm64 did not install $p: $(tr '\n' ' ' <"$work/arm64-added")"
done
: >"$work/calls"
bootstrap 1000 arm64 || fail "bootstrap arm64 again: $(cat "$work/out")"
[ ! -s "$work/calls" ] && [ ! -s "$work/out" ] || fail "a second arm64 run did something: $(cat "$work/calls" "$work/out")"
grep -vFx libpng-dev:arm64 "$work/installed" >"$work/installed.new" && mv "$work/installed.new" "$work/installed"
bootstrap 0 arm64 || fail "bootstrap arm64 with a package missing: $(cat "$work/out")"
! grep -q 'add-architecture' "$work/calls" || fail "arm64 added again: $(cat "$work/calls")"
[ "$(installed_by_last_call)" = libpng-dev:arm64 ] || fail "not only the missing package installed: $(installed_by_last_call)"

# What the tests use beyond building, as a command or a file, and, through dpkg on this machine,
# the package that brings it. Every entry must still appear in the tests (or the table is
# stale), its package must come with the test set, directly or as a dependency of one of its
# packages, and the run set must not be what brings it.
uses=(
  Xvfb xdotool xdpyinfo xwininfo xprop xrandr import convert compare
  xscreensaver xscreensaver-command xscreensaver-settings /usr/libexec/xscreensaver/attraction openbox
  wine wineserver wrestool x86_64-w64-mingw32-g++-posix clang++
  lintian man col stress-ng strace xrestop debootstrap
  /usr/include/gtest/gtest.h /usr/include/gmock/gmock.h /usr/include/benchmark/benchmark.h
  /usr/lib/locale/de_DE.utf8
)
# Used by the tests too, but part of making the package, which the run set may well bring.
shared=(dpkg-shlibdeps)
declare -A test_only
for use in "${uses[@]}"; do test_only[$use]=1; done
sources=$(find "$root/tests" "$root/bench" "$root/scripts" -type f \( -name '*.sh' -o -name '*.cmake' -o -name CMakeLists.txt -o -name '*.cpp' \) ! -path '*/corpus/*')
sources+=" $root/scripts/test $root/scripts/build-windows $root/scripts/try-fresh-debian $root/CMakeLists.txt"
sources+=" $root/scripts/build-arm64 $root/cmake/aarch64-linux-gnu.cmake"
# The packages that a set brings: its own and their dependencies, two levels down, from one
# listing of every installed package's dependencies.
dpkg-query -W -f='${Package} ${Depends}, ${Pre-Depends}\n' >"$work/depends"
brought() {
  awk -v levels=2 '
    FNR == NR { want[$1] = 1; next }
    { p = $1; $1 = ""; gsub(/\([^)]*\)|:[a-z0-9]+/, ""); gsub(/[|,]/, " "); deps[p] = $0 }
    END {
      for (l = 0; l < levels; l++) {
        for (p in want) { n = split(deps[p], d, " "); for (i = 1; i <= n; i++) more[d[i]] = 1 }
        for (p in more) want[p] = 1
      }
      for (p in want) print p
    }' "$1" "$work/depends" | sort -u
}
PATH=$(getconf PATH):/usr/sbin:/sbin:$PATH
brought "$work/test" >"$work/test-brought"
brought "$work/run" >"$work/run-brought"
# dpkg knows a file by the path its package gave: with /usr merged, /bin/x for /usr/bin/x; and
# an alternative by the program behind its link. One dpkg -S for every spelling of every file.
declare -A spellings
for use in "${uses[@]}" "${shared[@]}"; do
  grep -qwF -- "${use##*/}" $sources || fail "no test uses $use any more: drop it from this table"
  if [ "${use#/}" != "$use" ]; then file=$use; else file=$(type -P -- "$use" || true); fi
  [ -n "$file" ] && [ -e "$file" ] || continue
  real=$(readlink -f "$file")
  spellings[$use]="$file ${file#/usr} $real ${real#/usr}"
done
declare -A owner_of
while IFS= read -r line; do
  owner_of[${line#*: }]=${line%%:*}
done < <(dpkg -S ${spellings[@]} 2>/dev/null | grep -v '^diversion' || true)
checked=0
for use in "${uses[@]}" "${shared[@]}"; do
  [ -n "${spellings[$use]:-}" ] || { echo "not on this machine, not checked: $use"; continue; }
  owner=
  for f in ${spellings[$use]}; do
    owner=${owner_of[$f]:-}
    [ -n "$owner" ] && break
  done
  [ -n "$owner" ] || fail "no package owns $use"
  grep -Fxq "$owner" "$work/test-brought" || fail "$use comes from $owner, which the test set does not bring"
  if [ -n "${test_only[$use]:-}" ] && grep -Fxq "$owner" "$work/run-brought"; then
    fail "$use (package $owner) comes with the run set"
  fi
  checked=$((checked + 1))
done
# The cross build's tools come with the arm64 set in the same way (its arm64 libraries are the
# run set's, by name).
"$root/scripts/bootstrap" --list arm64 | sed 's/:[a-z0-9]*$//' | sort -u >"$work/arm64"
brought "$work/arm64" >"$work/arm64-brought"
for use in qemu-aarch64-static aarch64-linux-gnu-g++ /usr/src/googletest; do
  grep -qwF -- "${use##*/}" $sources || fail "nothing uses $use any more: drop it from the arm64 list"
  if [ "${use#/}" != "$use" ]; then file=$use; else file=$(type -P -- "$use" || true); fi
  [ -n "$file" ] && [ -e "$file" ] || { echo "not on this machine, not checked: $use"; continue; }
  owner=$(dpkg -S "$(readlink -f "$file")" 2>/dev/null | grep -v '^diversion' | head -n1 | sed 's/:.*//' || true)
  [ -n "$owner" ] || owner=$(dpkg -S "$file" 2>/dev/null | grep -v '^diversion' | head -n1 | sed 's/:.*//' || true)
  [ -n "$owner" ] || fail "no package owns $use"
  grep -Fxq "$owner" "$work/arm64-brought" || fail "$use comes from $owner, which the arm64 set does not bring"
  checked=$((checked + 1))
done
for p in g++-aarch64-linux-gnu qemu-user-static; do
  grep -Fxq "$p" "$work/test" && fail "$p is in the test set, which the fresh Debian stage installs: it belongs to the arm64 set"
done

# The heavy ones that must never come with the run command, whatever the table above.
for p in wine wine64 g++-mingw-w64-x86-64 clang xscreensaver openbox xvfb lintian libgtest-dev; do
  grep -Fxq "$p" "$work/run" && fail "$p is in the run set"
  grep -Fxq "$p" "$work/test" || fail "$p is not in the test set"
done
echo "ok: run set $(wc -l <"$work/run") packages, test set $(wc -l <"$work/test"); $checked tools and libraries of the tests traced to their packages"
