#!/usr/bin/env bash
# Runs each fuzz target with libFuzzer for the given number of seconds (default 60).
# The fuzz folder configures on its own with clang: the targets need only the
# codec's sources, not Qt or the rest of the project.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
build=build/fuzz-targets

bash scripts/install-deps.sh
cmake -S fuzz -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_COMPILER=clang++ -DMAROVELL_FUZZ=ON >/dev/null
cmake --build "$build" --parallel "$(nproc)"
for target in "$build"/bin/*_fuzz; do
  corpus="fuzz/corpus/$(basename "$target")"
  work=$(mktemp -d)
  [ -d "$corpus" ] && cp -r "$corpus"/. "$work"/
  "$target" "$work" -max_total_time="$seconds" -rss_limit_mb=2048 -print_final_stats=1 2>&1 | tail -n 5
  rm -rf "$work"
done
