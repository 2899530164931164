#!/usr/bin/env bash
# End-to-end tests: cheatfolio and prnsetup in a real terminal (tmux), driven by keys and checked
# by the screen they show, the files they leave and their exit codes.
# Usage: run_all.sh CHEATFOLIO PRNSETUP SAMPLE_FOLDER
CHEATFOLIO=$1
PRNSETUP=$2
SAMPLE=$3
# Without tmux the tests cannot run: they say so and end with the code CTest takes for skipped.
command -v tmux >/dev/null || { echo "skipped: tmux is not installed (Debian's tmux package)"; exit 77; }
. "$(dirname "$0")/lib.sh"

collection() {
  local dir
  dir=$(new_folder "$1")
  cp "$SAMPLE/Game.dat" "$dir/Game.dat"
  printf 'printout.txt\r\n' > "$dir/CONFIG.GAM"
  echo "$dir"
}

# The row of the screen that holds TEXT, with its colours as tmux reports them.
coloured_row() { tm capture-pane -p -e -t e2e | grep -F -- "$1" | head -n 1; }
# Red as a 16-colour or a 256-colour background, whichever the terminal was given.
on_red() { coloured_row "$1" | grep -qE $'\e\\[([0-9;]*;)?(41|48;5;124)m[^\e]*'"$(printf '%s' "$1" | sed 's/[][().*^$?+|]/\\&/g')"; }

scenario_browse() {
  local dir
  dir=$(collection browse)
  start "$dir" 80 25 "$CHEATFOLIO"
  check "title screen shows" wait_for " Cheatfolio v1.0"
  check "status line on row 25" row_is 25 "  Cheatfolio V1.1"
  keys x
  check "list shows the first game" wait_for "007 GOLDENEYE"
  check "first game on row 2" eval '[[ "$(row 2)" == "║007 GOLDENEYE            │ Rare"* ]]'
  check "first game under the red cursor" on_red "007 GOLDENEYE"
  type_text d
  check "d jumps to DOOM" eventually on_red "DOOM                     │"
  keys Down
  check "Down moves to DOOM II" eventually on_red "DOOM II: HELL ON EARTH"
  check "DOOM is no longer red" eval '! on_red "DOOM                     │"'
  type_text '?'
  check "help box shows" wait_for "│ Alt- A: Add a game          │"
  keys x
  check "help box is wiped" eventually lacks "Alt- A: Add a game"
  keys Escape
  check "exit code 0" equals "$(exit_code "$dir")" 0
  check "scratch file erased" eval "[ ! -e '$dir/Deter.pee' ]"
  check "terminal given back" lacks "Cheatfolio"
}

scenario_centred_and_small() {
  local dir
  dir=$(collection sizes)
  start "$dir" 100 30 "$CHEATFOLIO"
  check "larger terminal: title shows" wait_for " Cheatfolio v1.0"
  check "larger terminal: frame centred" eval '[[ "$(row 7)" == "          ╔══"* ]]'
  resize 70 20
  check "small terminal: notice" wait_for "80"
  check "small terminal: no frame" lacks "╔"
  resize 80 25
  check "large enough again: title back" wait_for " Cheatfolio v1.0"
  check "large enough again: frame at the top left" eval '[[ "$(row 5)" == "╔══"* ]]'
  keys x Escape
  check "exit code 0 after resizing" equals "$(exit_code "$dir")" 0
}

scenario_failures() {
  local dir
  dir=$(new_folder no-game)
  printf 'printout.txt\r\n' > "$dir/CONFIG.GAM"
  start "$dir" 80 25 "$CHEATFOLIO"
  wait_for " Cheatfolio v1.0" >/dev/null
  keys x
  check "missing Game.dat: exit code 2" equals "$(exit_code "$dir")" 2
  check "missing Game.dat: failure line" wait_for "Runtime error 002 at "
  check "missing Game.dat: sentence names the file" grep -q 'Game.dat' "$dir/stderr"
  check "missing Game.dat: scratch file left empty" eval "[ -e '$dir/Deter.pee' ] && [ ! -s '$dir/Deter.pee' ]"

  dir=$(new_folder no-config)
  cp "$SAMPLE/Game.dat" "$dir/"
  start "$dir" 80 25 "$CHEATFOLIO"
  wait_for " Cheatfolio v1.0" >/dev/null
  keys x
  check "missing CONFIG.GAM: exit code 2" equals "$(exit_code "$dir")" 2
  check "missing CONFIG.GAM: sentence says what to do" grep -q 'prnsetup' "$dir/stderr"

  dir=$(collection ctrl-c)
  start "$dir" 80 25 "$CHEATFOLIO"
  wait_for " Cheatfolio v1.0" >/dev/null
  keys x
  wait_for "007 GOLDENEYE" >/dev/null
  keys C-c
  check "Ctrl-C: exit code 255" equals "$(exit_code "$dir")" 255

  dir=$(collection sigterm)
  start "$dir" 80 25 "$CHEATFOLIO"
  wait_for " Cheatfolio v1.0" >/dev/null
  kill -TERM "$(program_pid)"
  check "SIGTERM: ends by the signal" equals "$(exit_code "$dir")" 143
  check "SIGTERM: terminal given back" lacks "Cheatfolio"
}

