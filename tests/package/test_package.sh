#!/usr/bin/env bash
# The Debian package as a new clone makes it: scripts/package, given a build folder that does
# not exist yet, writes it; it holds exactly what the install rule installs (the program
# stripped and built with Debian's hardening), in Debian's places, with the libraries' packages
# as dependencies and XScreenSaver suggested; lintian finds no error in it. As root it is installed
# the way a user does (apt-get install ./vornel_*.deb), the end-to-end tests of XScreenSaver and
# of the installed copy's settings run against /usr, and it is removed again, also when a check
# fails. Without root the same tests run against the package's files unpacked with dpkg-deb.
set -euo pipefail
: "${VORNEL_SOURCE:?VORNEL_SOURCE must name the source folder}"
: "${VORNEL_BUILD:?VORNEL_BUILD must name the build folder}"
work=$(mktemp -d /tmp/vornel-package.XXXXXX)
# Readable to the user the XScreenSaver test runs its daemon as, for the unpacked files.
chmod 755 "$work"
installed=
cleanup() {
  local status=$?
  if [ -n "$installed" ]; then
    if ! flock /tmp/apt.lock apt-get purge -y -qq vornel >"$work/purge.log" 2>&1; then
      echo "FAIL: the package could not be removed: $(tail -n5 "$work/purge.log")" >&2
      status=1
    elif [ -e /usr/libexec/xscreensaver/vornel ] || [ -e /usr/libexec/xscreensaver/Vornel.ini ] ||
         [ -e /etc/xdg/vornel ]; then
      echo "FAIL: files stayed in /usr/libexec/xscreensaver or /etc/xdg/vornel after the removal" >&2
      status=1
    fi
  fi
  rm -rf "$work"
  exit "$status"
}
trap cleanup EXIT
trap 'exit 143' TERM INT HUP
fail() { echo "FAIL: $*" >&2; exit 1; }

# A folder of its own, not this build's: one that a whole build has filled hides a file that
# the package needs but that scripts/package does not build.
build=$work/build
deb=$("$VORNEL_SOURCE/scripts/package" "$build" "$work/out" | tail -n1)
[ -f "$deb" ] || fail "scripts/package wrote no package ($deb)"
case $(basename "$deb") in vornel_*_amd64.deb) ;; *) fail "the package is named $(basename "$deb")" ;; esac

# Exactly what "cmake --install" puts below /usr, every file where Debian wants it; the program is
# the same but stripped (the tools too), so only their presence and mode count.
dpkg-deb -x "$deb" "$work/root"
cmake --install "$build" --prefix "$work/cmake/usr" >/dev/null
diff <(cd "$work/root" && find . -type f | sort) <(cd "$work/cmake" && find . -type f | sort) ||
  fail "the package and cmake --install hold different files"
# And the same links, each to the same place.
links() { (cd "$1" && find . -type l -printf '%p -> %l\n' | sort); }
diff <(links "$work/root") <(links "$work/cmake") || fail "the package and cmake --install hold different links"
for f in $(cd "$work/root" && find . -type f ! -path ./usr/libexec/xscreensaver/vornel ! -path ./usr/bin/vornel-render ! -path ./usr/bin/vornel-config); do
  cmp -s "$work/root/$f" "$work/cmake/$f" || fail "$f differs from what cmake --install puts there"
done
usr=$work/root/usr
# The program on the PATH by the name the README uses: a relative link (as Debian wants within
# /usr) to the one in XScreenSaver's folder.
[ -L "$usr/bin/vornel" ] && [ "$(readlink "$usr/bin/vornel")" = ../libexec/xscreensaver/vornel ] ||
  fail "/usr/bin/vornel is no link to ../libexec/xscreensaver/vornel: $(ls -l "$usr/bin/vornel" 2>&1)"
for f in libexec/xscreensaver/vornel libexec/xscreensaver/vornel.installed bin/vornel-render \
         share/xscreensaver/config/vornel.xml share/man/man6/vornel.6.gz share/doc/vornel/copyright; do
  [ -f "$usr/$f" ] || fail "no /usr/$f in the package"
done
[ "$(stat -c %a "$usr/libexec/xscreensaver/vornel")" = 755 ] || fail "the program is not mode 755"
# The system-wide settings, the panel's defaults, as a conffile (the administrator's to edit).
"$VORNEL_BUILD/bin/vornel-config" --defaults "$work/defaults.ini"
cmp -s "$work/root/etc/xdg/vornel/Vornel.ini" "$work/defaults.ini" ||
  fail "no /etc/xdg/vornel/Vornel.ini with the default settings in the package"
dpkg-deb -e "$deb" "$work/control"
[ "$(cat "$work/control/conffiles" 2>/dev/null)" = /etc/xdg/vornel/Vornel.ini ] ||
  fail "the package's conffiles are not /etc/xdg/vornel/Vornel.ini: $(cat "$work/control/conffiles" 2>&1)"
# The offscreen renderer and vornel-config on the PATH, their pages names of the saver's. The
# renderer installed, without a settings file beside it, runs the panel's defaults and makes no
# file anywhere.
for tool in vornel-render vornel-config; do
  [ "$(stat -c %a "$usr/bin/$tool" 2>/dev/null)" = 755 ] || fail "no /usr/bin/$tool of mode 755"
  [ "$(readlink "$usr/share/man/man6/$tool.6.gz")" = vornel.6.gz ] || fail "$tool.6.gz is no link to vornel.6.gz"
