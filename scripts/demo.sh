#!/usr/bin/env bash
# Packs the sample project (examples/sample/project.json) with vynpack, runs the packaged
# application under Wine inside a private X server, takes a screenshot of its splash window and one
# once its main form shows, closes it the way a user would, and leaves in build/demo/:
#   sample.exe          the packaged application
#   splash.png          the screen while the splash showed, before the main form (when the project
#                       has a splash)
#   screenshot.png      the screen while the application ran
#   player-trace.txt    every operation the stand-in player received, one line each
#   as3-sample.exe      the ActionScript 3 sample (examples/as3) packed beside it
#   sample.msi          the sample's installer package (vynpack build --msi, by the Linux vynpack
#                       of the native tree, since wixl runs on Linux)
#   project/            the sample project as packed: with the sample extension (sample.vyd) and
#                       a main movie whose script calls it (examples/extension/demo.script)
# Exits with the application's exit code (0 when all went well).
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${VYN_BUILD_DIR:-$root/build/win64}
out=$root/build/demo
prefix=${VYN_DEMO_PREFIX:-$root/build/demo-wineprefix}
project=${1:-$root/examples/sample/project.json}
title=${VYN_DEMO_TITLE:-Sample Application}

case "${1:-}" in
  -h|--help)
    cat <<EOF
usage: scripts/demo.sh [PROJECT.json]

Builds the Windows runtime and vynpack (x86_64, in \$VYN_BUILD_DIR, default build/win64), packs
the project (default examples/sample/project.json), runs it under Wine in a private X server and
leaves build/demo/sample.exe, build/demo/splash.png (the splash window, before the main form; when
the project has a splash), build/demo/screenshot.png and build/demo/player-trace.txt. The
ActionScript 3 sample (examples/as3, its movie built by Haxe) is packed beside it as
build/demo/as3-sample.exe, and the project's installer package (built by the Linux vynpack of
build/native) as build/demo/sample.msi.
The default project is packed with the sample extension (examples/extension, sample.vyd), and
its main movie calls it; what the movie logged is printed at the end.
The main form is found by its caption (\$VYN_DEMO_TITLE, default "Sample Application").
The Wine prefix is \$VYN_DEMO_PREFIX (default build/demo-wineprefix).
EOF
    exit 0 ;;
esac

winpath() { local p; p=$(readlink -f "$1"); printf 'Z:%s' "${p//\//\\}"; }
say() { printf 'demo: %s\n' "$*"; }

"$root/scripts/setup.sh"
say "building the runtime and vynpack in $build"
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake --preset win64 -B "$build" >/dev/null
fi
cmake --build "$build" -j2 --target vynrt vynpack vyn_as3_sample vyn_sample_extension >/dev/null
runtime=$build/src/app/vynrt.exe
vynpack=$build/tools/vynpack/vynpack.exe

mkdir -p "$out"
rm -f "$out/sample.exe" "$out/as3-sample.exe" "$out/sample.msi" "$out/splash.png" "$out/screenshot.png" \
  "$out/player-trace.txt"

if [ -z "${1:-}" ]; then
  # The sample project with the sample extension packed, and a main movie that calls it.
  staged=$out/project
  say "staging the sample project with the sample extension in $staged"
  rm -rf "$staged"
  mkdir -p "$staged"
  cp -r "$root/examples/sample/assets" "$staged/"
  cp "$build/examples/extension/sample.vyd" "$staged/sample.vyd"
  python3 "$root/tools/mkswf/mkswf.py" -o "$staged/assets/main.swf" --input "$root/examples/sample/assets/main.swf" \
    --script "$root/examples/extension/demo.script"
  python3 - "$root/examples/sample/project.json" "$staged/project.json" <<'EOF'
import json, sys
project = json.load(open(sys.argv[1]))
project["pluginImages"] = ["sample.vyd"]
json.dump(project, open(sys.argv[2], "w"), indent=2)
EOF
  project=$staged/project.json
fi

# shellcheck source=scripts/wine-env.sh
source "$root/scripts/wine-env.sh"
app_pid=
cleanup() {
  if [ -n "$app_pid" ] && kill -0 "$app_pid" 2>/dev/null; then kill "$app_pid" 2>/dev/null || true; fi
  wine_env_stop
}
trap cleanup EXIT
say "starting Wine ($prefix)"
set +e  # the environment helper is written for shells that go on after a failing test
wine_env_start "$prefix"
set -e
xdpyinfo >/dev/null 2>&1 || { say "no X server could be started"; exit 1; }
wine=/usr/lib/wine/wine64
# No window manager runs here: windows are left unmanaged (no waits for one), and Direct3D stays
# off so that the display-mode service does not put a GL surface over the main form.
"$wine" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1
"$wine" reg add 'HKCU\Software\Wine\Direct3D' /v renderer /d no3d /f >/dev/null 2>&1

