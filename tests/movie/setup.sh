#!/usr/bin/env bash
# Installs the movie tier's npm packages (the Ruffle player and playwright-core) exactly as the
# lock file says. Idempotent and quiet: npm runs only when node_modules is missing or was
# installed from another lock file. No browser is downloaded: the tier uses Debian's Chromium.
set -euo pipefail
case "${1:-}" in -h|--help) sed -n '2,4p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;; esac
cd "$(dirname "${BASH_SOURCE[0]}")"

stamp=node_modules/.vyn-lock-sha256
want=$(sha256sum package-lock.json | cut -d' ' -f1)
if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$want" ] && [ -f node_modules/@ruffle-rs/ruffle/ruffle.js ]; then
  exit 0
fi
if ! command -v npm >/dev/null 2>&1; then
  echo "tests/movie/setup.sh: npm is missing (scripts/setup.sh installs it)" >&2
  exit 1
fi
export PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1
if ! log=$(npm ci --no-audit --no-fund --loglevel=error 2>&1); then
  echo "tests/movie/setup.sh: npm ci failed:" >&2
  echo "$log" >&2
  exit 1
fi
echo "$want" > "$stamp"
