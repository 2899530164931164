#!/usr/bin/env bash
# Runs one fuzz target over its seed corpus: fuzz-run.sh FUZZER SEEDS WORKDIR [libFuzzer options].
# Inputs the run finds go to WORKDIR/corpus, which starts empty, so the seeds in the repository
# stay as they are and the same options give the same run; a crash is kept as WORKDIR/crash-*.
set -euo pipefail
# The targets work in a scratch folder of their own, so every path is made absolute first.
fuzzer=$(realpath "$1") seeds=$(realpath "$2") work=$(realpath -m "$3")
shift 3
rm -rf "$work"
mkdir -p "$work/corpus"
exec "$fuzzer" -rss_limit_mb=2048 -timeout=20 -max_len=16384 -artifact_prefix="$work/" "$@" \
  "$work/corpus" "$seeds"
