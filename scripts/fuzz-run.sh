#!/usr/bin/env bash
# Runs one fuzz target over its seed corpus: fuzz-run.sh FUZZER SEEDS WORKDIR [libFuzzer options].
# Inputs the run finds go to WORKDIR/corpus, which starts empty, so the seeds in the repository
# stay as they are and the same options give the same run; a crash is kept as WORKDIR/crash-*.
#
# The same run every time: libFuzzer learns the values the code compares (its CMP mutations), and
# pointers are among them, so they must not move from run to run. Address-space randomisation is
# turned off for the run (setarch -R), and nothing that happens by the clock may touch the memory
# of the process: no rereading of the corpus folder every second (-reload=0), no purge of the
# allocator's caches every second (-purge_allocator_interval=-1), and no thread that watches the
# process's memory every second (-rss_limit_mb=0); a single allocation of more than 2 GB still
# stops the run (-malloc_limit_mb).
set -euo pipefail
# The targets work in a scratch folder of their own, so every path is made absolute first.
fuzzer=$(realpath "$1") seeds=$(realpath "$2") work=$(realpath -m "$3")
shift 3
rm -rf "$work"
mkdir -p "$work/corpus"
fixed=(setarch "$(uname -m)" -R)
if ! "${fixed[@]}" true 2>/dev/null; then
  echo "fuzz-run.sh: cannot turn off address-space randomisation here; the run may differ from the last" >&2
  fixed=()
fi
exec "${fixed[@]}" "$fuzzer" -rss_limit_mb=0 -malloc_limit_mb=2048 -timeout=20 -max_len=16384 -reload=0 \
  -purge_allocator_interval=-1 -artifact_prefix="$work/" "$@" "$work/corpus" "$seeds"
