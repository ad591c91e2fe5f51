#!/usr/bin/env bash
# The processor share of one saver binary under two sets of settings, the saver's own and the
# X server's, in the root window of an Xvfb as XScreenSaver runs it: the first settings and the
# second run in turn, ROUNDS times, over a run's first seconds (2 s of warm-up, then SECONDS
# measured). The line gives the medians of each, the median, least and greatest of the rounds'
# ratios (second over first: below 1 the second costs less) and the rounds' totals.
#
# Usage: bench/cpu_settings.sh VORNEL "OLD OPTIONS" "NEW OPTIONS" [ROUNDS] [SECONDS]
#   each set of options is one argument, split at spaces; give every setting (--particles,
#   --tail-length, --trails or --no-trails, ...), since what is left out comes from a settings
#   file made at the first start
#   ROUNDS   default 5; SECONDS measured in each run (default 6)
#   CPU_SETTINGS_SIZES  the screens, default 1920x1080 (e.g. "1920x1080 3840x2160")
set -euo pipefail

[ $# -ge 3 ] || { echo 'usage: bench/cpu_settings.sh VORNEL "OLD OPTIONS" "NEW OPTIONS" [ROUNDS] [SECONDS]' >&2; exit 2; }
program=$1
read -ra old_options <<<"$2"
read -ra new_options <<<"$3"
rounds=${4:-5}
seconds=${5:-6}
[ -x "$program" ] || { echo "cpu_settings: $program is not a program" >&2; exit 1; }
here=$(cd "$(dirname "$0")/.." && pwd)

bench_name=cpu-settings
source "$here/bench/lib.sh"
source "$here/bench/sync_counter.sh"

# The binary in a folder of its own, so that no Vornel.ini beside it counts.
mkdir "$work/saver"
cp "$program" "$work/saver/vornel"
mkdir -m 700 "$work/run" "$work/config"
export XDG_RUNTIME_DIR="$work/run" XDG_CONFIG_HOME="$work/config"

source "$here/bench/in_turn.sh"
run_old() { saver_run old "$work/saver/vornel" "${old_options[@]}"; }
run_new() { saver_run new "$work/saver/vornel" "${new_options[@]}"; }

echo "old: ${old_options[*]}"
echo "new: ${new_options[*]}"
in_turn_header
for size in ${CPU_SETTINGS_SIZES:-1920x1080}; do
  bench_xvfb "$size"
  compare "$size"
  kill "$xvfb"; wait "$xvfb" 2>/dev/null || true
done
