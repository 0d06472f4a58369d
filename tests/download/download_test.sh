#!/usr/bin/env bash
# The download as a Windows user meets it, under Wine (started by scripts/wine-env.sh):
#   download_test.sh download SOURCE_DIR BUILD_DIR
#     zips the download from this x86_64 tree (and the i686 tree build/win32 when it is built),
#     unpacks it, and with the unpacked vynpack.exe packs the sample (its runtime found beside
#     it), starts the package and closes it as a user would; then runs the sample with
#     vynpack.exe run --trace and checks the traces and that nothing is left behind.
#   download_test.sh host-run SOURCE_DIR BUILD_DIR
#     the same run through the Linux vynpack of the native tree, which starts the package through
#     Wine (WINE names the loader), and a start that fails (-1), which arrives as 255. Exits 77
#     (skipped) when the native tree has no vynpack.
set -uo pipefail

mode=${1:?mode}
source_dir=${2:?source folder}
build_dir=${3:?build folder}
wine=/usr/lib/wine/wine64
export WINEDEBUG=-all

tmp=$(mktemp -d)
app_pid=
cleanup() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null
  rm -rf "$tmp"
}
trap cleanup EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }
winpath() { local p; p=$(readlink -f "$1"); printf 'Z:%s' "${p//\//\\}"; }

[ -n "${DISPLAY:-}" ] || fail "no X display: start Wine with scripts/wine-env.sh first"
[ -n "${WINEPREFIX:-}" ] || fail "no WINEPREFIX: start Wine with scripts/wine-env.sh first"

# How many movies the player trace shows loaded.
movies() { local n; n=$(grep -c MovieHeader "$1" 2>/dev/null); echo "${n:-0}"; }

# Waits until the player trace shows both forms' movies, then closes the program named IMAGE the
# way a user would (taskkill without /f posts WM_CLOSE) and gives the exit code of PID.
close_when_shown() {  # pid image player-trace
  local pid=$1 image=$2 trace=$3 code=
  for _ in $(seq 600); do
    [ "$(movies "$trace")" -ge 2 ] && break
    kill -0 "$pid" 2>/dev/null || fail "$image ended before its forms showed"
    sleep 0.1
  done
  [ "$(movies "$trace")" -ge 2 ] || fail "$image: the forms' movies did not load"
  sleep 0.5
  "$wine" taskkill /im "$image" >/dev/null 2>&1
  for _ in $(seq 300); do
    if ! kill -0 "$pid" 2>/dev/null; then
      wait "$pid"
      return $?
    fi
    sleep 0.1
  done
  fail "$image did not end when it was closed"
}

expect_trace() {  # file
  [ -s "$1" ] || fail "no bridge trace in $1"
  grep -q '"what":"delivered"' "$1" || fail "the bridge trace shows no call into a movie: $(head -c 400 "$1")"
  grep -q 'SAMPLE-0000-1111' "$1" && fail "the bridge trace shows the secure variable"
  [ -s "${1%.txt}.player.txt" ] || fail "no player trace beside the bridge trace"
  return 0
}

