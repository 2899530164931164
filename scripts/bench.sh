#!/usr/bin/env bash
# Builds the optimised programs and runs the benchmarks: the list, the lookup, the search and the
# terminal output (cheatfolio_bench), then the rewrites against cp and cheatfolio's peak memory
# (cheatfolio_rewrite_bench), then the tool's import and export of a full collection against
# cp + fsync (cheatfolio_import_bench). The search, the import and the export are also measured
# against the SQLite peer, Debian's sqlite3 shell on the same games, which the script installs
# with the build's packages. Their collections (up to about 1.2 GB at a time) go into a fresh
# folder inside FOLDER (default: build/release), on whose file system the rewrites and cp are
# measured side by side; it is removed afterwards. strace, where installed, tells how cp copies.
# Usage: scripts/bench.sh [FOLDER]
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/require-packages.sh cmake g++ ninja-build libasound2-dev libcli11-dev rapidjson-dev libxml2-dev libncurses-dev sqlite3 libxxhash-dev libcups2-dev
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DCHEATFOLIO_TESTS=OFF >/dev/null
cmake --build build/release -j 6 >/dev/null
parent=$(realpath "${1:-build/release}")
needed_mb=1300
free_mb=$(df -Pm "$parent" | awk 'NR == 2 { print $4 }')
if [ "$free_mb" -lt "$needed_mb" ]; then
  echo "$parent has $free_mb MB free; the benchmarks need $needed_mb MB" >&2
  exit 1
fi
# Removed however the run ends, Ctrl-C included.
folder=$(mktemp -d "$parent/cheatfolio-bench.XXXXXX")
trap 'rm -rf "$folder"' EXIT
echo "machine: $(nproc) CPUs, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //'), $(awk '/^MemTotal:/ { printf "%.0f", $2 / 1048576 }' /proc/meminfo) GB, Linux $(uname -r)"
echo "file system of $parent: $(findmnt -n -o SOURCE,FSTYPE,OPTIONS -T "$parent")"
echo
build/release/cheatfolio_bench "$folder"
echo
build/release/cheatfolio_rewrite_bench "$folder" build/release/cheatfolio
echo
build/release/cheatfolio_import_bench "$folder" build/release/cheatfolio-tool
