#!/usr/bin/env bash
# End-to-end tests: cheatfolio and prnsetup in a real terminal (tmux), driven by keys and checked
# by the screen they show, the files they leave and their exit codes.
# Usage: run_all.sh CHEATFOLIO PRNSETUP SAMPLE_FOLDER
CHEATFOLIO=$1
PRNSETUP=$2
SAMPLE=$3
# Without tmux the tests cannot run: they say so and end with the code CTest takes for skipped.
# Where they must run (CHEATFOLIO_REQUIRE_TERMINAL is set: the package build), that is a failure.
if ! command -v tmux >/dev/null; then
  [ -n "${CHEATFOLIO_REQUIRE_TERMINAL:-}" ] && { echo "FAILED: tmux is not installed, and these tests must run here"; exit 1; }
  echo "skipped: tmux is not installed (Debian's tmux package)"
  exit 77
fi
. "$(dirname "$0")/lib.sh"

# On the information screen of 007 GOLDENEYE: prints it with KEY (P or p), goes back to the list
# and leaves the program.
print_and_quit() {
  type_text "$1"
  keys Escape
  wait_for "007 GOLDENEYE  " >/dev/null
  keys Escape
}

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
  print_and_quit P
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

# Everything tmux shows of the pane: the cells with their colours, and the cursor where it shows.
pane_state() {
  tm capture-pane -p -e -t e2e
  tm display-message -p -t e2e '#{cursor_flag} #{cursor_x},#{cursor_y}' | sed 's/^0 .*/cursor hidden/'
}

# Waits until the pane has changed from BEFORE and then stays as it is for a moment: the program
# has taken the keys typed and drawn what they did.
settled_after() {
  local before=$1 last now i
  last=$(pane_state)
  for i in $(seq 1 100); do
    sleep 0.15
    now=$(pane_state)
    [ "$now" != "$before" ] && [ "$now" = "$last" ] && return 0
    last=$now
  done
  return 1
}

# The pane as the keys' scrolls left it is the pane a full redraw of the same screen gives: the
# too-small notice and the size COLUMNS x ROWS again make the program draw every cell afresh.
same_as_full_redraw() {
  local columns=$1 rows=$2 scrolled
  scrolled=$(pane_state)
  resize 70 20
  wait_for "needs a terminal" >/dev/null || return 1
  resize "$columns" "$rows"
  eventually eval '[ "$(pane_state)" = "$scrolled" ]' && return 0
  echo "--- after the scrolls, against the full redraw (cat -v):"
  diff <(printf '%s\n' "$scrolled" | cat -v) <(pane_state | cat -v) | sed 's/^/    /'
  return 1
}

# KEYS... typed, their screens drawn; then the pane is checked against a full redraw.
scrolled_as_redrawn() {
  local what=$1 columns=$2 rows=$3 before
  shift 3
  before=$(pane_state)
  keys "$@"
  check "$what: the keys drawn" settled_after "$before"
  check "$what: the same as a full redraw" same_as_full_redraw "$columns" "$rows"
}

repeat() { local i; for i in $(seq 1 "$2"); do printf '%s ' "$1"; done; }

# 20 Downs take the cursor to row 21 and the 21st moves the rows up by one; 21 Ups back to row 1
# and down by one.
scrolls_both_ways() {
  # shellcheck disable=SC2046
  scrolled_as_redrawn "$1, up by one" 80 25 $(repeat Down 21)
  # shellcheck disable=SC2046
  scrolled_as_redrawn "$1, down by one" 80 25 $(repeat Up 21)
}