lines_of() { tr -cd '\n' < "$1" | wc -c; }

scenario_view_and_print() {
  local dir
  dir=$(collection view)
  start "$dir" 80 25 "$CHEATFOLIO"
  wait_for " Cheatfolio v1.0" >/dev/null
  keys x
  wait_for "007 GOLDENEYE" >/dev/null
  type_text d
  keys Enter
  check "information screen" wait_for "Data on file for DOOM by id Software:"
  check "menu item 1 highlighted" eventually on_red "(C) View the codes"
  check "system shown" shows " This game is a First-person shooter game for: PC (DOS)"
  type_text c
  check "codes page" wait_for "IDDQD        God mode"
  keys Down Down Down Down Down Down
  check "scrolls to line 25" wait_for "Codes do not work on Nightmare skill."
  check "top line stops at line 5" eval '[[ "$(row 2)" == "║IDFA         All weapons, full ammo, armour (no keys)"* ]]'
  keys Escape
  check "back on the information screen" wait_for "(P) Print the game file"
  type_text p
  check "printout has 65 lines" eventually eval '[ -f "$dir/printout.txt" ] && [ "$(lines_of "$dir/printout.txt")" = 65 ]'
  check "printout line 1" equals "$(head -n 1 "$dir/printout.txt")" $'From Cheatfolio V1 - your own cheat code collection: DOOM\r'
  check "printout line 2" equals "$(sed -n 2p "$dir/printout.txt")" $'by id Software, a First-person shooter game on PC (DOS)\r'
  check "information screen after printing" wait_for "Data on file for DOOM"
  keys Escape
  check "back in the list on DOOM" wait_for "DUKE NUKEM 3D"
  check "cursor still on DOOM" eventually on_red "DOOM                     │"
  keys Escape
  check "view: exit code 0" equals "$(exit_code "$dir")" 0
}

scenario_prnsetup_then_print() {
  local dir
  dir=$(new_folder setup)
  cp "$SAMPLE/Game.dat" "$dir/"
  start "$dir" 80 25 "$PRNSETUP"
  check "prnsetup prompt" wait_for "What port is your printer connected to?"
  type_text "out.txt"
  keys Enter
  check "prnsetup question" wait_for "out.txt Is this correct?"
  type_text Y
  check "prnsetup: exit code 0" equals "$(exit_code "$dir")" 0
  check "prnsetup: question and answer stay readable" shows "out.txt Is this correct?"
  check "CONFIG.GAM written" equals "$(od -An -c "$dir/CONFIG.GAM" | tr -s ' ')" " o u t . t x t \r \n"
  start "$dir" 80 25 "$CHEATFOLIO"
  wait_for " Cheatfolio v1.0" >/dev/null
  keys x
  wait_for "007 GOLDENEYE" >/dev/null
  keys Enter
  check "first game opened" wait_for "Data on file for 007 GOLDENEYE by Rare:"
  type_text P
  keys Escape
  wait_for "007 GOLDENEYE  " >/dev/null
  keys Escape
  check "print run: exit code 0" equals "$(exit_code "$dir")" 0
  check "printed to the configured file" equals "$(lines_of "$dir/out.txt")" 65
  check "printed the first game" equals "$(head -n 1 "$dir/out.txt")" $'From Cheatfolio V1 - your own cheat code collection: 007 GOLDENEYE\r'
}

scenario_print_to_redirected_output() {
  local dir
  dir=$(new_folder redirected)
  cp "$SAMPLE/Game.dat" "$dir/"
  : > "$dir/CONFIG.GAM"
  start "$dir" 80 25 "$CHEATFOLIO >printouts.txt"
  wait_for " Cheatfolio v1.0" >/dev/null
  keys x
  wait_for "007 GOLDENEYE" >/dev/null
  keys Enter
  wait_for "Data on file for 007 GOLDENEYE" >/dev/null
  type_text p
  check "redirected: printout collected before the next key" eventually eval '[ "$(lines_of "$dir/printouts.txt")" = 65 ]'
  check "redirected: screens stay on the terminal" shows "Data on file for 007 GOLDENEYE"
  keys Escape Escape
  check "redirected: exit code 0" equals "$(exit_code "$dir")" 0
  check "redirected: printout collected" equals "$(lines_of "$dir/printouts.txt")" 65
}

