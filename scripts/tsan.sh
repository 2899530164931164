#!/usr/bin/env bash
# Runs a command of the ThreadSanitizer build (its build, which runs programs of it, or its
# tests): scripts/tsan.sh COMMAND [ARGUMENTS]. ThreadSanitizer (GCC 12's) places its shadow memory
# at fixed addresses and cannot start where the kernel spreads mappings over more address bits
# than it expects (vm.mmap_rnd_bits 32, as on newer kernels): "FATAL: ThreadSanitizer: unexpected
# memory mapping". A small program built with it tells; where it cannot start, the command runs
# without address-space randomisation (setarch -R), which its children inherit.
set -euo pipefail
probe=$(mktemp -d)
trap 'rm -rf "$probe"' EXIT
printf 'int main() { return 0; }\n' >"$probe/probe.cpp"
g++ -fsanitize=thread "$probe/probe.cpp" -o "$probe/probe"
fixed=()
if ! "$probe/probe" >"$probe/out" 2>&1; then
  fixed=(setarch "$(uname -m)" -R)
  if ! "${fixed[@]}" "$probe/probe"; then
    echo "ThreadSanitizer cannot start on this machine, not even without address-space randomisation:" >&2
    cat "$probe/out" >&2
    exit 1
  fi
  echo "ThreadSanitizer cannot start here with address-space randomisation (vm.mmap_rnd_bits" \
    "$(cat /proc/sys/vm/mmap_rnd_bits 2>/dev/null || echo unknown)); running without it: $*"
fi
"${fixed[@]}" "$@"
