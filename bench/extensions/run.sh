#!/usr/bin/env bash
# Extension benchmark under Wine: (1) a command ("greet" with one argument, through the command
# executor as a movie's call goes) into vyn.Extensions.SampleC, the C-level sample loaded from
# sample_c.vyd, against the same command into a module built into the program, in one run (goal:
# at most 1.1x); (2) the pulses per second the command thread gives a module once start-up has
# finished, against a bare loop that waits 40 ms at a time, in the same run (goal: about 25/s).
#
#   bench/extensions/run.sh [COMMANDS [SECONDS]]      (default 200000 commands, 3 seconds of pulses)
#
# Builds extension_bench in the x86_64 tree $VYN_BUILD_DIR (default build/win64, configured with
# VYN_BENCH=ON) and runs it in the Wine prefix $VYN_BENCH_PREFIX (default build/bench-wineprefix).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
commands=${1:-200000}
seconds=${2:-3}
case "$commands" in -h|--help) sed -n '2,11p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;; esac
for value in "$commands" "$seconds"; do
  case "$value" in ''|*[!0-9]*|0) echo "run.sh: COMMANDS and SECONDS must be positive numbers, not '$value' (see -h)" >&2; exit 2 ;; esac
done
source "$root/bench/wine-bench.sh"
bench_tree
bench_build extension_bench
bench_wine_start
wine=/usr/lib/wine/wine64
echo "Extension benchmark, Wine $("$wine" --version)"
"$wine" "$build/bench/extensions/extension_bench.exe" "$commands" "$seconds"
