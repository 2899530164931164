#!/usr/bin/env bash
# Installation: installs a build into a temporary prefix and checks that exactly the programs,
# the manual pages, the sample collection, the licence and the programs' bash completion land where
# the README and the pages say, that the installed programs run, and that man renders every
# installed page without a warning.
# Usage: run.sh CMAKE BUILD_FOLDER SOURCE_FOLDER
set -uo pipefail
CMAKE=$1
BUILD=$2
SOURCE=$3

# shellcheck source=../support/checks.sh
. "$(dirname "$0")/../support/checks.sh"
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
PREFIX=$WORK/prefix

programs=(cheatfolio prnsetup cheatfolio-tool)

# The sample is made afresh from sample/games.txt at install time, never taken from the build's
# sample folder, which ./try-sample.sh runs the program in. The install is shown a changed one:
# in a mount namespace of its own where that can be made, so that the tests that run beside this
# one keep the real folder.
changed=$WORK/changed-sample
mkdir "$changed"
printf 'a game the user added while trying the sample' >"$changed/Game.dat"
printf 'elsewhere.txt\r\n' >"$changed/CONFIG.GAM"
if unshare --mount true 2>/dev/null; then
  unshare --mount sh -c 'mount --bind "$1" "$2/sample" && exec "$3" --install "$2" --prefix "$4"' \
    sh "$changed" "$BUILD" "$CMAKE" "$PREFIX" >"$WORK/install.log" 2>&1
  installed=$?
else
  echo "note: no mount namespace here, so the install sees the build's own sample folder"
  "$CMAKE" --install "$BUILD" --prefix "$PREFIX" >"$WORK/install.log" 2>&1
  installed=$?
fi
check "cmake --install succeeds" equals "$installed" 0
[ "$installed" -eq 0 ] || cat "$WORK/install.log"

expected=()
for program in "${programs[@]}"; do
  expected+=("bin/$program" "share/man/man1/$program.1" "share/bash-completion/completions/$program")
done
expected+=(share/cheatfolio/sample/CONFIG.GAM share/cheatfolio/sample/Game.dat share/cheatfolio/sample/games.txt
  share/doc/cheatfolio/LICENSE)
check "the installed tree holds exactly the expected files" \
  equals "$(cd "$PREFIX" && find . -type f -o -type l | sed 's|^\./||' | LC_ALL=C sort)" \
  "$(printf '%s\n' "${expected[@]}" | LC_ALL=C sort)"

for program in "${programs[@]}"; do
  check "bin/$program is executable" test -x "$PREFIX/bin/$program"
  check "the $program page is the one configured from man/, for this prefix" \
    eval "sed 's|@CHEATFOLIO_SAMPLE_DIR@|$PREFIX/share/cheatfolio/sample|g' '$BUILD/man/$program.1' |
          cmp -s - '$PREFIX/share/man/man1/$program.1'"
  check "the $program page has every value filled in" eval "! grep -q @ '$PREFIX/share/man/man1/$program.1'"
done
check "the licence is LICENSE" cmp -s "$PREFIX/share/doc/cheatfolio/LICENSE" "$SOURCE/LICENSE"
for program in "${programs[@]}"; do
  check "the completion of $program is the one in completion/" \
    cmp -s "$PREFIX/share/bash-completion/completions/$program" "$SOURCE/completion/cheatfolio"
done
check "the cheatfolio page names the sample under the prefix given to cmake --install" \
  grep -qx ".I $PREFIX/share/cheatfolio/sample/" "$PREFIX/share/man/man1/cheatfolio.1"
