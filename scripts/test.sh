#!/usr/bin/env bash
# Builds Marovell and runs every test. With --sanitize, the same tests run in
# the address and undefined-behaviour sanitizer build.
set -euo pipefail
cd "$(dirname "$0")/.."

preset=default
if [ "${1:-}" = "--sanitize" ]; then
  preset=sanitize
fi

bash scripts/install-deps.sh
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset" --parallel "$(nproc)"
export QT_QPA_PLATFORM=offscreen
if [ "$preset" = sanitize ]; then
  # Qt's own leaks at exit are not ours to fix; everything else fails the run.
  export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1
  export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
fi
ctest --preset "$preset"
