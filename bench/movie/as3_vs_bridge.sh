#!/usr/bin/env bash
# Measures the ActionScript 3 library against the bridge movie in the independent player: the
# handshake and a loop of 1,000 calls of each, in the same run, with the ratio AS3 / bridge.
# A measurement, not a test.
#
#   bench/movie/as3_vs_bridge.sh [BUILD_DIR] [LOADS]     (defaults: build/native, 15)
set -euo pipefail
case "${1:-}" in -h|--help) sed -n '2,6p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;; esac
repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build=${1:-$repo/build/native}
loads=${2:-15}
case "$loads" in ''|*[!0-9]*|0) echo "as3_vs_bridge.sh: LOADS must be a positive number (see -h)" >&2; exit 2 ;; esac
"$repo/tests/movie/setup.sh"
cmake --build "$build" --target vyn_bridge_movie vyndescriptor vyn_as3_library >/dev/null
node "$repo/bench/movie/as3_vs_bridge.mjs" --build "$build" --loads "$loads"
