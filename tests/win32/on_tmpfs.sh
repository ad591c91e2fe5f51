#!/usr/bin/env bash
# Runs a Windows end-to-end test with its temporary folder on a tmpfs (/dev/shm), a file
# system other than the build folder's, as on the many systems whose /tmp is one.
# Usage: on_tmpfs.sh SCRIPT
set -euo pipefail
script=${1:?usage: on_tmpfs.sh SCRIPT}
shm=/dev/shm
skip() { echo "skipped: $*"; exit 77; }
[ -d "$shm" ] && [ -w "$shm" ] || skip "no writable $shm"
[ "$(stat -c %d "$shm")" != "$(stat -c %d "${W32_WINE_DIR:?}")" ] ||
  skip "$shm is on the build folder's file system"
case ",$(findmnt -no OPTIONS --target "$shm")," in
  *,noexec,*) skip "$shm does not allow programs to run" ;;
esac
# A folder of its own there, removed afterwards, also after a time-out's signal.
TMPDIR=$(mktemp -d "$shm/vornel-tmpfs.XXXXXX")
export TMPDIR
trap 'rm -rf "$TMPDIR"' EXIT
trap 'exit 143' TERM INT HUP
bash "$script"
