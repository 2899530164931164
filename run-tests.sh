#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer and runs every test,
# the end-to-end ones in a real terminal (tmux) included. The optimised build is compiled too,
# with warnings as errors: the optimiser finds warnings that the sanitizer build does not.
set -euo pipefail
cd "$(dirname "$0")"
scripts/require-packages.sh cmake g++ ninja-build libasound2-dev libgtest-dev tmux man-db groff-base libcli11-dev nlohmann-json3-dev
cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCHEATFOLIO_SANITIZE=ON -DCHEATFOLIO_WERROR=ON >/dev/null
cmake --build build/test
cmake -S . -B build/release-warnings -G Ninja -DCMAKE_BUILD_TYPE=Release -DCHEATFOLIO_WERROR=ON >/dev/null
cmake --build build/release-warnings
ctest --test-dir build/test --output-on-failure -j "$(nproc)"
