#!/usr/bin/env bash
# Packs the sample project (examples/sample/project.json) with vynpack, runs the packaged
# application under Wine inside a private X server, takes a screenshot of its splash window and one
# once its main form shows, closes it the way a user would, and does the same with the i686
# runtime (the shipping one, packed by the same x86_64 vynpack). It leaves in build/demo/:
#   sample.exe          the packaged application; sample-i686.exe the same with the i686 runtime
#   splash.png          the screen while the splash showed, before the main form (when the project
#                       has a splash); splash-i686.png for the i686 package
#   screenshot.png      the screen while the application ran; screenshot-i686.png for the i686 one
#   player-trace.txt    every operation the stand-in player received, one line each;
#                       player-trace-i686.txt for the i686 package
#   as3-sample.exe      the ActionScript 3 sample (examples/as3) packed beside it
#   sample.msi          the sample's installer package (vynpack build --msi, by the Linux vynpack
#                       of the native tree, since wixl runs on Linux)
#   project/            the sample project as packed: with the sample extensions (sample.vyd, and
#                       sample_c.vyd built as plain C) and a main movie whose script calls them
#                       (examples/extension/demo.script); project-i686/ with the i686 extensions
# Exits with the first non-zero exit code of the two applications (0 when all went well).
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${VYN_BUILD_DIR:-$root/build/win64}
build32=${VYN_BUILD_DIR_I686:-$root/build/win32}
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
the project has a splash), build/demo/screenshot.png and build/demo/player-trace.txt. Then the
same with the i686 runtime (built in \$VYN_BUILD_DIR_I686, default build/win32, packed by the
x86_64 vynpack, run through the i386 emulator that scripts/setup.sh registers):
build/demo/sample-i686.exe, splash-i686.png, screenshot-i686.png and player-trace-i686.txt. The
ActionScript 3 sample (examples/as3, its movie built by Haxe) is packed beside them as
build/demo/as3-sample.exe, and the project's installer package (built by the Linux vynpack of
build/native) as build/demo/sample.msi.
The default project is packed with the sample extensions of each machine (examples/extension:
sample.vyd, and sample_c.vyd built as plain C), and its main movie calls them; what the movie
logged is printed at the end of each run.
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
cmake --build "$build" -j2 --target vynrt vynpack vyn_as3_sample vyn_sample_extension vyn_sample_extension_c >/dev/null
say "building the i686 runtime in $build32"
if [ ! -f "$build32/CMakeCache.txt" ]; then
  cmake --preset win32 -B "$build32" >/dev/null
fi
cmake --build "$build32" -j2 --target vynrt vyn_sample_extension vyn_sample_extension_c >/dev/null
runtime=$build/src/app/vynrt.exe
runtime32=$build32/src/app/vynrt.exe
vynpack=$build/tools/vynpack/vynpack.exe

mkdir -p "$out"
rm -f "$out"/sample.exe "$out"/sample-i686.exe "$out"/as3-sample.exe "$out"/sample.msi "$out"/splash*.png \
  "$out"/screenshot*.png "$out"/player-trace*.txt

project32=$project
if [ -z "${1:-}" ]; then
  # The sample project with the sample extensions of one machine packed, and a main movie that
  # calls them.
  stage() {  # folder, build tree
    local staged=$1
    say "staging the sample project with the sample extensions in $staged"
    rm -rf "$staged"
    mkdir -p "$staged"
    cp -r "$root/examples/sample/assets" "$staged/"
    cp "$2/examples/extension/sample.vyd" "$2/examples/extension/sample_c.vyd" "$staged/"
    python3 "$root/tools/mkswf/mkswf.py" -o "$staged/assets/main.swf" --input "$root/examples/sample/assets/main.swf" \
      --script "$root/examples/extension/demo.script"
    python3 - "$root/examples/sample/project.json" "$staged/project.json" <<'EOF'
import json, sys
project = json.load(open(sys.argv[1]))
project["pluginImages"] = ["sample.vyd", "sample_c.vyd"]
json.dump(project, open(sys.argv[2], "w"), indent=2)
EOF
  }
  stage "$out/project" "$build"
  stage "$out/project-i686" "$build32"
  project=$out/project/project.json
  project32=$out/project-i686/project.json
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

say "packing $project32 with the i686 runtime"
timeout 120 "$wine" "$vynpack" build "$(winpath "$project32")" --runtime "$(winpath "$runtime32")" \
  -o "$(winpath "$out")\\sample-i686.exe"
say "the i686 package's machine: $("$wine" "$vynpack" inspect "$(winpath "$out")\\sample-i686.exe" | tr -d '\r' |
  grep -m 1 -F '"machine"' | sed 's/^ *//')"

