#!/usr/bin/env bash
# The host and every helper process it started, left idle: starts the program
# offscreen, lets it settle, then reads each process's CPU ticks and each
# thread's context switches from /proc at the start and the end of a window.
# Prints each process's share, then the whole tree's CPU (percent of one core)
# and its wake-ups a second.
#   bench/idle_cost.sh build/default/bin/Marovell [settle-seconds] [window-seconds]
set -euo pipefail
program=${1:?path to the host program}
settle=${2:-5}
window=${3:-30}
QT_QPA_PLATFORM=offscreen "$program" >/dev/null 2>&1 &
host=$!
trap 'kill "$host" 2>/dev/null || true' EXIT
sleep "$settle"
hz=$(getconf CLK_TCK)

tree() {
  local all=("$1") i=0
  while ((i < ${#all[@]})); do
    for child in $(cat /proc/"${all[$i]}"/task/*/children 2>/dev/null); do all+=("$child"); done
    i=$((i + 1))
  done
  echo "${all[@]}"
}

# "pid name ticks switches" for each process of the tree.
sample() {
  for pid in $(tree "$host"); do
    [ -r /proc/"$pid"/stat ] || continue
    local name ticks switches
    name=$(tr -d '\0' </proc/"$pid"/comm)
    ticks=$(sed 's/^.*) //' /proc/"$pid"/stat | awk '{print $12 + $13}')
    switches=$(cat /proc/"$pid"/task/*/status 2>/dev/null |
      awk '/^(voluntary|nonvoluntary)_ctxt_switches:/ {s += $2} END {print s + 0}')
    echo "$pid $name $ticks $switches"
  done
}

before=$(sample)
sleep "$window"
after=$(sample)
join <(sort <<<"$before") <(sort <<<"$after") | awk -v hz="$hz" -v w="$window" '
  { cpu = ($6 - $3) / hz / w * 100; wakes = ($7 - $4) / w
    printf "%-20s pid %-7s %6.3f %% of a core %7.2f wake-ups/s\n", $2, $1, cpu, wakes
    tc += cpu; tw += wakes }
  END { printf "all %d processes: %.3f %% of a core, %.2f wake-ups/s over %d s\n", NR, tc, tw, w }'
