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

# man, formatting PAGE for an 80-column terminal with all of groff's warnings; what it prints on
# standard error goes to FILE, the page itself nowhere.
render() {
  local page=$1 errors=$2
  MANWIDTH=80 LC_ALL=C.UTF-8 man --warnings=w -l "$page" >/dev/null 2>"$errors"
}

programs=(cheatfolio prnsetup cheatfolio-tool)

"$CMAKE" --install "$BUILD" --prefix "$PREFIX" >"$WORK/install.log" 2>&1
check "cmake --install succeeds" equals "$?" 0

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
  check "the $program page is the one configured from man/" cmp -s "$PREFIX/share/man/man1/$program.1" "$BUILD/man/$program.1"
  check "the $program page has every value filled in" eval "! grep -q @ '$PREFIX/share/man/man1/$program.1'"
done
check "the licence is LICENSE" cmp -s "$PREFIX/share/doc/cheatfolio/LICENSE" "$SOURCE/LICENSE"
for program in "${programs[@]}"; do
  check "the completion of $program is the one in completion/" \
    cmp -s "$PREFIX/share/bash-completion/completions/$program" "$SOURCE/completion/cheatfolio"
done
# The cheatfolio page names the sample's folder under the prefix the build was configured for.
prefix=$(sed -n 's/^CMAKE_INSTALL_PREFIX:PATH=//p' "$BUILD/CMakeCache.txt")
check "the cheatfolio page names the sample under the configured prefix" \
  grep -qx ".I $prefix/share/cheatfolio/sample/" "$PREFIX/share/man/man1/cheatfolio.1"
check "the sample Game.dat is the built one" cmp -s "$PREFIX/share/cheatfolio/sample/Game.dat" "$BUILD/sample/Game.dat"
check "the sample CONFIG.GAM is the built one" cmp -s "$PREFIX/share/cheatfolio/sample/CONFIG.GAM" "$BUILD/sample/CONFIG.GAM"
check "the sample as text is sample/games.txt" cmp -s "$PREFIX/share/cheatfolio/sample/games.txt" "$SOURCE/sample/games.txt"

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
  name=$(basename "$page")
  render "$page" "$WORK/$name.err"
  check "man renders $name: exit code 0" equals "$?" 0
  check "man renders $name: no warning" equals "$(cat "$WORK/$name.err")" ""
done

finish_checks