scenario_scrolling() {
  local dir before
  dir=$(collection scrolling)
  start "$dir" 80 25 "$CHEATFOLIO"
  wait_for " Cheatfolio v1.0" >/dev/null
  keys x
  wait_for "007 GOLDENEYE" >/dev/null
  scrolls_both_ways list
  type_text d
  keys Enter
  wait_for "Data on file for DOOM" >/dev/null
  type_text c
  wait_for "IDDQD        God mode" >/dev/null
  scrolled_as_redrawn "page viewer, up by one" 80 25 Down
  scrolled_as_redrawn "page viewer, up again" 80 25 Down
  scrolled_as_redrawn "page viewer, down by one" 80 25 Up
  keys Escape
  wait_for "(P) Print the game file" >/dev/null
  keys Escape
  wait_for "DUKE NUKEM 3D" >/dev/null
  keys M-e
  wait_for "You really want to edit" >/dev/null
  type_text y
  for prompt in "What is the new Game Company?" "What is the new Game type?" \
                "What are the systems that the game is on?"; do
    keys Enter
    wait_for "$prompt" >/dev/null
  done
  keys Enter
  wait_for "Now you will edit the codes." >/dev/null
  keys x
  wait_for "IDDQD        God mode" >/dev/null
  scrolls_both_ways "page editor"
  keys Escape
  wait_for "Now you will edit the Description" >/dev/null
  keys x Escape
  wait_for "Save this entry? Y-n" >/dev/null
  type_text n
  wait_for "DUKE NUKEM 3D" >/dev/null
  check "editing left the collection as it was" cmp -s "$dir/Game.dat" "$SAMPLE/Game.dat"
  # Centred in a larger terminal, the rows beside the screen scroll with it.
  resize 100 30
  wait_for "          ╔══" >/dev/null
  # shellcheck disable=SC2046
  scrolled_as_redrawn "centred list, up by one" 100 30 $(repeat Down 25)
  scrolled_as_redrawn "centred list, down by one" 100 30 PageUp Up
  keys Escape
  check "scrolling: exit code 0" equals "$(exit_code "$dir")" 0

  # A run that ends right after a scroll, in the size it began in (a resize would reset the
  # region): once it has ended, the shell's lines scroll the whole screen again.
  dir=$(collection scrolling-end)
  start "$dir" 80 25 "$CHEATFOLIO && seq 1 40"
  wait_for " Cheatfolio v1.0" >/dev/null
  keys x
  wait_for "007 GOLDENEYE" >/dev/null
  before=$(pane_state)
  # shellcheck disable=SC2046
  keys $(repeat Down 21)
  settled_after "$before" >/dev/null
  keys Escape
  check "scrolling, then the end: exit code 0" equals "$(exit_code "$dir")" 0
  # 40 lines from the top of 25 rows: 17 to 40 on the first 24, in order (a region left set
  # would have kept rows outside it).
  check "the whole screen scrolls again once the terminal is given back" \
    eventually eval '[ "$(screen_text | head -n 24 | tr "\n" " ")" = "$(seq 17 40 | tr "\n" " ")" ]'
}

# The search keys of the list through tmux's own key sequences, in a UTF-8 locale: "/", an e
# acute typed into the prompt, F3.
scenario_search() {
  local dir
  dir=$(collection search)
  start "$dir" 80 25 "LC_ALL=C.UTF-8 $CHEATFOLIO"
  wait_for " Cheatfolio v1.0" >/dev/null
  keys x
  wait_for "007 GOLDENEYE" >/dev/null
  type_text /
  check "/ shows the prompt on row 25" eventually row_is 25 " Find:"
  type_text "caf"
  type_text "é"
  check "e acute goes into the prompt" eventually row_is 25 " Find: café"
  keys Enter
  check "a miss is told on row 25" eventually row_is 25 " Not found: café"
  keys Down
  check "the key after the miss moves the cursor" eventually on_red "1942 "
  check "the status line is back" row_is 25 "  Cheatfolio V1.1"
  type_text /
  eventually row_is 25 " Find:" >/dev/null
  type_text "mario"
  keys Enter
  check "Enter finds the game" eventually on_red "SUPER MARIO BROS."
  check "the status line after a match" row_is 25 "  Cheatfolio V1.1"
  keys Up F3
  check "F3 finds it again from the game after the cursor" eventually on_red "SUPER MARIO BROS."
  type_text /
  eventually row_is 25 " Find:" >/dev/null
  type_text "idkfa"
  keys Escape
  check "Esc in the prompt changes nothing" eventually row_is 25 "  Cheatfolio V1.1"
  check "the cursor stays" on_red "SUPER MARIO BROS."
  keys Escape
  check "search: exit code 0" equals "$(exit_code "$dir")" 0
}

