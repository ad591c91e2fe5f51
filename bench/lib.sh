# Shared set-up of the benchmark scripts that measure the real saver on an Xvfb of its own:
# a work folder cleaned up with every process started, the display, and the processor time
# of a process. Sourced after `set -euo pipefail`, with $bench_name set for messages.

work=$(mktemp -d "/tmp/vornel-$bench_name.XXXXXX")
pids=()
cleanup() {
  local pid
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

# bench_xvfb WxH [DEPTH]: starts an Xvfb (its pid in $xvfb) and exports its DISPLAY once it answers.
# Without its reset when the last client leaves: a program started right after another ended
# would find no display.
bench_xvfb() {
  local fd
  exec {fd}>"$work/display"
  Xvfb -displayfd "$fd" -noreset -screen 0 "$1x${2:-24}" -nolisten tcp >"$work/xvfb.log" 2>&1 &
  xvfb=$!
  pids+=("$xvfb")
  exec {fd}>&-
  for _ in $(seq 1 200); do [ -s "$work/display" ] && break; sleep 0.05; done
  [ -s "$work/display" ] || { echo "$bench_name: Xvfb did not start" >&2; exit 1; }
  export DISPLAY=":$(head -n1 "$work/display")"
  for _ in $(seq 1 200); do xdpyinfo >/dev/null 2>&1 && return 0; sleep 0.05; done
  echo "$bench_name: display $DISPLAY does not answer" >&2
  exit 1
}

ticks=$(getconf CLK_TCK)
# Clock ticks of user and system time a process has used (fields 14 and 15 of its stat line,
# counted after the command name, which may hold spaces).
cpu_ticks() {
  local line
  line=$(cat "/proc/$1/stat")
  line=${line##*) }
  set -- $line
  echo $(( ${12} + ${13} ))
}
