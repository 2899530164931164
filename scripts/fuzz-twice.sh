#!/usr/bin/env bash
# The short run of a fuzz target, made twice, which must be the same run both times:
# fuzz-twice.sh FUZZER SEEDS WORKDIR [libFuzzer options]. Each run goes through fuzz-run.sh, into
# WORKDIR/run1 and WORKDIR/run2 (names of one length: the stack, whose addresses the fuzzer may
# learn, holds the paths); the last line of their statistics (runs, coverage, features,
# corpus) and the inputs they kept must be equal, and are printed.
set -euo pipefail
here=$(dirname "$0")
fuzzer=$1 seeds=$2 work=$(realpath -m "$3")
shift 3
rm -rf "$work"
mkdir -p "$work"
# What a run did, without its speed and its memory, which the machine decides.
summary() {
  grep -E '^#[0-9]+[[:space:]]+DONE' "$work/$1.log" | sed -E 's/ exec\/s: [0-9]+//; s/ rss: [0-9]+Mb//'
  grep -E '^stat::(number_of_executed_units|new_units_added)' "$work/$1.log"
  echo "inputs kept: $(ls "$work/$1/corpus" | wc -l), $(cd "$work/$1/corpus" && ls | sort | sha256sum | cut -c1-16)"
}
for run in run1 run2; do
  if ! "$here/fuzz-run.sh" "$fuzzer" "$seeds" "$work/$run" "$@" -print_final_stats=1 >"$work/$run.log" 2>&1; then
    cat "$work/$run.log"
    exit 1
  fi
  echo "$run:"
  summary "$run" | sed 's/^/  /'
done
if ! diff <(summary run1) <(summary run2) >/dev/null; then
  echo "the two runs differ"
  diff "$work/run1.log" "$work/run2.log" | head -20
  exit 1
fi
