#!/usr/bin/env bash
# Region benchmark under Wine: regionFromBitmap on a 1920x1080 shape with 320 runs a row (partial
# regions of 2000 rectangles combined into one), as a ratio to one ExtCreateRegion call on the
# same rectangles prepared beforehand, both measured in the same run.
#
#   bench/region/run.sh [ROUNDS [diagonal [HEIGHT]]]     (default 5 rounds; medians are shown)
#
# "diagonal" shifts the stripes every row so no rows merge (1920xHEIGHT, default 100 rows).
#
# Uses the x86_64 tree in $VYN_BUILD_DIR (default build/win64) for the forms library and the Wine
# prefix $VYN_BENCH_PREFIX (default build/bench-wineprefix).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
rounds=${1:-5}
set -- "$rounds" "${@:2}"
case "$rounds" in -h|--help) sed -n '2,11p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;; esac
case "$rounds" in ''|*[!0-9]*|0) echo "run.sh: ROUNDS must be a positive number (see -h)" >&2; exit 2 ;; esac
source "$root/bench/wine-bench.sh"
bench_tree
work=$build/bench-region
bench_build region_bench
mkdir -p "$work"
cp "$build/bench/region/region_bench.exe" "$work/region_bench.exe"
bench_wine_start
echo "region from a shape bitmap, Wine $(/usr/lib/wine/wine64 --version)"
"$root/scripts/wine-run" "$work/region_bench.exe" "$@"
