#!/usr/bin/env bash
# The main job: packs the sample project with vynpack and shows what the package holds.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
scripts/setup.sh
cmake --preset native >/dev/null
cmake --build --preset native --target vynpack >/dev/null
out=build/demo
mkdir -p "$out"
build/native/tools/vynpack/vynpack build examples/sample/project.json --companion -o "$out/sample.payload"
echo "packed examples/sample/project.json into $out/sample.payload ($(stat -c %s "$out/sample.payload") bytes)"
build/native/tools/vynpack/vynpack inspect "$out/sample.payload"
