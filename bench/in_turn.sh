# Two ways of running the real saver measured in turn on the current display, round by round:
# each run's processor share of the saver and of the X server, and the frames that reached the
# server per second. Sourced after bench/lib.sh and bench/sync_counter.sh, with $rounds and
# $seconds set, $xvfb running, and run_old and run_new defined: each takes a case's options and
# calls saver_run with the program it means.

# saver_run LABEL PROGRAM OPTIONS...: one measured run of PROGRAM -root OPTIONS, after 2 s of
# warm-up; prints "saver X-server fps" (shares in % of a core).
saver_run() {
  local label=$1 program=$2
  shift 2
  head -c 16 /dev/zero >"$work/frames"
  FRAME_COUNT_FILE="$work/frames" LD_PRELOAD="$work/count_sync.so" "$program" -root "$@" \
    >"$work/$label.out" 2>&1 &
  local pid=$!
  pids+=("$pid")
  sleep 2
  kill -0 "$pid" 2>/dev/null || { echo "$bench_name: $label ended: $(cat "$work/$label.out")" >&2; exit 1; }
  local own0 x0 f0 t0 own1 x1 f1 t1
  own0=$(cpu_ticks "$pid"); x0=$(cpu_ticks "$xvfb"); f0=$(frames_so_far); t0=$(date +%s.%N)
  sleep "$seconds"
  own1=$(cpu_ticks "$pid"); x1=$(cpu_ticks "$xvfb"); f1=$(frames_so_far); t1=$(date +%s.%N)
  kill "$pid"
  wait "$pid" 2>/dev/null || true
  awk -v o=$((own1 - own0)) -v x=$((x1 - x0)) -v f=$((f1 - f0)) -v hz="$ticks" -v t0="$t0" -v t1="$t1" \
    'BEGIN { s = t1 - t0; printf "%.2f %.2f %.1f\n", 100 * o / hz / s, 100 * x / hz / s, f / s }'
  sleep 0.3
}

median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
least() { printf '%s\n' "$@" | sort -g | head -n1; }
most() { printf '%s\n' "$@" | sort -g | tail -n1; }

# in_turn_header: the first lines of the table that compare prints.
in_turn_header() {
  echo "Saver and X server, % of one core, $seconds s a run after 2 s, $rounds rounds, $(nproc) processors"
  echo "load average before:$(uptime | sed 's/.*load average://')"
  printf '%-22s %6s %6s %6s %6s | %6s %6s %6s %6s | %6s %6s %6s\n' case "saver" "X" total fps \
    "saver" "X" total fps "new/old" min max
  printf '%-22s %s | %s |\n' "" "------------- old -----------" "------------- new -----------"
}

# compare NAME OPTIONS...: the rounds of one case, old then new in each (only the cases whose
# names $case_filter, an extended regular expression, matches, when it is set). One line: the
# medians of old and new, and the median, least and greatest of the rounds' ratios of the
# totals (new over old: below 1 the new costs less).
compare() {
  local name=$1 r a b c
  shift
  [[ -z "${case_filter:-}" || "$name" =~ $case_filter ]] || return 0
  local os=() ox=() ot=() of=() ns=() nx=() nt=() nf=() ratio=()
  for r in $(seq 1 "$rounds"); do
    read -r a b c < <(run_old "$@")
    os+=("$a"); ox+=("$b"); ot+=("$(awk -v a="$a" -v b="$b" 'BEGIN { print a + b }')"); of+=("$c")
    read -r a b c < <(run_new "$@")
    ns+=("$a"); nx+=("$b"); nt+=("$(awk -v a="$a" -v b="$b" 'BEGIN { print a + b }')"); nf+=("$c")
    ratio+=("$(awk -v o="${ot[-1]}" -v n="${nt[-1]}" 'BEGIN { printf "%.3f", (o > 0 ? n / o : 0) }')")
  done
  printf '%-22s %6.1f %6.1f %6.1f %6.1f | %6.1f %6.1f %6.1f %6.1f | %6s %6s %6s\n' "$name" \
    "$(median "${os[@]}")" "$(median "${ox[@]}")" "$(median "${ot[@]}")" "$(median "${of[@]}")" \
    "$(median "${ns[@]}")" "$(median "${nx[@]}")" "$(median "${nt[@]}")" "$(median "${nf[@]}")" \
    "$(median "${ratio[@]}")" "$(least "${ratio[@]}")" "$(most "${ratio[@]}")"
  # The rounds' totals, for a spread beside the medians.
  echo "  totals old: ${ot[*]}; new: ${nt[*]}"
}
