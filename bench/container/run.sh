#!/usr/bin/env bash
# Player container benchmark under Wine, in process with the stand-in control the runtime carries:
# flash calls through the container as a ratio to an empty SendMessage round trip between two
# threads, and frames drawn into a 1920x1080 transparent player as a ratio to one
# UpdateLayeredWindow of a prepared bitmap of that size; both baselines measured in the same run.
#
#   bench/container/run.sh [CALLS [FRAMES]]          (default 20000 calls, 60 frames)
#
# Uses the x86_64 tree in $VYN_BUILD_DIR (default build/win64) and the Wine prefix
# $VYN_BENCH_PREFIX (default build/bench-wineprefix).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
case "${1:-}" in -h|--help) sed -n '2,10p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;; esac
for n in "$@"; do
  case "$n" in ''|*[!0-9]*|0) echo "run.sh: CALLS and FRAMES must be positive numbers (see -h)" >&2; exit 2 ;; esac
done
source "$root/bench/wine-bench.sh"
bench_tree
work=$build/bench-container
bench_build container_bench
mkdir -p "$work"
cp "$build/bench/container/container_bench.exe" "$work/container_bench.exe"
bench_wine_start
echo "player container, Wine $(/usr/lib/wine/wine64 --version)"
"$root/scripts/wine-run" "$work/container_bench.exe" "$@"
