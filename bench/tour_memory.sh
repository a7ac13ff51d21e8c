#!/usr/bin/env bash
# Runs the demo's tour offscreen and samples the host's resident memory and
# thread count from /proc twice a second. Prints one line per sample
# ("seconds rss_kB threads") to the file given, then the key points: before
# the screenshot arrives (at 148 s), the highest after it, and the end.
#   bench/tour_memory.sh build/default/bin/MarovellDemo samples.txt [seconds]
set -euo pipefail
demo=${1:?path to MarovellDemo}
out=${2:?file for the samples}
seconds=${3:-240}
QT_QPA_PLATFORM=offscreen "$demo" --seconds "$seconds" >/dev/null 2>&1 &
pid=$!
start=$(date +%s.%N)
: >"$out"
while kill -0 "$pid" 2>/dev/null; do
  status=/proc/$pid/status
  rss=$(awk '/^VmRSS:/ {print $2}' "$status" 2>/dev/null || true)
  threads=$(awk '/^Threads:/ {print $2}' "$status" 2>/dev/null || true)
  [ -n "$rss" ] && echo "$(echo "$(date +%s.%N) - $start" | bc) $rss $threads" >>"$out"
  sleep 0.5
done
wait "$pid" || true
awk '
  $1 < 147 { before = $2; beforeAt = $1; beforeThreads = $3 }
  $1 >= 148 && $2 > peak { peak = $2; peakAt = $1 }
  $1 >= 148 && $3 > peakThreads { peakThreads = $3 }
  { last = $2; lastAt = $1; lastThreads = $3 }
  END {
    printf "before screenshot  %6.1f s  %7.1f MB  %d threads\n", beforeAt, before / 1024, beforeThreads
    printf "peak after it      %6.1f s  %7.1f MB  %d threads at most\n", peakAt, peak / 1024, peakThreads
    printf "end of tour        %6.1f s  %7.1f MB  %d threads\n", lastAt, last / 1024, lastThreads
    printf "end minus before   %+.1f MB\n", (last - before) / 1024
  }' "$out"