case "$mode" in
download)
  trees=(--tree "$build_dir")
  if [ -f "$source_dir/build/win32/CMakeCache.txt" ] && [ -f "$source_dir/build/win32/src/app/vynrt.exe" ]; then
    trees+=(--tree "$source_dir/build/win32")
  fi
  zip=$("$source_dir/scripts/make-download.sh" --no-build "${trees[@]}" -o "$tmp/vyn.zip") || fail "make-download failed"
  mkdir "$tmp/unpacked"
  (cd "$tmp/unpacked" && unzip -q "$zip") || fail "cannot unpack $zip"
  top=$(echo "$tmp"/unpacked/vyn-*)
  for file in vynpack.exe runtime/x86_64/vynrt.exe GETTING-STARTED.txt docs/api/README.md docs/api/vyn-api.json \
              docs/form-events.md sdk/include/sdk/runtime_module.h sdk/include/sdk/form_interface.h \
              examples/sample/project.json examples/sample/assets/main.swf; do
    [ -f "$top/$file" ] || fail "the download lacks $file"
  done

  # As a Windows user would: in the sample's folder, with the vynpack.exe of the download.
  cd "$top/examples/sample" || fail "no sample folder"
  cp project.json download-sample.json
  timeout 120 "$wine" ../../vynpack.exe build download-sample.json -o download-sample.exe >"$tmp/build.txt" 2>&1 ||
    fail "vynpack.exe build: $(cat "$tmp/build.txt")"
  [ -f download-sample.exe ] || fail "no package written"
  timeout 60 "$wine" ../../vynpack.exe inspect download-sample.exe | tr -d '\r' >"$tmp/inspect.txt"
  grep -q '"machine": "x86-64"' "$tmp/inspect.txt" || fail "not the x86_64 runtime: $(head -c 600 "$tmp/inspect.txt")"
  if [ -f "$top/runtime/i686/vynrt.exe" ]; then
    timeout 120 "$wine" ../../vynpack.exe build download-sample.json --arch i686 -o download-sample32.exe >"$tmp/b32.txt" 2>&1 ||
      fail "vynpack.exe build --arch i686: $(cat "$tmp/b32.txt")"
    timeout 60 "$wine" ../../vynpack.exe inspect download-sample32.exe | tr -d '\r' | grep -q '"machine": "x86"' ||
      fail "--arch i686 did not take the i686 runtime"
  else
    timeout 120 "$wine" ../../vynpack.exe build download-sample.json --arch i686 -o download-sample32.exe >"$tmp/b32.txt" 2>&1 &&
      fail "--arch i686 without its runtime succeeded"
    tr -d '\r' <"$tmp/b32.txt" | grep -qF 'runtime\i686\vynrt.exe' || fail "the error does not say where it looked: $(cat "$tmp/b32.txt")"
  fi

  VYN_PLAYER_TRACE=$(winpath "$tmp")\\started.txt "$wine" ./download-sample.exe &
  app_pid=$!
  close_when_shown "$app_pid" download-sample.exe "$tmp/started.txt"
  code=$?
  app_pid=
  [ "$code" = 0 ] || fail "the package ended with $code"

  # vynpack run: packs into a temporary folder, starts, hands back the exit code, cleans up.
  cp project.json download-run.json
  temp_folders() { ls -d "$WINEPREFIX"/drive_c/users/*/AppData/Local/Temp/vynrun-* 2>/dev/null | sort; }
  before=$(temp_folders)
  "$wine" ../../vynpack.exe run download-run.json --trace "$(winpath "$tmp")\\run-trace.txt" -- one two &
  app_pid=$!
  close_when_shown "$app_pid" download-run.exe "$tmp/run-trace.player.txt"
  code=$?
  app_pid=
  [ "$code" = 0 ] || fail "vynpack.exe run ended with $code"
  expect_trace "$tmp/run-trace.txt"
  [ "$(temp_folders)" = "$before" ] || fail "vynpack.exe run left its package behind: $(temp_folders)"
  echo "download: $(du -h "$zip" | cut -f1) zip; built, started and ran the sample"
  ;;

host-run)
  host=$source_dir/build/native/tools/vynpack/vynpack
  [ -x "$host" ] || { echo "skipped: no Linux vynpack at $host (build the native tree)"; exit 77; }
  runtime=$build_dir/src/app/vynrt.exe
  cp -r "$source_dir/examples/sample" "$tmp/sample"
  cp "$tmp/sample/project.json" "$tmp/sample/host-run.json"
  # (TMPDIR stays as it is: Wine finds its server through it.)
  WINE=$wine "$host" run "$tmp/sample/host-run.json" --runtime "$runtime" \
    --trace "$tmp/host-trace.txt" -- a 'b c' &
  app_pid=$!
  close_when_shown "$app_pid" host-run.exe "$tmp/host-trace.player.txt"
  code=$?
  app_pid=
  [ "$code" = 0 ] || fail "vynpack run through Wine ended with $code"
  expect_trace "$tmp/host-trace.txt"
  left=$(find "${TMPDIR:-/tmp}" -maxdepth 1 -name 'vynrun-*' -newer "$tmp/sample/host-run.json" 2>/dev/null)
  [ -z "$left" ] || fail "the package was left behind: $left"

  # A control that cannot work stops the start with -1: 255 where exit codes have 8 bits.
  cat >"$tmp/sample/broken.json" <<EOF
{"forms": [{"movie": "assets/main.swf"}],
 "playerControl": "$build_dir/tests/pe-resources/fixtures/fixture-x86_64-library.pe"}
EOF
  WINE=$wine timeout 120 "$host" run "$tmp/sample/broken.json" --runtime "$runtime"
  code=$?
  [ "$code" = 255 ] || fail "a failed start gave $code, not 255"
  echo "host-run: ran the sample through Wine; a failed start gave 255"
  ;;

*) fail "unknown mode $mode" ;;
esac
