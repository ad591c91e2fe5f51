#!/usr/bin/env bash
# The README and docs/*.md name only what exists, so that every command in them runs as
# written: every path below a source folder (scripts/..., bench/..., sim/...) is there; every
# build*/bin/NAME is a program the build makes; every --option given to one of Vornel's programs
# (or to a script, which passes it on or reads it) is in that program's --help or that script's
# text; every -DVORNEL_... is an option of the build; every relative link and its #anchor leads
# somewhere. The other way round, each options table names every option its program's --help
# lists. The README's test command is what .ci/run runs, and the frames at its top are what the
# commands in docs/tools.md render, with the panel's defaults. The checker first runs on a
# fixture of planted mistakes, each of which it must report.
set -euo pipefail

# glob_matches PATTERN: true if something on disk matches. compgen -G alone will not do: it
# gives back a pattern that ends in "/" as it stands, whether or not that folder exists.
glob_matches() {
  local m
  while IFS= read -r m; do
    [ -e "$m" ] && return 0
  done < <(compgen -G "$1")
  return 1
}
build=${VORNEL_BUILD:?VORNEL_BUILD must name the build folder}
src=${VORNEL_SOURCE:?VORNEL_SOURCE must name the source folder}
work=$(mktemp -d /tmp/vornel-docs.XXXXXX)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

ours='vornel|vornel-render|vornel-config|vornel-icon|vornel-soak'
version=$(sed -nE 's/^project\(Vornel VERSION ([0-9.]+).*/\1/p' "$src/CMakeLists.txt")
[ -n "$version" ] || fail "no project version in CMakeLists.txt"
folders='app|bench|cmake|core|data|docs|platform|render|scripts|settings|sim|tests|tools|\.ci'

