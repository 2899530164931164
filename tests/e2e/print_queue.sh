#!/usr/bin/env bash
# End-to-end: cheatfolio printing to a private print scheduler (tests/support/print_scheduler.sh)
# in a real terminal (tmux). The queue's captured bytes are the printout cheatfolio writes to a
# file; every failure ends the program by the failure rule and leaves the collection as it was.
# Usage: print_queue.sh CHEATFOLIO CHEATFOLIO_TOOL
CHEATFOLIO=$1
TOOL=$2
command -v tmux >/dev/null || { echo "skipped: tmux is not installed (Debian's tmux package)"; exit 77; }
. "$(dirname "$0")/lib.sh"
SCHEDULER="$(dirname "$0")/../support/print_scheduler.sh"

started=$(PRINT_SCHEDULER_TCP=1 bash "$SCHEDULER" start)
case $? in
  0) ;;
  77) echo "skipped: the print tests need Debian's cups-daemon and cups-client"; exit 77 ;;
  *) echo "the private print scheduler did not start"; exit 1 ;;
esac
eval "$started"
stop_all() {
  # A scheduler stopped by a scenario is let go on first, so that it can end.
  kill -CONT "$PRINT_SCHEDULER_PID" 2>/dev/null
  [ ! -d "$PRINT_SCHEDULER_DIR" ] || bash "$SCHEDULER" stop
  e2e_cleanup
}
trap stop_all EXIT
# The client library finds nothing of the machine's: no lpoptions, no LPDEST or PRINTER.
export HOME="$E2E_WORK/home"
mkdir -p "$HOME"
unset LPDEST PRINTER

# A collection of two games; the first holds bytes above 127 and control bytes in its fields.
collection() {
  local dir
  dir=$(new_folder "$1")
  cat > "$dir/games.json" <<'EOF'
[{"name": "CAFÉ ☺ RACER", "company": "Société ←", "type": "Racing", "systems": "PC♪DOS",
  "codes": ["IDDQD○god mode", "", "←[31mred←[0m  é ß ■", "form ♀ feed"], "description": ["End.  "]},
 {"name": "ZORK", "company": "Infocom", "type": "Adventure", "systems": "PC", "codes": [], "description": []}]
EOF
  "$TOOL" import "$dir/games.json" "$dir/Game.dat" 2>"$dir/import.err" || cat "$dir/import.err"
  cp "$dir/Game.dat" "$dir/Game.dat.before"
  printf '%s\r\n' "$2" > "$dir/CONFIG.GAM"
  echo "$dir"
}

# Prints the first game from the information screen and leaves the program.
print_first_game() {
  local dir=$1
  start "$dir" 80 25 "$CHEATFOLIO"
  wait_for " Cheatfolio v1.0" >/dev/null
  keys x
  wait_for "ZORK" >/dev/null
  keys Enter
  wait_for "Data on file for CAF" >/dev/null
  type_text p
}

jobs_captured() { find "$PRINT_SCHEDULER_DIR/out" -name 'job-*.prn' | wc -l; }
same_collection() { cmp -s "$1/Game.dat" "$1/Game.dat.before"; }

scenario_file_then_queues() {
  local dir
  dir=$(collection to-file printout.txt)
  print_first_game "$dir"
  keys Escape Escape
  check "file: exit code 0" equals "$(exit_code "$dir")" 0
  check "file: the printout holds the control bytes and bytes above 127" \
    env LC_ALL=C grep -qaF $'\x1b[31mred\x1b[0m  \x82 \xe1 \xfe\r\n' "$dir/printout.txt"

  local port job=0
  for port in "lp:test" "LPT1"; do
    job=$((job + 1))
    printf '%s\r\n' "$port" > "$dir/CONFIG.GAM"
    print_first_game "$dir"
    check "$port: the screen after printing" wait_for "Data on file for CAF"
    keys Escape Escape
    check "$port: exit code 0" equals "$(exit_code "$dir")" 0
    check "$port: one job more" bash "$SCHEDULER" wait "$job"
    check "$port: the queue got the file's printout byte for byte" \
      cmp <(bash "$SCHEDULER" captured "$job") "$dir/printout.txt"
    check "$port: the job's title" equals "$(bash "$SCHEDULER" title "$job")" "CAFÉ  RACER"
    check "$port: no file of the port's name" eval "[ ! -e '$dir/LPT1' ] && [ ! -e '$dir/lp:test' ]"
    check "$port: the collection unchanged" same_collection "$dir"
  done
}

scenario_printers() {
  check "printers: the queue, the default marked" equals "$("$TOOL" printers)" "lp:test (default)"
}

# Ends the program by the failure rule: CODE on the screen's failure line and as exit code,
# the sentence on standard error holding TEXT, the collection as it was.
print_fails() {
  local what=$1 port=$2 code=$3 text=$4 dir
  dir=$(collection "$what" "$port")
  print_first_game "$dir"
  check "$what: exit code $code" equals "$(exit_code "$dir")" "$code"
  check "$what: the failure line" wait_for "Runtime error $(printf %03d "$code") at "
  check "$what: the sentence says what went wrong" grep -qF -- "$text" "$dir/stderr"
  check "$what: no file of the port's name" eval "[ ! -e '$dir/$port' ]"
  check "$what: the collection unchanged" same_collection "$dir"
}

scenario_failures() {
  local before
  before=$(jobs_captured)
  print_fails "missing queue" "lp:nosuch" 2 \
    "cheatfolio: could not print to \"lp:nosuch\": the print system at $CUPS_SERVER has no queue \"nosuch\""
  check "missing queue: no job" equals "$(jobs_captured)" "$before"

  # A queue that wants a password, reached as a stranger over TCP: the job is refused, and no
  # question appears on the terminal (it would hold the program).
  lpadmin -h "$CUPS_SERVER" -p locked -E -v "capture:$PRINT_SCHEDULER_DIR/out" -m raw \
    -o printer-op-policy=locked 2>/dev/null
  CUPS_SERVER=$PRINT_SCHEDULER_HOST print_fails "password wanted" "lp:locked" 5 \
    "cheatfolio: could not print to \"lp:locked\": the print queue \"locked\" refused the job: "
  check "password wanted: no question on the terminal" lacks "assword"

  # A scheduler that takes the connection and never answers: given up after a few seconds.
  kill -STOP "$PRINT_SCHEDULER_PID"
  print_fails "hung scheduler" "LPT1" 152 "did not answer within 5 seconds"
  check "hung scheduler: printers gives up too" eval \
    '[[ "$("$TOOL" printers 2>&1 >/dev/null)" == *"did not answer within 5 seconds."* ]]'
  # Ctrl-C ends the wait at once.
  local dir
  dir=$(collection ctrl-c LPT1)
  print_first_game "$dir"
  sleep 0.5
  keys C-c
  check "Ctrl-C while the scheduler hangs: exit code 255" equals "$(exit_code "$dir")" 255
  check "Ctrl-C: the collection unchanged" same_collection "$dir"
  kill -CONT "$PRINT_SCHEDULER_PID"

  bash "$SCHEDULER" stop
  print_fails "stopped scheduler" "LPT1" 152 \
    "cheatfolio: could not print to \"LPT1\": no print system answers at $CUPS_SERVER; choose a file or a print queue with prnsetup."
}

scenario_file_then_queues
scenario_printers
scenario_failures
e2e_summary
