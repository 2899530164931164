#!/usr/bin/env bash
# The Debian package: built with dpkg-buildpackage from a copy of the checkout (it writes beside
# the tree it builds), source and binary, running of its tests only the terminal ones (the rest
# ran before) to show that a package build runs them rather than skipping them; its contents and
# fields checked; the autopkgtest (debian/tests) run against the unpacked tree, never installed
# on this machine; and lintian with no error.
# Usage: run.sh SOURCE_FOLDER
set -uo pipefail
SOURCE=$(cd "$1" && pwd)

# shellcheck source=../support/checks.sh
. "$(dirname "$0")/../support/checks.sh"
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT

# The files of the checkout, committed or not, without the build folders or what git ignores.
mkdir "$WORK/cheatfolio"
if git -C "$SOURCE" rev-parse --git-dir >/dev/null 2>&1; then
  (cd "$SOURCE" && git ls-files -z --cached --others --exclude-standard |
    while IFS= read -r -d '' file; do [ -e "$file" ] && printf '%s\0' "$file"; done |
    tar --null -T - -cf -) | tar -xf - -C "$WORK/cheatfolio"
else
  (cd "$SOURCE" && tar --exclude='./build*' -cf - .) | tar -xf - -C "$WORK/cheatfolio"
fi

version=$(cd "$WORK/cheatfolio" && dpkg-parsechangelog -S Version)
arch=$(dpkg --print-architecture)
deb=$WORK/cheatfolio_${version}_${arch}.deb
(cd "$WORK/cheatfolio" && DEB_BUILD_OPTIONS="parallel=4" CHEATFOLIO_PACKAGE_TESTS='^(e2e_terminal|bash_completion)$' \
  dpkg-buildpackage -us -uc) >"$WORK/build.log" 2>&1
built=$?
check "dpkg-buildpackage -us -uc succeeds" equals "$built" 0
[ "$built" -eq 0 ] || tail -n 40 "$WORK/build.log"
for test in e2e_terminal bash_completion; do
  check "the package build runs $test" grep -Eq "Test +#[0-9]+: $test \.+ +Passed" "$WORK/build.log"
done
check "the package build skips no test" eval "! grep -q 'Not Run\|Skipped' '$WORK/build.log'"
check "it makes cheatfolio_${version}_${arch}.deb" test -f "$deb"
[ -f "$deb" ] || { echo "$PASSED passed, $FAILED failed"; exit 1; }

echo "--- the package's contents:"
dpkg-deb -c "$deb" | awk '{print $1, $6}'
expected=(
  usr/bin/cheatfolio usr/bin/cheatfolio-tool usr/bin/prnsetup
  usr/share/bash-completion/completions/cheatfolio usr/share/bash-completion/completions/cheatfolio-tool
  usr/share/bash-completion/completions/prnsetup
  usr/share/cheatfolio/sample/CONFIG.GAM usr/share/cheatfolio/sample/Game.dat
  usr/share/cheatfolio/sample/games.txt
  usr/share/doc/cheatfolio/changelog.gz usr/share/doc/cheatfolio/copyright
  usr/share/man/man1/cheatfolio-tool.1.gz usr/share/man/man1/cheatfolio.1.gz usr/share/man/man1/prnsetup.1.gz
)
check "the package holds exactly the expected files" \
  equals "$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $6}' | sed 's|^\./||' | LC_ALL=C sort)" \
  "$(printf '%s\n' "${expected[@]}" | LC_ALL=C sort)"
check "Depends from the shared-library scan" eval "dpkg-deb -f '$deb' Depends | grep -q 'libc6'"
# Printing to the print system links libcups: the scan finds it.
check "libcups2 among the Depends" eval "dpkg-deb -f '$deb' Depends | grep -q 'libcups2'"
check "bash-completion is suggested" equals "$(dpkg-deb -f "$deb" Suggests)" "bash-completion"
check "libasound2 is recommended, not a dependency" \
  eval "dpkg-deb -f '$deb' Recommends | grep -qx libasound2 && ! dpkg-deb -f '$deb' Depends | grep -q libasound"

dpkg-deb -x "$deb" "$WORK/unpacked"
root=$WORK/unpacked
for program in cheatfolio prnsetup cheatfolio-tool; do
  check "unpacked $program --version" equals "$("$root/usr/bin/$program" --version 2>&1)" "$program $version"
done
sample=$root/usr/share/cheatfolio/sample
games=$(( $(stat -c %s "$sample/Game.dat") / 4266 ))
check "unpacked cheatfolio-tool check of the unpacked sample" \
  equals "$("$root/usr/bin/cheatfolio-tool" check "$sample/Game.dat" 2>&1; echo "exit $?")" \
  "\"$sample/Game.dat\": $games games, no problems found.
exit 0"
# The autopkgtest: each test that debian/tests/control names, with the unpacked programs first on
# PATH, as autopkgtest would run it against the installed package.
check "debian/tests/control names the test installed-programs" \
  equals "$(sed -n 's/^Tests: //p' "$WORK/cheatfolio/debian/tests/control")" "installed-programs"
check "the autopkgtest depends on the package alone" \
  equals "$(sed -n 's/^Depends: //p' "$WORK/cheatfolio/debian/tests/control")" "@"
(cd "$WORK/cheatfolio" && PATH="$root/usr/bin:$PATH" debian/tests/installed-programs) >"$WORK/autopkgtest.log" 2>&1
check "the autopkgtest passes against the unpacked package" equals "$?" 0
sed 's/^/    /' "$WORK/autopkgtest.log"
check "the cheatfolio page names the sample's folder under /usr" \
  eval "zcat '$root/usr/share/man/man1/cheatfolio.1.gz' | grep -qx '.I /usr/share/cheatfolio/sample/'"
# The pages as the package holds them, compressed, read as man reads them.
for page in "$root"/usr/share/man/man1/*.1.gz; do
  check_page_renders "the packaged $(basename "$page")" "$page"
done
check "the copyright file carries the licence" \
  eval "grep -q 'Copyright: 2026 The Cheatfolio authors' '$root/usr/share/doc/cheatfolio/copyright' &&
        grep -q 'Permission is hereby granted, free of charge' '$root/usr/share/doc/cheatfolio/copyright'"

changes=$WORK/cheatfolio_${version}_${arch}.changes
check "the source package is made too" test -f "$WORK/cheatfolio_${version}.dsc"
check "the copyright file carries the full CC BY-SA 4.0" \
  eval "grep -q 'Section 8 -- Interpretation.' '$root/usr/share/doc/cheatfolio/copyright'"
lintian --fail-on error --display-info "$changes" >"$WORK/lintian.log" 2>&1
check "lintian reports no error" equals "$?" 0
cat "$WORK/lintian.log"

finish_checks
