# Sourced by the tests of the set-up scripts: stub_scripts WORK ROOT copies ROOT's scripts into
# WORK/src/scripts, with a stub in place of the start that records its call in $STUB/calls, and
# puts in WORK/bin a package query that finds everything installed, so that no script installs
# or starts anything. The test puts WORK/bin first on PATH and sets STUB.
stub_scripts() {
  local work=$1 root=$2
  mkdir -p "$work/bin" "$work/src"
  cp -r "$root/scripts" "$work/src/"
  cat >"$work/src/scripts/start" <<'STUB'
#!/bin/sh
echo "start $*" >>"$STUB/calls"
STUB
  cat >"$work/bin/dpkg-query" <<'STUB'
#!/bin/sh
printf 'install ok installed'
STUB
  chmod +x "$work/bin/dpkg-query" "$work/src/scripts/start"
}
