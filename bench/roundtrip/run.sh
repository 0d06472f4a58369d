#!/usr/bin/env bash
# Round-trip benchmark under Wine: one command from the movie (stand-in player) through the
# flash-call notification, parse, execute (a cheap module method), encode and back, as calls per
# second and as a ratio to an empty SendMessage round trip between two threads in the same run.
#
#   bench/roundtrip/run.sh [CALLS]          (default 2000)
#
# Uses the x86_64 tree in $VYN_BUILD_DIR (default build/win64) for the runtime and vynpack and the
# Wine prefix $VYN_BENCH_PREFIX (default build/bench-wineprefix).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
calls=${1:-2000}
case "$calls" in -h|--help) sed -n '2,9p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;; esac
source "$root/bench/wine-bench.sh"
bench_tree
work=$build/bench-roundtrip
winpath() { local p; p=$(readlink -f "$1"); printf 'Z:%s' "${p//\//\\}"; }

if [ ! -f "$build/CMakeCache.txt" ]; then cmake --preset win64 -B "$build" >/dev/null; fi
cmake --build "$build" -j2 --target vynrt vynpack >/dev/null
mkdir -p "$work"
x86_64-w64-mingw32-g++-posix -O2 -municode -static -o "$work/roundtrip_bench.exe" "$root/bench/roundtrip/roundtrip_bench.cpp"

# A screensaver project (its Screensaver module has a cheap method) whose movie makes the calls.
for ((i = 0; i < calls; i++)); do
  printf '%s\n' 'call vyn.Application.Screensaver.mouseMoveExits 0 "<{tarn}>\"false\""'
done > "$work/calls.script"
echo 'expect-reply ""' >> "$work/calls.script"
python3 "$root/tools/mkswf/mkswf.py" --version 9 --script "$work/calls.script" -o "$work/calls.swf"
cat > "$work/roundtrip.json" <<'JSON'
{
  "applicationTitle": "Round-trip benchmark", "applicationMode": 1,
  "forms": [{"name": "main", "title": "Round trip", "width": 200, "height": 120,
             "visibleAtStart": true, "movie": "calls.swf"}]}
JSON

bench_wine_start
wine=/usr/lib/wine/wine64
"$wine" "$build/tools/vynpack/vynpack.exe" build "$(winpath "$work/roundtrip.json")" \
  --runtime "$(winpath "$build/src/app/vynrt.exe")" -o "$(winpath "$work")\\roundtrip.exe" >/dev/null
echo "$calls command round trips, Wine $("$wine" --version)"
"$wine" "$work/roundtrip_bench.exe" "$(winpath "$work")\\roundtrip.exe" "$(winpath "$work")\\trace.txt" "$calls"