# A folder named on the command line: each program works there as if started there, from
# another folder, the name holding a blank.
scenario_folder_argument() {
  local dir elsewhere
  dir=$(collection "my cheats")
  elsewhere=$(new_folder elsewhere)
  start "$elsewhere" 80 25 "$PRNSETUP \"$dir\""
  check "prnsetup FOLDER: prompt" wait_for "What port is your printer connected to?"
  type_text "folder.txt"
  keys Enter
  wait_for "folder.txt Is this correct?" >/dev/null
  type_text y
  check "prnsetup FOLDER: exit code 0" equals "$(exit_code "$elsewhere")" 0
  check "prnsetup FOLDER: CONFIG.GAM written there" equals "$(od -An -c "$dir/CONFIG.GAM" | tr -s ' ')" " f o l d e r . t x t \r \n"
  start "$elsewhere" 80 25 "$CHEATFOLIO \"$dir\""
  check "cheatfolio FOLDER: title screen" wait_for " Cheatfolio v1.0"
  keys x
  check "cheatfolio FOLDER: the list of its collection" wait_for "007 GOLDENEYE"
  check "cheatfolio FOLDER: its scratch file there" eval "[ -e '$dir/Deter.pee' ]"
  keys Enter
  wait_for "Data on file for 007 GOLDENEYE" >/dev/null
  print_and_quit p
  check "cheatfolio FOLDER: exit code 0" equals "$(exit_code "$elsewhere")" 0
  check "cheatfolio FOLDER: printed to the port of its CONFIG.GAM, there" equals "$(lines_of "$dir/folder.txt")" 65
  check "cheatfolio FOLDER: nothing made where it was started" \
    equals "$(ls -A "$elsewhere" | tr '\n' ' ')" "rc stderr "
}

# Under the C locale the frames go through the line-drawing set of the terminal that TERM names
# (tmux's, whose set is switched on by SO and off by SI), and tmux holds them as line cells:
# capture-pane -e shows the switches around the letters of the VT100 set.
scenario_c_locale() {
  local dir so si
  dir=$(collection c-locale)
  so=$'\x0e'
  si=$'\x0f'
  start "$dir" 80 25 "LC_ALL=C $CHEATFOLIO"
  check "C locale: title screen" wait_for " Cheatfolio v1.0"
  check "C locale: the title's frame is tmux's line-drawing set, single" \
    eval '[[ "$(tm capture-pane -p -e -t e2e | sed -n 5p)" == "${so}l$(printf "q%.0s" {1..78})k"* ]]'
  # (the set stays on from the row above: the row starts with its side, the switch off follows)
  check "C locale: its sides too" eval '[[ "$(tm capture-pane -p -e -t e2e | sed -n 6p)" == "x"*"${si} Cheatfolio v1.0"* ]]'
  keys x
  check "C locale: the list shows" wait_for "007 GOLDENEYE"
  check "C locale: the list's separators are line cells" \
    eval '[[ "$(tm capture-pane -p -e -t e2e | sed -n 2p)" == "x"*"${si}007 GOLDENEYE"*"${so}x${si} Rare"* ]]'
  keys Escape
  check "C locale: exit code 0" equals "$(exit_code "$dir")" 0
  check "C locale: terminal given back" lacks "Cheatfolio"
}

scenario_browse
scenario_c_locale
scenario_search
scenario_scrolling
scenario_add_edit_delete
scenario_view_and_print
scenario_prnsetup_then_print
scenario_print_to_redirected_output
scenario_centred_and_small
scenario_failures
scenario_folder_argument
e2e_summary
