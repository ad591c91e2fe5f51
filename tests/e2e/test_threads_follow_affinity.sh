#!/usr/bin/env bash
# The saver confined to some processors (taskset, as a container's cpuset does) runs no more
# threads than it has processors: a thousand particles, enough to share every frame's gravity
# among threads, drawn on the root window under `taskset -c 0` and `taskset -c 0,1`.
source "$E2E_LIB"
command -v taskset >/dev/null || fail "taskset is not installed (util-linux)"
for set in 0 0,1; do
  want=$(( $(tr -cd , <<<"$set" | wc -c) + 1 ))
  got=$(taskset -c "$set" nproc 2>/dev/null || true)
  if [ "$got" != "$want" ]; then
    echo "skipped: this process cannot run on processors $set"
    exit 77
  fi
done
e2e_start 800x600

# A thousand particles with trails of 8 points that wrap round the edges, no collisions.
x11_settings "$E2E_DIR/Vornel.ini" 999 7 -1 0 0 -1 0 0 0 1 0
for set in 0 0,1; do
  allowed=$(( $(tr -cd , <<<"$set" | wc -c) + 1 ))
  # taskset sets its own affinity and then becomes the program: the process in $! is the saver.
  taskset -c "$set" "$E2E_DIR/vornel" -root >"$E2E_DIR/vornel.out" 2>&1 &
  E2E_PID=$!
  E2E_PIDS+=("$E2E_PID")
  # The first frame makes the pool of workers, so once the particles show they all run.
  x11_wait_shot draw "$X11_DRAW_SECONDS" "$E2E_DIR/shot.png" x11_lit_between "$E2E_DIR/shot.png" 0.001 0.2 ||
    fail "(processors $set) no particles on the root window: $X11_LIT lit"
  kill -0 "$E2E_PID" 2>/dev/null || fail "(processors $set) the saver ended"
  threads=$(ls "/proc/$E2E_PID/task" | wc -l)
  [ "$threads" -le "$allowed" ] || fail "(processors $set) the saver runs $threads threads where $allowed processors are allowed"
  kill -TERM "$E2E_PID"
  x11_wait_exit "$E2E_PID" 10 || fail "(processors $set) the saver did not end on SIGTERM"
  echo "processors $set: $threads threads, $X11_LIT of the screen lit"
done
echo "ok: no more threads than processors"
