#!/usr/bin/env bash
# The bash completion of cheatfolio-tool offers exactly the commands and the long options that
# the tool's own --help lists, command by command, and files and folders where they go.
# Usage: run.sh TOOL COMPLETION
set -uo pipefail
TOOL=$1
COMPLETION=$2
. "$COMPLETION"

FAILED=0
check() {
  local what=$1 got=$2 expected=$3
  if [ "$got" = "$expected" ]; then
    echo "ok      $what"
  else
    FAILED=$((FAILED + 1))
    printf 'FAILED  %s\n--- expected:\n%s\n--- got:\n%s\n' "$what" "$expected" "$got"
  fi
}

# What the completion offers for the words given, the last being the one completed; sorted.
offered() {
  COMP_WORDS=(cheatfolio-tool "$@")
  COMP_CWORD=$#
  COMPREPLY=()
  _cheatfolio_tool
  printf '%s\n' "${COMPREPLY[@]}" | LC_ALL=C sort | sed '/^$/d'
}

# The section of a --help text that starts with the line TITLE, up to the next empty line.
section() { sed -n "/^$1:\$/,/^\$/p" | sed '1d;/^$/d'; }
# The long options of a --help text, only the first named on each line: "--merge Excludes:
# --replace" names one.
long_options() { section Options | sed 's/^ *//' | cut -d' ' -f1 | grep -o -- '--[a-z-]*' | LC_ALL=C sort; }

commands=$("$TOOL" --help | section Subcommands | awk '{print $1}' | LC_ALL=C sort)
check "the commands" "$(offered "")" "$commands"
check "the tool's own options" "$(offered --)" "$("$TOOL" --help | long_options)"
for command in $commands; do
  check "the options of $command" "$(offered "$command" --)" "$("$TOOL" "$command" --help | long_options)"
done

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
cd "$WORK" && mkdir cheats && touch games.json
check "import completes files" "$(offered import g)" "games.json"
check "init completes folders only" "$(offered init "")" "cheats"
check "a system's name is not completed" "$(offered import-cht --system "")" ""
check "export-cht --all completes folders only" "$(offered export-cht --all "")" "cheats"
check "a list of cheat files is a file" "$(offered import-cht --files-from g)" "games.json"
[ "$FAILED" -eq 0 ]