done
( cd "$work" && env HOME="$work/home" XDG_CONFIG_HOME= "$usr/bin/vornel-render" --size 64x48 --frames 1 \
    --dump "$work/render.json" >"$work/render.out" 2>&1 ) || fail "the installed vornel-render: $(cat "$work/render.out")"
grep -q '"ParticleMax": [1-9]' "$work/render.json" || fail "the installed vornel-render did not run the panel's defaults"
[ ! -e "$usr/bin/Vornel.ini" ] && [ ! -e "$work/home" ] || fail "the installed vornel-render made a settings file"
gzip -t "$usr/share/man/man6/vornel.6.gz" || fail "the manual page is not gzipped"
warnings=$(MANWIDTH=80 man --warnings -l "$usr/share/man/man6/vornel.6.gz" 2>&1 >/dev/null || true)
[ -z "$warnings" ] || fail "the manual page renders with warnings: $warnings"

# Debian's hardening: fortified libc calls, the stack protector, and relocations made read-only
# after being bound at start (relro and now).
program=$usr/libexec/xscreensaver/vornel
imports=$(nm -D --undefined-only "$program" | awk '{ print $NF }')
grep -qE '^__[a-z_]+_chk@' <<<"$imports" || fail "no fortified (_chk) libc call among the program's imports"
grep -q '^__stack_chk_fail@' <<<"$imports" || fail "the program has no stack protector"
grep -q GNU_RELRO <<<"$(readelf -lW "$program")" || fail "the program has no read-only relocations (relro)"
grep -qE '\(FLAGS\).*BIND_NOW|\(FLAGS_1\).*NOW' <<<"$(readelf -dW "$program")" ||
  fail "the program is not bound at start (now)"

# Every library the program needs comes from a package that it depends on.
depends=$(dpkg-deb -f "$deb" Depends)
[ "$(dpkg-deb -f "$deb" Suggests)" = xscreensaver ] || fail "Suggests: $(dpkg-deb -f "$deb" Suggests)"
# Where each one is found, as ldd asks the dynamic loader itself: not from ldconfig's list of its
# cache, as ldconfig is in /sbin, which a normal user's PATH lacks.
loaded=$(env -u LD_LIBRARY_PATH -u LD_PRELOAD ldd "$program") || fail "ldd cannot read the program: $loaded"
for lib in $(readelf -d "$program" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'); do
  path=$(awk -v l="$lib" '$1 == l && $2 == "=>" && $3 ~ /^\// && !p { p = $3 } END { print p }' <<<"$loaded")
  [ -n "$path" ] || fail "cannot find $lib"
  # dpkg knows a file by the path its package gave, which may be the one behind a link. No early
  # exit in the readers of these pipes: the writer would die of SIGPIPE, which pipefail turns
  # into a failure.
  owner=$(dpkg -S "$path" 2>/dev/null | sed -n '1s/:.*//p') ||
    owner=$(dpkg -S "$(readlink -f "$path")" | sed -n '1s/:.*//p')
  sed -E 's/ *\([^)]*\)//g; s/ *\| */\n/g; s/, */\n/g' <<<"$depends" | grep -Fx "$owner" >/dev/null ||
    fail "$lib comes from $owner, which Depends ($depends) lacks"
done

if command -v lintian >/dev/null; then
  lintian --fail-on error "$deb" >"$work/lintian.log" 2>&1 || fail "lintian: $(cat "$work/lintian.log")"
  grep -E '^[EW]:' "$work/lintian.log" || true
else
  echo "lintian is not installed: its check is left out"
fi

e2e() {
  local script
  for script in test_host_xscreensaver test_installed_copy; do
    env E2E_BIN="$VORNEL_BUILD/bin" E2E_LIB="$VORNEL_SOURCE/tests/e2e/lib.sh" VORNEL_INSTALLED_PREFIX="$1" \
      bash "$VORNEL_SOURCE/tests/e2e/$script.sh" || fail "$script against $1"
  done
}

if [ "$(id -u)" = 0 ] && command -v apt-get >/dev/null; then
  if dpkg-query -W -f='${Status}' vornel 2>/dev/null | grep -q 'install ok installed'; then
    echo "vornel is installed on this machine already: it is left alone, and the package's files are tested unpacked"
    e2e "$usr"
  else
    installed=1
    DEBIAN_FRONTEND=noninteractive flock /tmp/apt.lock apt-get install -y -qq --no-install-recommends "$deb" \
      >"$work/install.log" 2>&1 || fail "apt-get install: $(tail -n5 "$work/install.log")"
    [ "$(dpkg-query -W -f='${Version}' vornel)" = "$(dpkg-deb -f "$deb" Version)" ] || fail "not installed"
    [ -x /usr/libexec/xscreensaver/vornel ] || fail "apt-get installed no /usr/libexec/xscreensaver/vornel"
    # By its name on a normal user's PATH, as the README and the manual page call it.
    version=$(env -i PATH=/usr/local/bin:/usr/bin:/bin HOME="$work" vornel --version 2>&1) ||
      fail "vornel --version on the PATH: $version"
    [ "$version" = "$(/usr/libexec/xscreensaver/vornel --version)" ] || fail "vornel --version on the PATH says: $version"
    e2e /usr
  fi
else
  echo "not root: the package's files are tested unpacked"
  e2e "$usr"
fi
echo "ok: $(basename "$deb"), Depends: $depends"
