#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer and runs every test,
# the end-to-end ones in a real terminal (tmux) included.
set -euo pipefail
cd "$(dirname "$0")"
scripts/require-packages.sh cmake g++ ninja-build libgtest-dev tmux
cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCHEATFOLIO_SANITIZE=ON -DCHEATFOLIO_WERROR=ON >/dev/null
cmake --build build/test
ctest --test-dir build/test --output-on-failure -j "$(nproc)"
