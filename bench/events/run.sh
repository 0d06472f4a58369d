#!/usr/bin/env bash
# Events benchmark under Wine: form-resize events (handler call and record call through
# deliverToMovie) delivered per second to one form of an application started in process, for a
# movie that sets the call variable and for one that declared itself flash9Ready (handler calls
# as event-callback invokes).
#
#   bench/events/run.sh [EVENTS]          (default 20000 per transport)
#
# Builds events_bench in the x86_64 tree $VYN_BUILD_DIR (default build/win64, configured with
# VYN_BENCH=ON) and runs it in the Wine prefix $VYN_BENCH_PREFIX (default build/bench-wineprefix).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
events=${1:-20000}
case "$events" in -h|--help) sed -n '2,10p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;; esac
case "$events" in ''|*[!0-9]*|0) echo "run.sh: EVENTS must be a positive number, not '$events'" >&2; exit 2 ;; esac
source "$root/bench/wine-bench.sh"
bench_tree
bench_build events_bench
bench_wine_start
wine=/usr/lib/wine/wine64
echo "Events benchmark, Wine $("$wine" --version)"
"$wine" "$build/bench/events/events_bench.exe" "$events"
