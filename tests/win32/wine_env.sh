# The environment that Wine runs in for the tests, the same whatever the caller's. Sourced, it
# puts wine, wineserver and wineboot under it (as shell functions of those names); run as
# "bash wine_env.sh PROGRAM ARGS...", it runs one program so, which is how CTest starts the
# unit test programs.
#
# LC_ALL: Wine decodes a Unix path by the locale's character set. Under the C locale, which a
# caller without LANG has, Wine 10 cannot open a file whose path holds characters beyond ASCII
# (the tests' folder does, as a user's may) and Wine 8 cannot either; C.UTF-8 is in every glibc
# since 2.35. LANGUAGE goes too: it would pick the language of the texts Wine itself shows.
# TMPDIR: Debian's Wine 10 chooses its server's socket folder from it and aborts ("free():
# invalid pointer") whenever it is set; the tests' own temporary folders still follow it, as
# only Wine's processes go without.
W32_WINE_ENV=(env -u TMPDIR -u LANGUAGE LC_ALL=C.UTF-8)

wine() { "${W32_WINE_ENV[@]}" wine "$@"; }
wineserver() { "${W32_WINE_ENV[@]}" wineserver "$@"; }
wineboot() { "${W32_WINE_ENV[@]}" wineboot "$@"; }

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
  exec "${W32_WINE_ENV[@]}" "$@"
fi
