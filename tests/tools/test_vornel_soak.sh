#!/usr/bin/env bash
# vornel-soak's memory check from the outside: a short soak passes, and the same soak with a
# leak planted in every round is reported and fails.
set -euo pipefail
soak=$1
dir=$(mktemp -d /tmp/vornel-soak-test.XXXXXX)
trap 'rm -rf "$dir"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# Four rounds of 8 MiB: 32 MiB in all, twice what the check allows.
run() { "$soak" --frames 2000 --case-frames 200 --rounds 4 --seed 1 "$@" >"$dir/out" 2>&1; }

run || { cat "$dir/out" >&2; fail "a soak without a leak failed"; }
grep -q '^memory flat' "$dir/out" || { cat "$dir/out" >&2; fail "no 'memory flat' verdict"; }

status=0
run --plant-leak 8388608 || status=$?
[ "$status" -eq 1 ] || { cat "$dir/out" >&2; fail "a planted leak gave status $status, not 1"; }
grep -q '^memory GROWS' "$dir/out" || { cat "$dir/out" >&2; fail "a planted leak was not reported"; }

"$soak" --plant-leak 2>/dev/null && fail "a missing value was accepted"
echo "vornel-soak: ok"
