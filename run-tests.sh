#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer and runs every test,
# the end-to-end ones in a real terminal (tmux) included, then again with ThreadSanitizer. The
# optimised build is compiled too, with warnings as errors: the optimiser finds warnings that the
# sanitizer build does not. Last, the Debian package is built and checked.
set -euo pipefail
cd "$(dirname "$0")"
scripts/require-packages.sh cmake g++ ninja-build libasound2-dev libgtest-dev tmux man-db groff-base libcli11-dev nlohmann-json3-dev rapidjson-dev libxml2-dev libncurses-dev locales clang-16 libclang-rt-16-dev libxxhash-dev libcups2-dev \
  cups-daemon cups-client cups-ipp-utils \
  build-essential debhelper lintian
cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCHEATFOLIO_SANITIZE=ON -DCHEATFOLIO_WERROR=ON >/dev/null
cmake --build build/test
cmake -S . -B build/release-warnings -G Ninja -DCMAKE_BUILD_TYPE=Release -DCHEATFOLIO_WERROR=ON >/dev/null
cmake --build build/release-warnings
ctest --test-dir build/test --output-on-failure -j "$(nproc)"
# The one test the sanitizer build skips: the optimised cheatfolio under an address-space limit,
# which AddressSanitizer cannot start under.
build/release-warnings/cheatfolio_tests --gtest_filter='OutOfMemory.UnderAnAddressSpaceLimit*' --gtest_brief=1
# The ThreadSanitizer build of the tests, which sees data races between the program's thread and
# its helper threads; a report fails the test (see CMakeLists.txt). It skips the test of the
# address-space limit too. scripts/tsan.sh runs it where the kernel's address-space
# randomisation keeps ThreadSanitizer from starting.
cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCHEATFOLIO_TSAN=ON -DCHEATFOLIO_WERROR=ON >/dev/null
scripts/tsan.sh cmake --build build/tsan
scripts/tsan.sh ctest --test-dir build/tsan --output-on-failure -j "$(nproc)"
# The fuzz targets (fuzz/), built with clang and run briefly over their seeds; scripts/fuzz-long.sh
# runs one for longer.
cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++-16 \
  -DCHEATFOLIO_FUZZ=ON -DCHEATFOLIO_TESTS=OFF -DCHEATFOLIO_WERROR=ON >/dev/null
cmake --build build/fuzz
ctest --test-dir build/fuzz --output-on-failure -j 4
# The Debian package, source and binary, built from a copy of the checkout running only its
# terminal tests (the rest ran above), its contents checked, its autopkgtest run against the
# unpacked package (never installed here), and lintian.
tests/package/run.sh .
