# What the shell tests share: a check that counts and tells its outcome, an exact comparison,
# and the last line with the counts. Sourced, not run.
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
