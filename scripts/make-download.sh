#!/usr/bin/env bash
# Makes what a Windows user downloads: builds the i686 and x86_64 trees, installs both into one
# folder (cmake --install) and zips it as vyn-<version>/ inside vyn-<version>-windows.zip.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
out=$root/build/download
build=1
trees=()

usage() {
  cat <<EOF
usage: scripts/make-download.sh [-o ZIP] [--no-build] [--tree BUILD_DIR]...

Builds the Windows trees (build/win32 and build/win64, with their presets), installs them into
one folder and zips it. Prints the zip's path.

  -o ZIP            where to write the zip (default build/download/vyn-<version>-windows.zip)
  --no-build        install the trees as they are built already
  --tree BUILD_DIR  a Windows build tree to install; repeatable (default: build/win32 and
                    build/win64). The download needs the x86_64 tree for vynpack.exe.
  -h, --help        this text
EOF
}

zip=
while (($#)); do
  case "$1" in
    -o) zip=${2:?-o needs a file}; shift 2 ;;
    --no-build) build=; shift ;;
    --tree) trees+=("$(cd "${2:?--tree needs a folder}" && pwd)"); shift 2 ;;
    -h|--help) usage; exit 0 ;;
    *) echo "make-download: unknown argument $1" >&2; usage >&2; exit 2 ;;
  esac
done

version=$(sed -nE 's/^project\(vyn VERSION ([0-9.]+).*/\1/p' "$root/CMakeLists.txt")
name=vyn-$version
zip=${zip:-$out/$name-windows.zip}

if ((${#trees[@]} == 0)); then
  trees=("$root/build/win32" "$root/build/win64")
  if [ -n "$build" ]; then
    for preset in win32 win64; do
      [ -f "$root/build/$preset/CMakeCache.txt" ] || cmake --preset "$preset" -S "$root" >/dev/null
      cmake --build "$root/build/$preset" -j2 --target vynrt vynpack >&2
    done
  fi
fi

stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
for tree in "${trees[@]}"; do
  [ -f "$tree/CMakeCache.txt" ] || { echo "make-download: $tree is no build tree" >&2; exit 1; }
  cmake --install "$tree" --prefix "$stage/$name" >/dev/null
done
[ -f "$stage/$name/vynpack.exe" ] || { echo "make-download: no vynpack.exe (the x86_64 tree is needed)" >&2; exit 1; }

mkdir -p "$(dirname "$zip")"
zip_path=$(cd "$(dirname "$zip")" && pwd)/$(basename "$zip")
rm -f "$zip_path"
(cd "$stage" && zip -qr -X "$zip_path" "$name")
echo "$zip_path"
