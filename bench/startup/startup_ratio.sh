#!/usr/bin/env bash
# Host CPU to its first correct frame against the floor's (a bare frameless Qt
# window showing the same pill), both offscreen, run in pairs A B A B so the
# shared machine's load falls on both alike. Prints each pair, then the
# medians and their ratio.
#   bench/startup/startup_ratio.sh build/default/bin [pairs]
set -euo pipefail
bin=${1:?folder of startup_floor and startup_host}
pairs=${2:-15}
floors=() hosts=()
for ((i = 0; i < pairs; i++)); do
  floor=$(QT_QPA_PLATFORM=offscreen "$bin/startup_floor" 2>/dev/null | tail -n 1)
  host=$(QT_QPA_PLATFORM=offscreen "$bin/startup_host" 2>/dev/null | tail -n 1)
  echo "pair $i: floor $floor ms, host $host ms"
  floors+=("$floor") hosts+=("$host")
done
median() { printf '%s\n' "$@" | sort -g | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }
f=$(median "${floors[@]}")
h=$(median "${hosts[@]}")
echo "median floor $f ms, median host $h ms, ratio $(echo "scale=2; $h / $f" | bc)"