# usage PROGRAM: what the program says to --help, cached. vornel-icon and vornel-soak answer it
# with their usage line and status 2, which is what is wanted here.
usage() {
  local f=$work/usage.$1
  if [ ! -f "$f" ]; then
    [ -x "$build/bin/$1" ] || fail "no $build/bin/$1 to ask for its --help"
    "$build/bin/$1" --help >"$f" 2>&1 || true
    [ -s "$f" ] || fail "$1 --help printed nothing"
    # The renderer takes the saver's settings options too, which its own text only alludes to.
    if [ "$1" = vornel-render ]; then settings_options >>"$f"; fi
  fi
  cat "$f"
}
# The saver's settings options: its --help from "Settings (" to the --fps line.
settings_options() { usage vornel | sed -n '/^Settings (/,/--fps/p'; }
options_in() { grep -oE -- '--[a-z0-9][a-z0-9-]*' | sort -u; }
has_option() { grep -qE -- "(^|[^A-Za-z0-9-])$2([^A-Za-z0-9-]|\$)" <<<"$1"; }
program_of() {
  local t=$1
  if [[ $t =~ ^(build[A-Za-z0-9-]*/bin/|/usr/bin/|/usr/libexec/xscreensaver/)?($ours)$ ]]; then
    echo "${BASH_REMATCH[2]}"
  elif [[ $t =~ ^(scripts|bench)/[A-Za-z0-9_.-]+$ ]]; then
    echo "$t"
  fi
}
# check_option PLACE PROGRAM OPTION: a program's option is in its --help; a script's in its text,
# except the scripts that hand their options to the saver.
check_option() {
  local place=$1 prog=$2 opt=$3
  case $prog in
    scripts/run | scripts/start | scripts/measure-lively) prog=vornel ;;
  esac
  case $prog in
    scripts/* | bench/*)
      [ -f "$src/$prog" ] || return 0  # reported as a missing path
      has_option "$(cat "$src/$prog")" "$opt" || echo "$place: $prog $opt: not an option of $prog"
      ;;
    *) has_option "$(usage "$prog")" "$opt" || echo "$place: $prog $opt: not in $prog --help" ;;
  esac
}

# The GitHub anchor of a heading: lower case, punctuation dropped, blanks to hyphens.
anchors() { sed -n 's/^#\{1,6\} //p' "$1" | tr 'A-Z' 'a-z' | sed 's/[^a-z0-9 _-]//g; s/ /-/g'; }

# check_docs ROOT FILE...: one line per problem on standard output, paths relative to ROOT.
check_docs() {
  local root=$1 file rel n line prog tok opt p name target anchor dir
  shift
  for file in "$@"; do
    rel=${file#"$root"/}
    dir=$(dirname "$file")
    # A code span broken across lines would be read as two halves, each part of another span.
    awk -v rel="$rel" '/^```/ { fence = !fence; next }
      !fence && gsub(/`/, "`") % 2 { print rel ":" NR ": a code span broken across lines" }' "$file"
    # Commands: each line of a fenced block (continuation lines joined, comments cut) and each
    # inline code span elsewhere, as "LINE<tab>TEXT".
    awk '
      /^```/ { fence = !fence; next }
      fence {
        if (held == "") start = NR
        line = $0; sub(/[ \t]#.*$/, "", line)
        if (line ~ /\\$/) { sub(/\\$/, "", line); held = held line " "; next }
        print start "\t" held line; held = ""; next
      }
      { s = $0; while (match(s, /`[^`]+`/)) { print NR "\t" substr(s, RSTART + 1, RLENGTH - 2); s = substr(s, RSTART + RLENGTH) } }
    ' "$file" >"$work/commands"
    while IFS=$'\t' read -r n line; do
      prog=
      read -ra tokens <<<"${line//;/ ; }"
      for tok in "${tokens[@]}"; do
        tok=${tok//[\"\'\(\)]/}
        case $tok in
          '&&' | '||' | '|' | ';') prog= ; continue ;;
          -DVORNEL_*)
            name=${tok#-D}; name=${name%%=*}
            grep -qE "(option|set)\($name[ )]" "$src/CMakeLists.txt" "$src"/cmake/*.cmake ||
              echo "$rel:$n: -D$name: not an option of the build"
            continue ;;
          --?*) [ -z "$prog" ] || check_option "$rel:$n" "$prog" "${tok%%=*}"; continue ;;
        esac
        p=$(program_of "$tok")
        [ -z "$p" ] || prog=$p
      done
    done <"$work/commands"

    # Tables of options: a row whose first cell starts with an option lists options of the
    # section's program (a "## vornel-..." heading), else of the saver.
    awk -v ours="^($ours)\$" '
      /^## / { prog = "vornel"; h = substr($0, 4); if (h ~ ours || h ~ /^(scripts|bench)\//) prog = h }
      /^\| `--/ { split($0, cell, "|"); print NR "\t" (prog == "" ? "vornel" : prog) "\t" cell[2] }
    ' "$file" >"$work/rows"
    while IFS=$'\t' read -r n prog line; do
      for opt in $(options_in <<<"$line"); do check_option "$rel:$n" "$prog" "$opt"; done
    done <"$work/rows"

    # Paths below the source folders, anywhere in the text; globs must match something.
    grep -noE "(^|[^A-Za-z0-9_.~/\$%-])($folders)/[A-Za-z0-9_.*/-]*[A-Za-z0-9_*/]" "$file" |
      sed -E 's/^([0-9]+):[^a-z.]?/\1 /' >"$work/paths" || true
    while read -r n p; do
      glob_matches "$root/$p" || echo "$rel:$n: $p: no such file"
    done <"$work/paths"

    # Programs in a build folder must be targets of the build (a folder may not have them all:
    # the benchmarks are not built under the sanitizers); files there (Vornel.ini) are made by
    # running the program.
    grep -noE "build[A-Za-z0-9-]*/bin/[A-Za-z0-9_.-]+" "$file" | tr ':' ' ' >"$work/built" || true
    while read -r n p; do
      name=${p##*/}
      [[ $name == *.* ]] && continue
      grep -rqsE "(add_executable|vornel_fuzz_target)\($name[ )]" --include=CMakeLists.txt "$src" ||
        echo "$rel:$n: $p: not a program the build makes"
    done <"$work/built"

    # The package's name carries the project's version.
    grep -noE "vornel_[0-9][0-9.]*_amd64\.deb" "$file" | tr ':' ' ' >"$work/packages" || true
    while read -r n p; do
      [ "$p" = "vornel_${version}_amd64.deb" ] || echo "$rel:$n: $p: the package is vornel_${version}_amd64.deb"
    done <"$work/packages"

    # Relative links and their anchors.
    grep -noE '\]\([^)#:]*(#[^)]*)?\)' "$file" | sed -E 's/^([0-9]+):\]\(/\1 /; s/\)$//' >"$work/links" || true
    while read -r n target; do
      anchor=
      [[ $target == *'#'* ]] && anchor=${target#*#}
      target=${target%%#*}
      p=$file
      [ -z "$target" ] || p=$dir/$target
      if [ ! -e "$p" ]; then
        echo "$rel:$n: $target: the link leads nowhere"
      elif [ -n "$anchor" ] && ! anchors "$p" | grep -qxF -- "$anchor"; then
        echo "$rel:$n: $target#$anchor: no such heading"
      fi
    done <"$work/links"
  done
}

# The checker reports each planted mistake, and nothing about the lines that are right.
fixture=$work/fixture
mkdir -p "$fixture/docs"
ln -s "$src/scripts" "$src/bench" "$src/sim" "$src/CMakeLists.txt" "$fixture/"
cat >"$fixture/docs/tools.md" <<'EOF'
## A heading
EOF
cat >"$fixture/README.md" <<'EOF'
Right: `scripts/run --particles 800 --bounce`, `vornel --particles=800`, `bench/*.sh`,
`attraction --root --points 200`, [tools](docs/tools.md#a-heading), `sim/gravity.h`.

```sh
build/bin/vornel-render --size 64x64 --wrap \
    --no-such-render-option --png /tmp/x.png   # --in-a-comment
scripts/no-such-script && build/bin/vornel-nothing
scripts/bootstrap --list run; scripts/bootstrap --lis
cmake -S . -B build -DVORNEL_NO_SUCH_OPTION=ON -DVORNEL_GUI=OFF
```

| option | what |
|---|---|
| `--particles N`, `--no-such-flag` | a row |

See [nowhere](docs/none.md), [no heading](docs/tools.md#no-such-heading),
`sim/no_such_file.cpp`, `sim/no_such_folder/` and build-deb/vornel_0.9_amd64.deb, `a span broken
across lines`.
EOF
check_docs "$fixture" "$fixture/README.md" >"$work/found" || true
expected=(
  "README.md:5: vornel-render --no-such-render-option: not in vornel-render --help"
  "README.md:7: scripts/no-such-script: no such file"
  "README.md:7: build/bin/vornel-nothing: not a program the build makes"
  "README.md:8: scripts/bootstrap --lis: not an option of scripts/bootstrap"
  "README.md:9: -DVORNEL_NO_SUCH_OPTION: not an option of the build"
  "README.md:14: vornel --no-such-flag: not in vornel --help"
  "README.md:16: docs/none.md: no such file"
  "README.md:16: docs/none.md: the link leads nowhere"
  "README.md:16: docs/tools.md#no-such-heading: no such heading"
  "README.md:17: sim/no_such_file.cpp: no such file"
  "README.md:17: sim/no_such_folder/: no such file"
  "README.md:17: vornel_0.9_amd64.deb: the package is vornel_${version}_amd64.deb"
  "README.md:17: a code span broken across lines"
  "README.md:18: a code span broken across lines"
)
for e in "${expected[@]}"; do
  grep -qxF -- "$e" "$work/found" || { cat "$work/found" >&2; fail "the checker did not report: $e"; }
done
[ "$(wc -l <"$work/found")" -eq "${#expected[@]}" ] ||
  { cat "$work/found" >&2; fail "the checker reported what is right in the fixture"; }

# The documents themselves.
docs=("$src/README.md" "$src"/docs/*.md)
check_docs "$src" "${docs[@]}" >"$work/problems"
if [ -s "$work/problems" ]; then
  cat "$work/problems" >&2
  fail "$(wc -l <"$work/problems") name(s) in the documents that do not exist"
fi

# Every option a program's --help lists is in its table: the saver's settings in the README's,
# each tool's own in its section of docs/tools.md.
documented() {  # FILE PROGRAM: the options of the table rows in that program's section
  awk -v want="$2" '
    /^## / { prog = "vornel"; h = substr($0, 4); if (h == want) prog = h }
    /^\| `--/ && prog == want { split($0, cell, "|"); print cell[2] }
  ' "$1" | options_in
}
for entry in "README.md vornel" "docs/tools.md vornel-render" "docs/tools.md vornel-config" "docs/tools.md vornel-soak"; do
  read -r file prog <<<"$entry"
  # What a usage text quotes ("vornel --root") is not an option of its own.
  if [ "$prog" = vornel ]; then listed=$(settings_options | options_in)
  else listed=$(usage "$prog" | sed 's/"[^"]*"//g' | options_in); fi
  [ "$prog" != vornel-render ] || listed=$(comm -23 <(echo "$listed") <(settings_options | options_in))
  missing=$(comm -23 <(echo "$listed" | grep -vxE -- '--help|--version') <(documented "$src/$file" "$prog"))
  [ -z "$missing" ] || fail "$file does not document $prog's $(echo $missing)"
done

# The README's two commands: the second, which runs every test, is what CI runs.
commands=$(awk '/^## / { on = ($0 == "## The two commands") } on && /^```/ { fence = !fence; next } on && fence' "$src/README.md")
[ "$(grep -c . <<<"$commands")" = 2 ] || fail "the README's \"The two commands\" has not two commands: $commands"
test_command=$(sed -n '2s/ .*//p' <<<"$commands")
grep -qxF "exec bash \"\$(dirname \"\$0\")/../$test_command\"" "$src/.ci/run" ||
  fail ".ci/run does not run the README's test command, $test_command: $(cat "$src/.ci/run")"

# The frames side by side at the top of the README are what their commands in docs/tools.md
# render, and those commands run the panel's defaults (so that a change of the defaults asks
# for new frames).
pictures=$(head -n 12 "$src/README.md" | grep -oE 'src="docs/vornel-[a-z0-9-]+\.png"' | sed -E 's/^src="//; s/"$//')
[ "$(wc -w <<<"$pictures")" -ge 3 ] && [ "$(head -n 12 "$src/README.md" | grep -c 'src="docs/vornel-')" = 1 ] ||
  fail "the README's top does not show three frames or more side by side on one line: $(head -n 12 "$src/README.md")"
[ ! -e "$src/docs/vornel.png" ] || fail "docs/vornel.png is back, beside the frames the README shows"
"$build/bin/vornel-config" --defaults "$work/defaults.ini"
"$build/bin/vornel-render" --settings "$work/defaults.ini" --frames 0 --dump "$work/defaults.json" >/dev/null
settings_of() { sed -n '/"Settings"/,/}/p' "$1"; }
# Each frame in a folder of its own, the three at once: the last is four minutes of frames.
n=0
for picture in $pictures; do
  command=$(grep -E "^build/bin/vornel-render .*--png ${picture//./\\.}\$" "$src/docs/tools.md" || true)
  [ "$(wc -l <<<"$command")" -eq 1 ] && [ -n "$command" ] ||
    fail "docs/tools.md gives no one command that writes $picture"
  n=$((n + 1))
  mkdir "$work/frame$n"
  command=${command/#build\/bin\//$build/bin/}
  command="${command% --png *} --png $work/frame$n/frame.png --dump $work/frame$n/frame.json"
  (cd "$src" && eval "$command" >/dev/null 2>"$work/frame$n/err" || echo "the command failed: $command" >>"$work/frame$n/err") &
done
wait
n=0
for picture in $pictures; do
  n=$((n + 1))
  [ ! -s "$work/frame$n/err" ] || fail "$picture: $(cat "$work/frame$n/err")"
  differing=$(compare -metric AE "$src/$picture" "$work/frame$n/frame.png" null: 2>&1 || true)
  [ "$differing" = 0 ] ||
    fail "$picture is not what its command in docs/tools.md renders ($differing pixels differ); run it again"
  [ "$(settings_of "$work/frame$n/frame.json")" = "$(settings_of "$work/defaults.json")" ] ||
    fail "the command of $picture does not run the panel's defaults: $(settings_of "$work/frame$n/frame.json")"
done
echo "ok: ${#docs[@]} documents, their paths, options, links and the frames of the defaults"
