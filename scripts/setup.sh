#!/usr/bin/env bash
# Installs every Debian package that the build and all test tiers need, and makes the i686 tier's
# 32-bit Wine runner (scripts/i686/setup.sh). Idempotent and quiet: packages already present are
# not touched, and apt runs only when something is missing.
set -euo pipefail
case "${1:-}" in -h|--help) sed -n '2,4p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;; esac

packages=(
  cmake ninja-build g++ pkg-config python3 openssl xxd
  clang libclang-rt-14-dev                         # fuzz targets (libFuzzer)
  zlib1g-dev nlohmann-json3-dev googletest libgtest-dev libbenchmark-dev
  g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix binutils-mingw-w64 libz-mingw-w64-dev
  wine wine64 xvfb xauth x11-utils imagemagick     # the Windows tier and its screenshots
  osslsigncode                                     # signs packages in the Windows tier's tests
  wixl msitools                                    # vynpack build --msi: builds installers, reads them back
  zip unzip                                        # the download: zipped, then unpacked by its test
  chromium                                         # the movie tier's independent player host
  haxe                                             # builds the ActionScript 3 library and its movies
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
# Node.js with npm may come from another source than Debian; only install it when absent.
command -v node >/dev/null 2>&1 || missing+=(nodejs)
command -v npm >/dev/null 2>&1 || missing+=(npm)

if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq >/dev/null
  apt-get install -y -qq "${missing[@]}" >/dev/null
fi

here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
# The i686 tier's runner: 32-bit Wine through the i386 emulator.
"$here/scripts/i686/setup.sh"

# Tiers that take packages from the npm registry install them through their own script.
for extra in "$here"/tests/*/setup.sh; do
  [ -x "$extra" ] && "$extra"
done
exit 0