say "packing $project"
timeout 120 "$wine" "$vynpack" build "$(winpath "$project")" --runtime "$(winpath "$runtime")" \
  -o "$(winpath "$out")\\sample.exe"

say "what the package holds (vynpack inspect):"
"$wine" "$vynpack" inspect "$(winpath "$out")\\sample.exe" | tr -d '\r'

# The installer is built on Linux: wixl, which builds it, has no Windows build here.
say "building the installer package beside it (build/demo/sample.msi)"
if [ ! -f "$root/build/native/CMakeCache.txt" ]; then cmake --preset native >/dev/null; fi
cmake --build "$root/build/native" -j2 --target vynpack >/dev/null
if "$root/build/native/tools/vynpack/vynpack" build "$project" --msi --runtime "$runtime" -o "$out/sample.msi"; then
  "$root/build/native/tools/vynpack/vynpack" inspect "$out/sample.msi"
else
  say "no installer package: the project does not say what an installer needs (see above)"
fi

as3_project=$build/examples/as3/project.json
say "packing the ActionScript 3 sample ($as3_project, its movie built by Haxe)"
timeout 120 "$wine" "$vynpack" build "$(winpath "$as3_project")" --runtime "$(winpath "$runtime")" \
  -o "$(winpath "$out")\\as3-sample.exe"
"$wine" "$vynpack" inspect "$(winpath "$out")\\as3-sample.exe" | tr -d '\r'

say "running build/demo/sample.exe"
(cd "$out" && VYN_PLAYER_TRACE="$(winpath "$out")\\player-trace.txt" exec "$wine" ./sample.exe) &
app_pid=$!

# The splash window, found by its size (it has no caption), photographed while it is on the
# screen; the main form comes only after it has gone.
splash_size=$(python3 - "$project" <<'EOF'
import json, sys
project = json.load(open(sys.argv[1]))
if project.get("splashEnabled") and project.get("splashImage"):
    print("%dx%d" % (project.get("splashWidth", 0), project.get("splashHeight", 0)))
EOF
)
if [ -n "$splash_size" ]; then
  splash_shot=
  for _ in $(seq 600); do
    id=$(xwininfo -root -tree 2>/dev/null | awk -v size=" $splash_size+" 'index($0, size) { print $1; exit }')
    if [ -n "$id" ] && xwininfo -id "$id" 2>/dev/null | grep -q 'IsViewable'; then
      sleep 0.2  # let it paint
      import -window root "$out/splash.png"
      splash_shot=1
      break
    fi
    kill -0 "$app_pid" 2>/dev/null || break
    sleep 0.05
  done
  if [ -n "$splash_shot" ]; then say "splash screenshot taken"; else say "the splash window ($splash_size) was not seen"; fi
fi

shown=
for _ in $(seq 600); do
  if xwininfo -root -tree 2>/dev/null | grep -qF "\"$title\""; then shown=1; break; fi
  kill -0 "$app_pid" 2>/dev/null || break
  sleep 0.1
done
if [ -z "$shown" ]; then
  say "the main form \"$title\" did not appear"
  exit 1
fi
sleep 1  # let the forms paint
import -window root "$out/screenshot.png"
say "screenshot taken; closing the application"

# taskkill without /f posts WM_CLOSE to the application's windows: the main form closes and the
# application shuts down normally, removing its workspace.
"$wine" taskkill /im sample.exe >/dev/null 2>&1 || true
code=
for _ in $(seq 300); do
  if ! kill -0 "$app_pid" 2>/dev/null; then
    wait "$app_pid" && code=0 || code=$?
    break
  fi
  sleep 0.1
done
if [ -z "$code" ]; then
  say "the application did not end; stopping it"
  exit 1
fi
app_pid=

say "exit code $code"
if grep -q 'ScriptLog' "$out/player-trace.txt" 2>/dev/null; then
  say "what the main movie logged:"
  grep -F 'ScriptLog' "$out/player-trace.txt" | sed 's/^.*ScriptLog\t/  /' || true
fi
if grep -q 'ScriptFail' "$out/player-trace.txt" 2>/dev/null; then
  say "a movie script failed:"
  grep -F 'ScriptFail' "$out/player-trace.txt" || true
  [ "$code" -ne 0 ] || code=1
fi
if [ -f "$out/splash.png" ]; then say "splash:       build/demo/splash.png"; fi
say "screenshot:   build/demo/screenshot.png"
say "player trace: build/demo/player-trace.txt ($(wc -l <"$out/player-trace.txt" 2>/dev/null || echo 0) lines)"
exit "$code"
