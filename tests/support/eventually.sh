# shellcheck shell=bash
# eventually COMMAND...: runs COMMAND every tenth of a second until it succeeds, for ten seconds
# at most; false when it never did. For what a program in a terminal shows in its own time.
# Sourced, not run.
eventually() {
  local i
  for i in $(seq 1 100); do
    "$@" && return 0
    sleep 0.1
  done
  return 1
}
