#!/usr/bin/env bash
# Start-up benchmark under Wine: the time from process creation until the main form of a
# packaged application with three forms is shown and its message loop runs, as a ratio to a bare
# Win32 program that shows one window and to the floor (the same bare program, loading first the
# system libraries that the runtime imports), all measured alternately in the same run under the
# same Wine; the peak working sets; and the runtime's own start-up steps (VYN_STARTUP_TRACE).
#
#   bench/startup/run.sh [RUNS]          (default 15 runs of each)
#
# Uses the x86_64 tree in $VYN_BUILD_DIR (default build/win64) for the runtime and vynpack and its
# own Wine prefix (build/bench-wineprefix), with unmanaged windows and Direct3D off, as the demo.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
runs=${1:-15}
case "$runs" in -h|--help) sed -n '2,10p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;; esac
source "$root/bench/wine-bench.sh"
bench_tree
work=$build/bench-startup
winpath() { local p; p=$(readlink -f "$1"); printf 'Z:%s' "${p//\//\\}"; }

if [ ! -f "$build/CMakeCache.txt" ]; then cmake --preset win64 -B "$build" >/dev/null; fi
cmake --build "$build" -j2 --target vynrt vynpack >/dev/null
mkdir -p "$work"
cxx=x86_64-w64-mingw32-g++-posix
$cxx -O2 -municode -mwindows -static -o "$work/bare_window.exe" "$root/bench/startup/bare_window.cpp"
# The floor loads what the runtime imports, read from the runtime's own import table.
libraries=$(x86_64-w64-mingw32-objdump -p "$build/src/app/vynrt.exe" | sed -n 's/^\s*DLL Name: //p' |
  grep -viE '^(kernel32|msvcrt)\.dll$' | sed 's/.*/L"&"/' | paste -sd, -)
$cxx -O2 -municode -mwindows -static "-DVYN_LIBRARIES=$libraries" -o "$work/floor_window.exe" \
  "$root/bench/startup/bare_window.cpp"
$cxx -O2 -municode -static -o "$work/startup_bench.exe" "$root/bench/startup/startup_bench.cpp" -lpsapi

# Three forms: the main form from memory (SWF 9), a second through the bridge copy (SWF 6), a
# third from memory.
python3 - "$work" <<'PY'
import struct, sys, os
def movie(version):
    body = bytes([0x00]) + struct.pack("<HH", 24 << 8, 1) + struct.pack("<H", 0)
    return b"FWS" + bytes([version]) + struct.pack("<I", 8 + len(body)) + body
for v in (6, 9):
    open(os.path.join(sys.argv[1], "v%d.swf" % v), "wb").write(movie(v))
open(os.path.join(sys.argv[1], "three-forms.json"), "w").write("""{
  "applicationTitle": "Start-up benchmark",
  "forms": [
    {"name": "main", "title": "Benchmark main form", "x": 100, "y": 100, "width": 320, "height": 240,
     "minimizeBox": true, "maximizeBox": true, "systemMenu": true, "popupStyle": false,
     "visibleAtStart": true, "movie": "v9.swf"},
    {"name": "second", "title": "Second", "x": 440, "y": 100, "width": 200, "height": 150,
     "borderStyle": 2, "popupStyle": false, "visibleAtStart": true, "movie": "v6.swf"},
    {"name": "third", "title": "Third", "x": 440, "y": 280, "width": 200, "height": 150,
     "popupStyle": false, "visibleAtStart": true, "movie": "v9.swf"}]}
""")
PY

bench_wine_start
wine=/usr/lib/wine/wine64
"$wine" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1
"$wine" reg add 'HKCU\Software\Wine\Direct3D' /v renderer /d no3d /f >/dev/null 2>&1
"$wine" "$build/tools/vynpack/vynpack.exe" build "$(winpath "$work/three-forms.json")" \
  --runtime "$(winpath "$build/src/app/vynrt.exe")" -o "$(winpath "$work")\\three_forms.exe" >/dev/null

echo "start-up to a shown window with a running message loop, $runs runs each, Wine $("$wine" --version)"
echo "floor libraries: $libraries"
"$wine" "$work/startup_bench.exe" "$runs" "$(winpath "$work")" \
  "BareWindow|Bare window|$(winpath "$work/bare_window.exe")" \
  "BareWindow|Bare window|$(winpath "$work/floor_window.exe")" \
  "VYNTARN3WINDOW|Benchmark main form|$(winpath "$work/three_forms.exe")"
