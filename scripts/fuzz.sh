#!/usr/bin/env bash
# Runs each fuzz target with libFuzzer for the given number of seconds (default 60).
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}

bash scripts/install-deps.sh
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz --parallel "$(nproc)" --target codec_fuzz
for target in build/fuzz/bin/*_fuzz; do
  corpus="fuzz/corpus/$(basename "$target")"
  work=$(mktemp -d)
  [ -d "$corpus" ] && cp -r "$corpus"/. "$work"/
  "$target" "$work" -max_total_time="$seconds" -rss_limit_mb=2048 -print_final_stats=1 2>&1 | tail -n 5
  rm -rf "$work"
done
