#!/usr/bin/env bash
# Builds cheatfolio and starts it on the bundled sample collection (in build/release/sample).
set -euo pipefail
cd "$(dirname "$0")"
scripts/require-packages.sh cmake g++ ninja-build libasound2-dev libcli11-dev rapidjson-dev libxml2-dev libncurses-dev libxxhash-dev libcups2-dev
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DCHEATFOLIO_TESTS=OFF >/dev/null
cmake --build build/release
cd build/release/sample
exec ../cheatfolio
