#!/usr/bin/env bash
# Splash benchmark under Wine: the processor time the process uses while a splash shows and
# start-up waits for it, against the same wall time idle in a bare message loop measured in the
# same run (goal: at most 1.2 x that baseline + 20 ms), and how late the splash closes after its
# configured time (goal: median within one 20 ms tick). One splash waited for by polling with
# Sleep(0) is shown for reference. Processor time is the process's own (user and kernel); the
# time wineserver spends on its behalf is not counted. A bare 20 ms timer ticking into the idle
# loop is measured too: what the splash's ticks alone cost.
#
#   bench/splash/run.sh [ROUNDS [SPLASH_MS]]     (default 8 rounds of a 2000 ms splash)
#
# Builds splash_bench in the x86_64 tree $VYN_BUILD_DIR (default build/win64, configured with
# VYN_BENCH=ON) and runs it in the Wine prefix $VYN_BENCH_PREFIX (default build/bench-wineprefix).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
rounds=${1:-8}
duration=${2:-2000}
case "$rounds" in -h|--help) sed -n '2,13p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;; esac
for value in "$rounds" "$duration"; do
  case "$value" in ''|*[!0-9]*|0) echo "run.sh: ROUNDS and SPLASH_MS must be positive numbers, not '$value' (see -h)" >&2; exit 2 ;; esac
done
source "$root/bench/wine-bench.sh"
bench_tree
bench_build splash_bench
bench_wine_start
wine=/usr/lib/wine/wine64
echo "Splash benchmark, Wine $("$wine" --version)"
"$wine" "$build/bench/splash/splash_bench.exe" "$rounds" "$duration"
