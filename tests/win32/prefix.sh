# A test's own copy of the run's Wine prefix (its own Wine server, instance mutex and registry).
# Sourced by the tests that run Windows programs.
#
# A prefix is about 700 MB in 900 files that Wine only reads, bar the registry: the copy is a
# tree of hard links with the registry copied for real, made beside the run's prefixes
# (W32_WINE_DIR, in the build folder) rather than in the temporary folder. A hard link cannot
# reach a temporary folder on another file system (a tmpfs /tmp, as many systems have), and
# the ways across are worse: a real copy there takes 0.6 s and holds 700 MB of memory per test
# (5.6 GB for eight at once), and under a tree of symbolic links Wine cannot start a program
# from System32.

# w32_prefix_copy FROM: makes a copy of the prefix FROM and prints its path. The copy lies in a
# folder of its own, which the caller removes (w32_prefix_remove).
w32_prefix_copy() {
  local from=$1 dir f
  dir=$(mktemp -d "$W32_WINE_DIR/copy.XXXXXX")
  cp -al "$from" "$dir/prefix"
  # The Wine server rewrites the registry; a link would carry its changes into the template.
  for f in "$from"/*.reg "$from"/.update-timestamp; do
    if [ -e "$f" ]; then cp --remove-destination "$f" "$dir/prefix/"; fi
  done
  echo "$dir/prefix"
}

# w32_prefix_remove PREFIX: removes a copy that w32_prefix_copy made (its Wine server ended).
w32_prefix_remove() {
  case "$1" in
    "$W32_WINE_DIR"/copy.*/prefix) rm -rf "$(dirname "$1")" ;;
  esac
}
