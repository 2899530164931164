#!/usr/bin/env bash
# Draws the README's pictures of the screens again into docs/pictures, from the program as it is
# now and the sample collection (the readme_pictures test fails until they are redrawn).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/require-packages.sh cmake g++ ninja-build libasound2-dev libcli11-dev rapidjson-dev libxml2-dev libncurses-dev libxxhash-dev libcups2-dev
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DCHEATFOLIO_TESTS=OFF >/dev/null
cmake --build build/release --target draw_screens sample_collection
rm -f docs/pictures/*.svg
build/release/draw_screens build/release/sample docs/pictures
ls docs/pictures
