#!/usr/bin/env bash
# Measures the bridge movie: the size of bridge.swf, and the time from the bridge's first frame
# to the user movie's first frame in Ruffle (headless Chromium), over several loads. A
# measurement, not a test: it prints numbers and fails only when the movies cannot be played.
#
#   bench/movie/bridge_startup.sh [BUILD_DIR] [LOADS]     (defaults: build/native, 15)
set -euo pipefail
case "${1:-}" in -h|--help) sed -n '2,6p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;; esac
repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build=${1:-$repo/build/native}
loads=${2:-15}
case "$loads" in ''|*[!0-9]*|0) echo "bridge_startup.sh: LOADS must be a positive number (see -h)" >&2; exit 2 ;; esac
bridge=$build/src/bridge-movie/bridge.swf
if [ ! -f "$bridge" ]; then
  echo "bridge_startup.sh: no $bridge: build the target vyn_bridge_movie first" >&2
  exit 1
fi
"$repo/tests/movie/setup.sh"
node "$repo/tests/movie/run.mjs" --bridge "$bridge" --descriptor-tool "$build/tools/vyndescriptor/vyndescriptor" --repeat "$loads" | grep -E "^bridge"
