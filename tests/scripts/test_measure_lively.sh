#!/usr/bin/env bash
# scripts/measure-lively over one short run each, where the answer is known: without collisions
# 60 particles that wrap never end and are always on the screen (all lively, no brightening,
# one run as long as the time), 40 are never enough; two particles that merge end runs that
# are all brightening and fade; particles flung off the screen by free edges stop counting.
set -euo pipefail
root=${VORNEL_SOURCE:?VORNEL_SOURCE must name the source folder}
build=${VORNEL_BUILD:?VORNEL_BUILD must name the build folder}
fail() { echo "FAIL: $*" >&2; exit 1; }
# measure OPTIONS...: the "all" line's lively and bright shares and longest run, and the runs.
measure() {
  local out
  out=$(SEEDS=1 MINUTES=1 SIZE=320x240 JOBS=1 "$root/scripts/measure-lively" "$build" "$@") || fail "$*: $out"
  awk '/^seed/ { runs = $10 } /^all/ { print $3, $6, $10, runs }' <<<"$out"
}
read -r lively bright longest runs <<<"$(measure --particles 60 --no-collisions --wrap)"
[ "$lively $bright $longest $runs" = "100.0 0.0 60 0" ] || fail "60 that never merge: $lively $bright $longest $runs"
read -r lively _ _ _ <<<"$(measure --particles 40 --no-collisions --wrap)"
[ "$lively" = 0.0 ] || fail "40 particles counted as lively: $lively"
read -r lively bright longest runs <<<"$(measure --particles 2 --collisions --collision-phases 1 --wrap)"
[ "$lively" = 0.0 ] && [ "$runs" -ge 1 ] && awk -v b="$bright" 'BEGIN { exit !(b > 5) }' ||
  fail "two particles that merge: lively $lively, bright $bright, $runs runs"
[ "$longest" -lt 60 ] || fail "runs of two particles that merge last $longest s"
read -r lively _ _ _ <<<"$(measure --particles 60 --no-collisions --free-edges --gravity-phases 4)"
awk -v l="$lively" 'BEGIN { exit !(l < 100) }' || fail "particles off the screen still counted: $lively"
echo "ok: the measure of liveliness gives the known answers"
