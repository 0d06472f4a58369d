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
build=$(realpath -m "${VYN_BUILD_DIR:-$root/build/win64}")
prefix=$(realpath -m "${VYN_BENCH_PREFIX:-$root/build/bench-wineprefix}")

if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake --preset win64 -B "$build" -DVYN_BENCH=ON >/dev/null
elif ! grep -q '^VYN_BENCH:BOOL=ON' "$build/CMakeCache.txt"; then
  cmake -B "$build" -DVYN_BENCH=ON >/dev/null
fi
if ! cmake --build "$build" --target help 2>/dev/null | grep -q '^events_bench:'; then
  echo "run.sh: $build has no events_bench target: the Windows tree does not add bench/ (VYN_BENCH=ON)" >&2
  exit 1
fi
log=$(mktemp)
trap 'rm -f "$log"' EXIT
if ! cmake --build "$build" -j2 --target events_bench >"$log" 2>&1; then
  tail -30 "$log" >&2
  exit 1
fi

source "$root/scripts/wine-env.sh"
trap 'rm -f "$log"; wine_env_stop' EXIT
set +e
wine_env_start "$prefix"
set -e
wine=/usr/lib/wine/wine64
echo "Events benchmark, Wine $("$wine" --version)"
"$wine" "$build/bench/events/events_bench.exe" "$events"
