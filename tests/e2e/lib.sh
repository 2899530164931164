# Helpers for driving the real programs in a real terminal: each scenario runs a program in its
# own tmux server, types keys into it and reads the screen back.
set -uo pipefail
# shellcheck source=../support/eventually.sh
. "$(dirname "${BASH_SOURCE[0]}")/../support/eventually.sh"

E2E_PASSED=0
E2E_FAILED=0
E2E_SOCKET="cheatfolio-e2e-$$"
E2E_STARTS=0
E2E_WORK=$(mktemp -d)

tm() { tmux -L "$E2E_SOCKET" "$@"; }

e2e_cleanup() {
  tm kill-server >/dev/null 2>&1
  rm -rf "$E2E_WORK"
}
trap e2e_cleanup EXIT

# A fresh folder for one scenario.
new_folder() {
  local dir="$E2E_WORK/$1"
  mkdir -p "$dir"
  echo "$dir"
}

# start DIR COLUMNS ROWS COMMAND: runs COMMAND in DIR in a terminal of that size; its exit code
# goes to DIR/rc, its standard error to DIR/stderr. The pane stays after the program ends.
start() {
  local dir=$1 columns=$2 rows=$3
  shift 3
  # Each run gets a server of its own: a server that is still shutting down would take a new
  # session on the same socket down with it.
  tm kill-server >/dev/null 2>&1
  E2E_STARTS=$((E2E_STARTS + 1))
  E2E_SOCKET="cheatfolio-e2e-$$-$E2E_STARTS"
  rm -f "$dir/rc"
  tm new-session -d -s e2e -x "$columns" -y "$rows" \
    "cd '$dir' && $* 2>'$dir/stderr'; echo \$? > '$dir/rc'; sleep 600"
  tm set-option -t e2e status off >/dev/null
}

# The id of the program started last: the one child of the pane's shell.
program_pid() {
  local shell
  shell=$(tm display-message -p -t e2e '#{pane_pid}')
  tr -d ' ' < "/proc/$shell/task/$shell/children"
}

screen_text() { tm capture-pane -p -t e2e; }
keys() { tm send-keys -t e2e "$@"; }
type_text() { tm send-keys -t e2e -l "$1"; }
resize() { tm resize-window -t e2e -x "$1" -y "$2"; }

# Waits until the screen shows TEXT (up to 10 seconds).
wait_for() { eventually shows "$1"; }

# Waits for the program to end and prints its exit code.
exit_code() {
  local dir=$1 i
  for i in $(seq 1 100); do
    [ -s "$dir/rc" ] && { cat "$dir/rc"; return 0; }
    sleep 0.1
  done
  echo "still running"
}

check() {
  local what=$1
  shift
  if "$@"; then
    E2E_PASSED=$((E2E_PASSED + 1))
    echo "ok      $what"
  else
    E2E_FAILED=$((E2E_FAILED + 1))
    echo "FAILED  $what"
    echo "--- screen:"
    screen_text | sed 's/^/    /'
  fi
}

shows() { screen_text | grep -qF -- "$1"; }
lacks() { ! screen_text | grep -qF -- "$1"; }
equals() { [ "$1" = "$2" ]; }
# Row N (1-based) of the screen.
row() { screen_text | sed -n "${1}p"; }
row_is() { [ "$(row "$1")" = "$2" ]; }

e2e_summary() {
  echo "$E2E_PASSED passed, $E2E_FAILED failed"
  [ "$E2E_FAILED" -eq 0 ]
}