as3_project=$build/examples/as3/project.json
say "packing the ActionScript 3 sample ($as3_project, its movie built by Haxe)"
timeout 120 "$wine" "$vynpack" build "$(winpath "$as3_project")" --runtime "$(winpath "$runtime")" \
  -o "$(winpath "$out")\\as3-sample.exe"
"$wine" "$vynpack" inspect "$(winpath "$out")\\as3-sample.exe" | tr -d '\r'

# Runs a package of build/demo until its main form shows, photographs it (and its splash), closes
# it as a user would and sets code to its exit code. Arguments: the package's file name, the
# suffix of its pictures and trace ("" or "-i686"), and the project it was packed from.
run_package() {
  local exe=$1 suffix=$2 packed=$3
  local splash_png=$out/splash$suffix.png screenshot_png=$out/screenshot$suffix.png
  local trace_file=player-trace$suffix.txt
  code=
  say "running build/demo/$exe"
  (cd "$out" && VYN_PLAYER_TRACE="$(winpath "$out")\\$trace_file" exec "$wine" "./$exe") &
  app_pid=$!

  # The splash window, found by its size (it has no caption), photographed while it is on the
  # screen; the main form comes only after it has gone.
  local splash_size
  splash_size=$(python3 - "$packed" <<'EOF'
import json, sys
project = json.load(open(sys.argv[1]))
if project.get("splashEnabled") and project.get("splashImage"):
    print("%dx%d" % (project.get("splashWidth", 0), project.get("splashHeight", 0)))
EOF
)
  if [ -n "$splash_size" ]; then
    local splash_shot= id
    for _ in $(seq 600); do
      id=$(xwininfo -root -tree 2>/dev/null | awk -v size=" $splash_size+" 'index($0, size) { print $1; exit }')
      if [ -n "$id" ] && xwininfo -id "$id" 2>/dev/null | grep -q 'IsViewable'; then
        sleep 0.2  # let it paint
        import -window root "$splash_png"
        splash_shot=1
        break
      fi
      kill -0 "$app_pid" 2>/dev/null || break
      sleep 0.05
    done
    if [ -n "$splash_shot" ]; then say "splash screenshot taken"; else say "the splash window ($splash_size) was not seen"; fi
  fi

  local shown=
  for _ in $(seq 600); do
    if xwininfo -root -tree 2>/dev/null | grep -qF "\"$title\""; then shown=1; break; fi
    kill -0 "$app_pid" 2>/dev/null || break
    sleep 0.1
  done
  if [ -z "$shown" ]; then
    say "the main form \"$title\" did not appear"
    return 1
  fi
  # The movies' scripts run to their end first (the extension's menu bar comes from one), then the
  # forms paint; the emulated i686 runtime takes several times longer for both.
  local started ended
  for _ in $(seq 600); do
    started=$(grep -c $'\tScriptStart' "$out/$trace_file" 2>/dev/null) || true
    ended=$(grep -cE $'\t(ScriptEnd|ScriptFail)' "$out/$trace_file" 2>/dev/null) || true
    [ "${ended:-0}" -ge "${started:-0}" ] && break
    kill -0 "$app_pid" 2>/dev/null || break
    sleep 0.1
  done
  sleep 2  # let the forms paint
  import -window root "$screenshot_png"
  say "screenshot taken; closing the application"

  # taskkill without /f posts WM_CLOSE to the application's windows: the main form closes and the
  # application shuts down normally, removing its workspace.
  "$wine" taskkill /im "$exe" >/dev/null 2>&1 || true
  for _ in $(seq 300); do
    if ! kill -0 "$app_pid" 2>/dev/null; then
      wait "$app_pid" && code=0 || code=$?
      break
    fi
    sleep 0.1
  done
  if [ -z "$code" ]; then
    say "the application did not end; stopping it"
    return 1
  fi
  app_pid=

  say "exit code $code"
  if grep -q 'ScriptLog' "$out/$trace_file" 2>/dev/null; then
    say "what the main movie logged:"
    grep -F 'ScriptLog' "$out/$trace_file" | sed 's/^.*ScriptLog\t/  /' || true
  fi
  if grep -q 'ScriptFail' "$out/$trace_file" 2>/dev/null; then
    say "a movie script failed:"
    grep -F 'ScriptFail' "$out/$trace_file" || true
    [ "$code" -ne 0 ] || code=1
  fi
  if [ -f "$splash_png" ]; then say "splash:       build/demo/${splash_png##*/}"; fi
  say "screenshot:   build/demo/${screenshot_png##*/}"
  say "player trace: build/demo/$trace_file ($(wc -l <"$out/$trace_file" 2>/dev/null || echo 0) lines)"
}

run_package sample.exe "" "$project"
code64=$code
run_package sample-i686.exe -i686 "$project32"
code32=$code
if [ "$code64" -ne 0 ]; then exit "$code64"; fi
exit "$code32"
