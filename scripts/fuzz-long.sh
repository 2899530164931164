#!/usr/bin/env bash
# A long fuzz run of one target: scripts/fuzz-long.sh TARGET [SECONDS] [WORKERS]
# TARGET is one of record_file, config, key_decoder, page_editor, list_keys, cht, import_json,
# name_index;
# SECONDS defaults to 3600, WORKERS (fuzzing processes, in libFuzzer's fork mode when more than
# one) to 1. Builds build/fuzz first; runs of several targets may be started side by side. The
# corpus grows in build/fuzz/long/TARGET/corpus from run to run, starting from the seeds in
# fuzz/corpus/TARGET; a crash, hang or leak is written to build/fuzz/long/TARGET/ as crash-*,
# timeout-* or leak-*.
# Replay one with: build/fuzz/TARGET_fuzz "$PWD/build/fuzz/long/TARGET/crash-..."
set -euo pipefail
cd "$(dirname "$0")/.."
target=${1:?usage: scripts/fuzz-long.sh TARGET [SECONDS] [WORKERS]}
seconds=${2:-3600}
workers=${3:-1}
scripts/require-packages.sh cmake ninja-build libasound2-dev libcli11-dev nlohmann-json3-dev rapidjson-dev libxml2-dev libncurses-dev clang-16 libclang-rt-16-dev libxxhash-dev libcups2-dev
mkdir -p build
exec 9>build/fuzz.lock
flock 9  # one build of build/fuzz at a time
cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++-16 \
  -DCHEATFOLIO_FUZZ=ON -DCHEATFOLIO_TESTS=OFF -DCHEATFOLIO_WERROR=ON >/dev/null
cmake --build build/fuzz --target "${target}_fuzz"
flock -u 9
work=$PWD/build/fuzz/long/$target
mkdir -p "$work/corpus"
parallel=()
if [ "$workers" -gt 1 ]; then parallel=(-fork="$workers"); fi
exec "$PWD/build/fuzz/${target}_fuzz" -max_total_time="$seconds" "${parallel[@]}" -rss_limit_mb=2048 -timeout=20 \
  -max_len=16384 -artifact_prefix="$work/" "$work/corpus" "$PWD/fuzz/corpus/$target"
