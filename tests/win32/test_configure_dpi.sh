#!/usr/bin/env bash
# At 120 dots per inch (12 twips a pixel) the dialog and its controls take the layout's twips
# at that scale, as a program that declares itself aware of the system's DPI must.
source "$W32_LIB"
w32_start

wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d 120 /f >/dev/null 2>&1
# The setting is read when the Wine server starts: restart it.
wineserver -k
wineserver -w
w32_launch /c
x11_wait_window '^Vornel$' >/dev/null || fail "no dialog titled Vornel"
w32_wait_dialog Vornel || fail "the spy finds no dialog"
IFS=, read -r cl ct cr cb <<<"$(w32_field "$(w32_spy windows Vornel)" client)"
[ "$((cr - cl))x$((cb - ct))" = 401x301 ] || fail "client area $((cr - cl))x$((cb - ct)), not 4815 x 3615 twips at 120 dpi"
controls=$(w32_spy controls Vornel)
# Edges are converted, to the nearest pixel: txtNP spans 1800..2415 x 840..1125 twips.
expected=("101 150,70,51,24" "110 260,250,81,31" "111 240,130,131,31")
for e in "${expected[@]}"; do
  read -r id rect <<<"$e"
  actual=$(w32_field "$(grep -E "^id=$id " <<<"$controls")" rect)
  [ "$actual" = "$rect" ] || fail "control $id at $actual, not $rect"
done
IFS=, read -r l _ w _ <<<"$(w32_field "$(grep -E '^id=100 ' <<<"$controls")" rect)"
[ $((l + w)) = 139 ] || fail "the first label ends at $((l + w)), not at 1665 twips"
xdotool mousemove $((cl + 10)) $((ct + 3))
x11_wm_close "$(x11_wait_window '^Vornel$')"
x11_wait_exit "$E2E_PID" 10 || fail "the close box did not close the dialog"
echo "ok"
