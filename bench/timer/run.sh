#!/usr/bin/env bash
# Timer benchmark under Wine: the lateness of a periodic timer against its ideal schedule, where
# the movie of a form receives each tick (vyn.Application.Timer through the runtime's message
# loop into the stand-in player), beside a bare timeSetEvent callback measured in the same run as
# the baseline. Prints the median and the 99th percentile of both.
#
#   bench/timer/run.sh [TICKS [PERIOD_MS]]      (default 1000 ticks of 10 ms)
#
# Builds timer_bench in the x86_64 tree $VYN_BUILD_DIR (default build/win64, configured with
# VYN_BENCH=ON) and runs it in the Wine prefix $VYN_BENCH_PREFIX (default build/bench-wineprefix).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
ticks=${1:-1000}
period=${2:-10}
case "$ticks" in -h|--help) sed -n '2,10p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;; esac
for value in "$ticks" "$period"; do
  case "$value" in ''|*[!0-9]*|0) echo "run.sh: TICKS and PERIOD_MS must be positive numbers, not '$value' (see -h)" >&2; exit 2 ;; esac
done
source "$root/bench/wine-bench.sh"
bench_tree
bench_build timer_bench
bench_wine_start
wine=/usr/lib/wine/wine64
echo "Timer benchmark, Wine $("$wine" --version)"
"$wine" "$build/bench/timer/timer_bench.exe" "$ticks" "$period"
