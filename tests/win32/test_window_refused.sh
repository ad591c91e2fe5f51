#!/usr/bin/env bash
# A window that the system refuses to make (here by a desktop-wide hook that gives "not enough
# memory" as the reason, see veto.cpp): the saver, the settings dialog and a control of the
# dialog each end in a box titled "Vornel" that says which window and why, with one OK button;
# closing it ends the program with status 1. No saver goes on without a window.
source "$W32_LIB"
W32_VETO=${W32_VETO:?W32_VETO must name vornel-veto.exe}
w32_start

x11_settings "$INI" 9 0 0 0 0 0 0 0 1 1 0
# CLASS|ARGUMENT|the box's text up to the reason
cases=(
  "VornelSaverWindow|/s|Cannot create the screen saver's window: "
  "VornelSettingsForm|/c|Cannot create the settings dialog: "
  "Edit|/c|Cannot create the settings dialog's controls: "
)
for c in "${cases[@]}"; do
  IFS='|' read -r class arg expected <<<"$c"
  wine "$W32_VETO" "$class" "$APP_DIR/Vornel.scr" "$arg" >>"$E2E_DIR/vornel.out" 2>&1 &
  E2E_PID=$!
  W32_PIDS+=("$E2E_PID")
  x11_wait_window '^Vornel$' >/dev/null || fail "$class refused: no window titled Vornel"
  w32_wait_dialog Vornel || fail "$class refused: the spy finds no box"
  # The saver window and the dialog have that title too: the box must be the only one.
  box=$(w32_spy windows Vornel)
  [ "$(wc -l <<<"$box")" = 1 ] || fail "$class refused: more than one window: $box"
  [ "$(w32_field "$box" class)" = "#32770" ] || fail "$class refused: not a message box: $box"
  visible=$(w32_spy controls Vornel | w32_visible)
  text=$(grep 'class=Static' <<<"$visible" | w32_texts)
  reason=${text#"|$expected"}
  reason=${reason%|}
  [ "$reason" != "$text" ] && [ -n "$reason" ] || fail "$class refused: the box reads $text"
  grep -qi memory <<<"$reason" || fail "$class refused: not the system's reason: $text"
  buttons=$(grep 'class=Button' <<<"$visible")
  [ "$(wc -l <<<"$buttons")" = 1 ] && [ "$(w32_field "$buttons" text)" = OK ] || fail "$class refused: not one OK button: $buttons"
  kill -0 "$E2E_PID" 2>/dev/null || fail "$class refused: the process ended before the box was closed"
  w32_click_control Vornel "$(w32_field "$buttons" id)"
  x11_wait_exit "$E2E_PID" 10 || fail "$class refused: the process still runs after the box was closed"
  [ "$E2E_RC" = 1 ] || fail "$class refused: status $E2E_RC after the box, not 1"
  echo "ok: $class refused: $text"
done
