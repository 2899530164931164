# What the shell tests share: a check that counts and tells its outcome, an exact comparison,
# the last line with the counts, and a manual page read as man reads it. Sourced, not run.
PASSED=0
FAILED=0

# check WHAT COMMAND...: runs COMMAND, counts it, and prints "ok" or "FAILED" with WHAT.
check() {
  local what=$1
  shift
  if "$@"; then
    PASSED=$((PASSED + 1))
    echo "ok      $what"
  else
    FAILED=$((FAILED + 1))
    echo "FAILED  $what"
  fi
}

# equals GOT EXPECTED: true when the two are the same text; otherwise prints both.
equals() {
  [ "$1" = "$2" ] && return 0
  printf -- '--- expected:\n%s\n--- got:\n%s\n' "$2" "$1"
  return 1
}

# The counts, and the exit status of the test: 0 when nothing failed.
finish_checks() {
  echo "$PASSED passed, $FAILED failed"
  [ "$FAILED" -eq 0 ]
}

# render PAGE FILE: man formats PAGE (plain or gzip-compressed) for an 80-column terminal with
# all of groff's warnings; what it prints on standard error goes to FILE, the page itself nowhere.
render() {
  local page=$1 errors=$2
  MANWIDTH=80 LC_ALL=C.UTF-8 man --warnings=w -l "$page" >/dev/null 2>"$errors"
}

# check_page_renders NAME PAGE: man renders PAGE with exit code 0 and no warning.
check_page_renders() {
  local name=$1 page=$2 errors
  errors=$(mktemp)
  render "$page" "$errors"
  check "man renders $name: exit code 0" equals "$?" 0
  check "man renders $name: no warning" equals "$(cat "$errors")" ""
  rm -f "$errors"
}
