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
build=${VYN_BUILD_DIR:-$root/build/win64}
work=$build/bench-region
prefix=${VYN_BENCH_PREFIX:-$root/build/bench-wineprefix}
# Wine wants an absolute prefix; relative folders are taken from where the script was started.
build=$(realpath -m "$build"); work=$(realpath -m "$work"); prefix=$(realpath -m "$prefix")

if [ ! -f "$build/CMakeCache.txt" ]; then cmake --preset win64 -B "$build" >/dev/null; fi
if ! grep -q '^VYN_BENCH:BOOL=ON' "$build/CMakeCache.txt"; then cmake -B "$build" -DVYN_BENCH=ON >/dev/null; fi
cmake --build "$build" -j2 --target region_bench >/dev/null
mkdir -p "$work"
cp "$build/bench/region/region_bench.exe" "$work/region_bench.exe"

source "$root/scripts/wine-env.sh"
trap wine_env_stop EXIT
set +e
wine_env_start "$prefix"
set -e
echo "region from a shape bitmap, Wine $(/usr/lib/wine/wine64 --version)"
"$root/scripts/wine-run" "$work/region_bench.exe" "$@"
