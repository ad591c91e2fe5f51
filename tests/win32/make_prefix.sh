#!/usr/bin/env bash
# Makes the Wine prefixes of one test run: a template that every end-to-end test copies, and
# the unit test programs' own. Usage: make_prefix.sh DIR
set -euo pipefail
source "$(dirname "$0")/wine_env.sh"
dir=${1:?usage: make_prefix.sh DIR}
export WINEDEBUG=-all
rm -rf "$dir"
mkdir -p "$dir"
# No display: the first start of a prefix shows a progress window otherwise.
(unset DISPLAY; WINEPREFIX="$dir/template" wineboot -i >"$dir/wineboot.log" 2>&1)
WINEPREFIX="$dir/template" wineserver -w
# Wine's own "MS Sans Serif" (Debian's fonts-wine) is not in the font path of a new prefix;
# without it the dialog's font falls back to a much wider face than Windows has.
if [ -d /usr/share/wine/fonts ]; then
  cp /usr/share/wine/fonts/* "$dir/template/drive_c/windows/Fonts/"
fi
cp -a "$dir/template" "$dir/unit"
echo "prefix ready in $dir"