# The bytes of game N (from 0) of DIR's Game.dat, from OFFSET, COUNT of them, as od shows them.
record_bytes() { dd if="$1/Game.dat" bs=1 skip=$(( $2 * 4266 + $3 )) count="$4" 2>/dev/null | od -An -c | tr -s ' '; }
od_of() { printf "$1" | od -An -c | tr -s ' '; }
games_in() { echo $(( $(stat -c %s "$1/Game.dat") / 4266 )); }

scenario_add_edit_delete() {
  local dir before
  dir=$(collection editing)
  before=$(games_in "$dir")
  start "$dir" 80 25 "$CHEATFOLIO"
  wait_for " Cheatfolio v1.0" >/dev/null
  keys x
  wait_for "007 GOLDENEYE" >/dev/null
  keys M-a
  check "add: name prompt" wait_for "What is the name of the game you are adding?"
  type_text "zz top racer"; keys Enter
  wait_for "What's the company's name?" >/dev/null
  type_text "Tester"; keys Enter
  wait_for "What type of game is this?" >/dev/null
  type_text "Racing"; keys Enter
  wait_for "On what systems will you find this game?" >/dev/null
  type_text "PC"; keys Enter
  check "add: codes notice" wait_for "press esc when you are done. Press any key to continue"
  keys x
  eventually lacks "press esc when you are done" >/dev/null
  type_text "TURBO"
  check "add: typed code shows in the editor" wait_for "║TURBO"
  keys Escape
  check "add: description notice names the game on its second row" wait_for "║detailed description of ZZ TOP RACER. press a key to continue"
  keys x
  eventually lacks "press a key to continue" >/dev/null
  type_text "Fast"
  wait_for "║Fast" >/dev/null
  keys Escape
  check "add: save question" wait_for "Save this entry? (Y-n)"
  type_text Y
  check "add: back in the list" wait_for "007 GOLDENEYE"
  check "add: one game more" equals "$(games_in "$dir")" $((before + 1))
  check "add: last game is the new one, in capitals" equals "$(record_bytes "$dir" "$before" 0 13)" "$(od_of '\fZZ TOP RACER')"
  check "add: its code" equals "$(record_bytes "$dir" "$before" 316 6)" "$(od_of '\5TURBO')"
  check "add: scratch file empty" eval "[ -e '$dir/Deter.pee' ] && [ ! -s '$dir/Deter.pee' ]"

  type_text z
  check "edit: the new game under the cursor" eventually on_red "ZZ TOP RACER"
  keys M-e
  check "edit: confirmation box" wait_for "│ You really want to edit:    │"
  check "edit: box names the game" shows "│        ZZ TOP RACER?        │"
  type_text y
  check "edit: prompts" wait_for "Enter = no change"
  keys Enter
  wait_for "What is the new Game Company?" >/dev/null
  type_text "New Co"; keys Enter
  wait_for "What is the new Game type?" >/dev/null
  keys Enter
  wait_for "What are the systems that the game is on?" >/dev/null
  keys Enter
  check "edit: codes notice" wait_for "Now you will edit the codes."
  keys x
  check "edit: codes shown to edit" wait_for "║TURBO"
  type_text "X"
  wait_for "║XTURBO" >/dev/null
  keys Escape
  check "edit: description notice" wait_for "Now you will edit the Description"
  keys x
  check "edit: description shown to edit" wait_for "║Fast"
  keys Escape
  check "edit: save question" wait_for "Save this entry? Y-n"
  type_text y
  check "edit: back in the list" wait_for "New Co"
  check "edit: still one game more" equals "$(games_in "$dir")" $((before + 1))
  check "edit: company replaced" equals "$(record_bytes "$dir" "$before" 79 7)" "$(od_of '\6New Co')"
  check "edit: code edited" equals "$(record_bytes "$dir" "$before" 316 7)" "$(od_of '\6XTURBO')"

  keys M-d
  check "delete: confirmation box" wait_for "│ You really want to delete:  │"
  type_text y
  check "delete: the game is gone from the list" eventually lacks "ZZ TOP RACER"
  check "delete: the collection as before" cmp -s "$dir/Game.dat" "$SAMPLE/Game.dat"
  keys Escape
  check "editing: exit code 0" equals "$(exit_code "$dir")" 0
  check "editing: scratch file erased" eval "[ ! -e '$dir/Deter.pee' ]"
}

scenario_browse
scenario_add_edit_delete
scenario_view_and_print
scenario_prnsetup_then_print
scenario_print_to_redirected_output
scenario_centred_and_small
scenario_failures
e2e_summary
