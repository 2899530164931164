#!/usr/bin/env bash
# The README's pictures of the screens, drawn afresh from the program as it is now, must be the
# ones in docs/pictures, and the README must show each of them.
# Usage: run.sh DRAW_SCREENS SAMPLE_FOLDER SOURCE_FOLDER
set -uo pipefail
DRAW=$1
SAMPLE=$2
SOURCE=$3
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT

"$DRAW" "$SAMPLE" "$WORK" || { echo "FAILED  drawing the pictures"; exit 1; }
FAILED=0
for picture in "$WORK"/*.svg; do
  name=$(basename "$picture")
  if ! cmp -s "$picture" "$SOURCE/docs/pictures/$name"; then
    FAILED=1
    echo "FAILED  docs/pictures/$name is not the screen as the program draws it now; scripts/draw-pictures.sh draws it again"
    diff "$SOURCE/docs/pictures/$name" "$picture" | head -n 20
  elif ! grep -qF "](docs/pictures/$name)" "$SOURCE/README.md"; then
    FAILED=1
    echo "FAILED  README.md does not show docs/pictures/$name"
  else
    echo "ok      docs/pictures/$name"
  fi
done
# A picture the program no longer draws is stale too.
for picture in "$SOURCE"/docs/pictures/*.svg; do
  [ -e "$WORK/$(basename "$picture")" ] && continue
  FAILED=1
  echo "FAILED  docs/pictures/$(basename "$picture") is drawn no more"
done
exit "$FAILED"