# Every path the installed pages name under the prefix, or as a folder of a prefix (share/...),
# is there; {a,b} names two.
named_paths() {
  sed 's/\\-/-/g' "$PREFIX"/share/man/man1/*.1 |
    { grep -oE "$PREFIX/[^ ]*|(^| )share/[^ ]*" || true; } | sed 's/^ //; s/[),.]*$//' | LC_ALL=C sort -u
}
paths=$(named_paths)
check "the installed pages name paths under the prefix" test -n "$paths"
while IFS= read -r path; do
  case $path in /*) ;; *) path=$PREFIX/$path ;; esac
  if [[ $path == *\{*\}* ]]; then
    head=${path%%\{*}
    list=${path#*\{}
    list=${list%\}*}
    IFS=, read -ra names <<<"$list"
    for name in "${names[@]}"; do check "the pages name $head$name: it is there" test -e "$head$name"; done
  else
    check "the pages name $path: it is there" test -e "$path"
  fi
done <<<"$paths"
made=$WORK/made
mkdir "$made" && "$BUILD/make_collection" "$SOURCE/sample/games.txt" "$made/Game.dat"
check "the sample Game.dat is the bundled one, made from sample/games.txt" \
  cmp -s "$PREFIX/share/cheatfolio/sample/Game.dat" "$made/Game.dat"
check "the sample CONFIG.GAM is sample/CONFIG.GAM" cmp -s "$PREFIX/share/cheatfolio/sample/CONFIG.GAM" "$SOURCE/sample/CONFIG.GAM"
check "the sample as text is sample/games.txt" cmp -s "$PREFIX/share/cheatfolio/sample/games.txt" "$SOURCE/sample/games.txt"
check "the build's own sample folder is as it was" cmp -s "$BUILD/sample/Game.dat" "$made/Game.dat"
check "cmake --install lists what it installed" \
  equals "$(sed "s|^$PREFIX/||" "$BUILD/install_manifest.txt" | LC_ALL=C sort)" "$(printf '%s\n' "${expected[@]}" | LC_ALL=C sort)"
check "no staging folder is left in the build folder" eval "! ls -d '$BUILD'/install-* 2>/dev/null"

# A package installs into DESTDIR, and its pages name the prefix alone.
DESTDIR=$WORK/staged "$CMAKE" --install "$BUILD" --prefix /opt/cheatfolio >"$WORK/staged.log" 2>&1
check "cmake --install into DESTDIR succeeds" equals "$?" 0
check "DESTDIR: the sample is under DESTDIR and the prefix" test -f "$WORK/staged/opt/cheatfolio/share/cheatfolio/sample/Game.dat"
check "DESTDIR: the page names the sample under the prefix alone" \
  grep -qx ".I /opt/cheatfolio/share/cheatfolio/sample/" "$WORK/staged/opt/cheatfolio/share/man/man1/cheatfolio.1"

# The installed programs run: without a controlling terminal (a session of their own) each
# says so and ends with 1 before it touches a file.
for program in cheatfolio prnsetup; do
  mkdir -p "$WORK/run-$program"
  (cd "$WORK/run-$program" && setsid -w "$PREFIX/bin/$program" </dev/null >out 2>err)
  check "installed $program runs: exit code 1 without a terminal" equals "$?" 1
  check "installed $program runs: it says why" \
    equals "$(cat "$WORK/run-$program/err")" "$program: there is no terminal to run in; start it from a terminal window."
  check "installed $program runs: nothing on standard output" test ! -s "$WORK/run-$program/out"
  check "installed $program runs: no file made" \
    equals "$(ls -A "$WORK/run-$program" | LC_ALL=C sort | tr '\n' ' ')" "err out "
done
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$BUILD/CMakeCache.txt")
for program in "${programs[@]}"; do
  check "installed $program --version" equals "$("$PREFIX/bin/$program" --version 2>&1)" "$program $version"
done
"$PREFIX/bin/cheatfolio-tool" --help >"$WORK/help.out" 2>"$WORK/help.err"
check "installed cheatfolio-tool --help: exit code 0" equals "$?" 0
check "installed cheatfolio-tool --help: prints its usage" test -s "$WORK/help.out"
"$PREFIX/bin/cheatfolio-tool" check "$PREFIX/share/cheatfolio/sample/Game.dat" >"$WORK/check.out" 2>"$WORK/check.err"
check "installed cheatfolio-tool finds the installed sample sound: exit code 0" equals "$?" 0
games=$(( $(stat -c %s "$PREFIX/share/cheatfolio/sample/Game.dat") / 4266 ))
check "installed cheatfolio-tool check of the sample says it is sound" \
  equals "$(cat "$WORK/check.out" "$WORK/check.err")" \
  "\"$PREFIX/share/cheatfolio/sample/Game.dat\": $games games, no problems found."

# The pages are found by name from the programs' folder on PATH, as for a prefix of ~/.local.
for program in "${programs[@]}"; do
  check "man finds the $program page through PATH" \
    equals "$(env -u MANPATH PATH="$PREFIX/bin:/usr/bin:/bin" man -w "$program" 2>&1)" \
    "$PREFIX/share/man/man1/$program.1"
done

# The warning check itself: a page with an unknown macro must be reported.
printf '.TH BROKEN 1\n.SH NAME\nbroken \\- a page\n.XY undefined\n' >"$WORK/broken.1"
render "$WORK/broken.1" "$WORK/broken.err"
check "a page with a fault makes man warn" test -s "$WORK/broken.err"

for page in "$PREFIX"/share/man/man1/*.1; do
  check_page_renders "$(basename "$page")" "$page"
done

finish_checks
