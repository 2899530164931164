#!/usr/bin/env bash
# The bash completion of the three programs: cheatfolio-tool's offers exactly the commands and
# the long options that the tool's own --help lists, command by command, and files and folders
# where they go; cheatfolio's and prnsetup's an option or a folder. Then a real bash, in a
# terminal (tmux), completes folder and file names that hold blanks and other characters of the
# shell, quoted so that the command line works.
# Usage: run.sh TOOL COMPLETION
set -uo pipefail
TOOL=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
COMPLETION=$(cd "$(dirname "$2")" && pwd)/$(basename "$2")
# shellcheck source=../support/checks.sh
. "$(dirname "$0")/../support/checks.sh"
# shellcheck source=../support/eventually.sh
. "$(dirname "$0")/../support/eventually.sh"
# shellcheck source=../../completion/cheatfolio
. "$COMPLETION"

# What FUNCTION offers for PROGRAM and the words given, the last being the one completed, as
# bash calls it (the word once more, without an opening quote); sorted.
offered_by() {
  local function=$1 program=$2
  shift 2
  COMP_WORDS=("$program" "$@")
  COMP_CWORD=$#
  COMPREPLY=()
  local word=${COMP_WORDS[COMP_CWORD]}
  [[ $word == [\"\']* ]] && word=${word:1}
  "$function" "$program" "$word" "${COMP_WORDS[COMP_CWORD - 1]}"
  printf '%s\n' "${COMPREPLY[@]}" | LC_ALL=C sort | sed '/^$/d'
}
offered() { offered_by _cheatfolio_tool cheatfolio-tool "$@"; }

# The section of a --help text that starts with the line TITLE, up to the next empty line.
section() { sed -n "/^$1:\$/,/^\$/p" | sed '1d;/^$/d'; }
# The long options of a --help text, only the first named on each line: "--merge Excludes:
# --replace" names one.
long_options() { section Options | sed 's/^ *//' | cut -d' ' -f1 | grep -o -- '--[a-z-]*' | LC_ALL=C sort; }

commands=$("$TOOL" --help | section Subcommands | awk '{print $1}' | LC_ALL=C sort)
check "the commands" equals "$(offered "")" "$commands"
check "the tool's own options" equals "$(offered --)" "$("$TOOL" --help | long_options)"
for command in $commands; do
  check "the options of $command" equals "$(offered "$command" --)" "$("$TOOL" "$command" --help | long_options)"
done

WORK=$(mktemp -d)
SOCKET=cheatfolio-completion-$$
trap 'tmux -L "$SOCKET" kill-server >/dev/null 2>&1; rm -rf "$WORK"' EXIT
cd "$WORK" && mkdir cheats "my cheats" "it's & \$co" && touch games.json "more (1).json"
check "import completes files" equals "$(offered import g)" "games.json"
check "init completes folders only" equals "$(offered init "")" "$(printf '%s\n' cheats "it's & \$co" "my cheats")"
check "a system's name is not completed" equals "$(offered import-cht --system "")" ""
check "export-cht --all completes folders only" equals "$(offered export-cht --all c)" "cheats"
check "a list of cheat files is a file" equals "$(offered import-cht --files-from g)" "games.json"
check "a word typed with a backslash is the name it stands for" equals "$(offered init 'my\ c')" "my cheats"
check "a word typed in quotes is the name it stands for" equals "$(offered import '"more (')" "more (1).json"
for program in cheatfolio prnsetup; do
  check "$program completes folders only" \
    equals "$(offered_by _cheatfolio_screen "$program" "")" "$(printf '%s\n' cheats "it's & \$co" "my cheats")"
  check "$program completes its options" equals "$(offered_by _cheatfolio_screen "$program" --)" "$(printf '%s\n' -- --help --version)"
  check "$program completes a folder after --" equals "$(offered_by _cheatfolio_screen "$program" -- m)" "my cheats"
  check "$program takes one folder only" equals "$(offered_by _cheatfolio_screen "$program" cheats "")" ""
  check "$program offers no option after a folder" equals "$(offered_by _cheatfolio_screen "$program" cheats -)" ""
done

# A real bash in a terminal: TYPED and Tab must leave the command line LINE, which bash then
# runs; WHAT names the case. (The terminal's copy of the line has no trailing blank.)
if ! command -v tmux >/dev/null; then
  # Where it must run (the package build), that is a failure.
  [ -n "${CHEATFOLIO_REQUIRE_TERMINAL:-}" ] && check "tmux is installed, for a real bash" false
  echo "skipped: completing in a real bash needs tmux (Debian's tmux package)"
  finish_checks
  exit
fi
tm() { tmux -L "$SOCKET" "$@"; }
prompt_line() { screen | sed -n 's/^\$ //p' | tail -n 1; }
tm new-session -d -s completion -x 200 -y 20 \
  "env -i HOME='$WORK' HISTFILE=/dev/null TERM=xterm INPUTRC=/dev/null PATH='$(dirname "$TOOL"):/usr/bin:/bin' PS1='\$ ' bash --norc --noprofile"
screen() { tm capture-pane -p -t completion; }
# TEXT on a line of its own in the terminal, waited for up to ten seconds.
line_shown() { screen | grep -qx -- "$1"; }
shown() { eventually line_shown "$1"; }
prompt_is() { [ "$(prompt_line)" = "$1" ]; }
exit_shown() { screen | grep -q '^exit [0-9]'; }
# Nothing on the screen but bash's prompt.
only_the_prompt() { [ "$(screen | sed '/^$/d')" = '$' ]; }
shown '\$'  # the prompt (the terminal's copy of a line has no trailing blank)
tm send-keys -t completion -l ". '$COMPLETION' && cd '$WORK' && clear && echo ready"
tm send-keys -t completion Enter
check "a real bash starts, with the completion" shown ready
completes() {
  local what=$1 typed=$2 line=$3
  tm send-keys -t completion -l "$typed"
  tm send-keys -t completion Tab
  eventually prompt_is "$line"
  check "a real bash: $what" equals "$(prompt_line)" "$line"
  tm send-keys -t completion C-u
}
# What the completed command line does, run in that bash.
runs() {
  local what=$1 line=$2
  tm send-keys -t completion -l "$line; echo \"exit \$?\""
  tm send-keys -t completion Enter
  eventually exit_shown
  check "a real bash: $what" equals "$(tm capture-pane -p -t completion | grep '^exit [0-9]' | tail -n 1)" "exit 0"
  tm send-keys -t completion -l "clear"
  tm send-keys -t completion Enter
  # The next line is typed to bash, not to clear.
  eventually only_the_prompt
}
completes "cheatfolio-tool init quotes a folder with a blank" "cheatfolio-tool init my" 'cheatfolio-tool init my\ cheats/'
runs "the completed init makes the collection there" 'cheatfolio-tool init my\ cheats/ 2>/dev/null && test -f "my cheats/Game.dat"'
completes "export-cht --all quotes the shell's characters" "cheatfolio-tool export-cht --all it" \
  "cheatfolio-tool export-cht --all it\\'s\\ \\&\\ \\\$co/"
completes "a folder in double quotes stays in them" 'cheatfolio-tool init "my' 'cheatfolio-tool init "my cheats"/'
completes "import quotes a file name" "cheatfolio-tool import mo" 'cheatfolio-tool import more\ \(1\).json'
completes "cheatfolio quotes a folder with a blank" "cheatfolio my" 'cheatfolio my\ cheats/'
completes "cheatfolio goes on from a backslash" 'cheatfolio my\ ch' 'cheatfolio my\ cheats/'
completes "prnsetup quotes a folder with a blank" "prnsetup my" 'prnsetup my\ cheats/'
completes "prnsetup quotes the shell's characters" "prnsetup it" "prnsetup it\\'s\\ \\&\\ \\\$co/"
finish_checks
