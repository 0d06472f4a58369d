#!/usr/bin/env bash
# Checks the Windows programs of a build tree without running them: each is a PE image for the
# expected machine and imports only from libraries every Windows has, so that it needs no DLL
# beside it; the programs we ship import only the system's known DLLs, which Windows always takes
# from its system folder, so that no file put beside them is ever loaded in their place; the player
# controls and the locking library export their entry points by their plain names. Used for the
# i686 tree, which this machine cannot run. With a vynpack that runs here, the tree's runtime is
# also packed with a new icon, version texts, a title and the tree's stand-in as player control,
# and each package is checked too: still an image of the machine, with the runtime's sections and
# imports.
#
#   check-pe.sh BUILD_DIR MACHINE [VYNPACK]      (MACHINE: i386 or x86-64)
set -uo pipefail
case "${1:-}" in -h|--help) sed -n '2,12p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;; esac
dir=$(cd "$1" && pwd) machine=$2 vynpack=${3:-}
case $machine in
  i386) objdump=i686-w64-mingw32-objdump; format=pei-i386 ;;
  x86-64) objdump=x86_64-w64-mingw32-objdump; format=pei-x86-64 ;;
  *) echo "usage: $0 BUILD_DIR i386|x86-64 [VYNPACK]" >&2; exit 2 ;;
esac
# System libraries of Windows itself; anything else (a compiler runtime DLL, say) would have to
# ship beside the program.
allowed='^(kernel32|user32|gdi32|shell32|ole32|oleaut32|advapi32|comctl32|comdlg32|winmm|ddraw|msvcrt|ws2_32|uuid|winspool|shlwapi|version|imm32|urlmon|api-ms-win-.*|ucrtbase)\.dll$'
# The known DLLs that Windows 7, 8.1, 10 and 11 share (the session manager's KnownDLLs list:
# Windows 7 also has urlmon, wininet, iertutil, lpk and usp10, which later versions dropped;
# comctl32, winmm and version were never on it), and ntdll, which every process has mapped before
# its first import. Windows takes these from its system folder whatever lies beside the program;
# any other library a shipped program needs is loaded by its full path when first used.
known='^(advapi32|clbcatq|comdlg32|gdi32|imagehlp|imm32|kernel32|msctf|msvcrt|normaliz|nsi|ntdll|ole32|oleaut32|psapi|rpcrt4|sechost|setupapi|shell32|shlwapi|user32|wldap32|ws2_32)\.dll$'
# What we ship, by its place in the build tree: the runtime, the builder, the two libraries the
# runtime carries (the stand-in player control and the locking library) and the sample extensions.
shipped=(src/app/vynrt.exe tools/vynpack/vynpack.exe src/player/control/vyn_player_control.dll src/lock/dwlGina2.dll
         examples/extension/sample.vyd examples/extension/sample_c.vyd)
checked=0 bad=0

imports() { $objdump -p "$1" | sed -n 's/^\s*DLL Name: //p'; }
sections() { $objdump -h "$1" | awk '/^ +[0-9]+ /{print $2}'; }

check_image() {  # file: false when it fails
  local file=$1 header lower dll ok=0
  header=$($objdump -f "$file" 2>/dev/null)
  if ! grep -q "file format $format" <<<"$header"; then
    echo "FAIL $file: not a $format image"; return 1
  fi
  while read -r dll; do
    lower=${dll,,}
    if ! [[ $lower =~ $allowed ]]; then
      echo "FAIL $file imports $dll"; ok=1
    fi
  done < <(imports "$file")
  return $ok
}

check_known_imports() {  # file: false when it imports a library that is not a known DLL
  local dll ok=0
  while read -r dll; do
    if ! [[ ${dll,,} =~ $known ]]; then
      echo "FAIL $1 imports $dll, which is no known DLL: Windows would look for it beside the program first"; ok=1
    fi
  done < <(imports "$1")
  return $ok
}

while IFS= read -r -d '' file; do
  checked=$((checked + 1))
  check_image "$file" || bad=$((bad + 1))
done < <(find "$dir" \( -name '*.exe' -o -name '*.dll' -o -name '*.vyd' \) -not -path '*/CMakeFiles/*' -print0)
for program in "${shipped[@]}"; do
  if [ ! -f "$dir/$program" ]; then
    echo "FAIL no $program under $dir"; bad=$((bad + 1)); continue
  fi
  check_known_imports "$dir/$program" || bad=$((bad + 1))
done
# The player controls (the stand-in and the tests' probe) are in-process servers: the kit finds
# their entry points by their plain names, which an i686 build must not decorate.
while IFS= read -r -d '' file; do
  exports=$($objdump -p "$file" | sed -n 's/^\s*\[ *[0-9]*\] //p')
  for entry in DllGetClassObject DllCanUnloadNow; do
    if ! grep -qx "$entry" <<<"$exports"; then
      echo "FAIL $file does not export $entry"; bad=$((bad + 1))
    fi
  done
done < <(find "$dir" \( -name 'vyn_player_control.dll' -o -name 'probe_control*.dll' \) -not -path '*/CMakeFiles/*' -print0)

# The locking library (and its recording build) is found by the runtime through its 26 exports,
# by their plain names: the standard calling convention decorates them in an i686 build unless the
# build takes the decoration off. The names come from the library's own contract.
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
lock_exports=$(grep -o 'X(wl[A-Za-z]*' "$here/src/lock/lock_exports.h" | cut -c3-)
if [ "$(wc -l <<<"$lock_exports")" -ne 26 ]; then
  echo "FAIL $here/src/lock/lock_exports.h does not list 26 exports"; bad=$((bad + 1))
fi
locks=0
while IFS= read -r -d '' file; do
  locks=$((locks + 1))
  exports=$($objdump -p "$file" | sed -n 's/^\s*\[ *[0-9]*\] //p')
  for entry in $lock_exports; do
    if ! grep -qx "$entry" <<<"$exports"; then
      echo "FAIL $file does not export $entry"; bad=$((bad + 1))
    fi
  done
done < <(find "$dir" \( -name 'dwlGina2.dll' -o -name 'lock_recorder.dll' \) -not -path '*/CMakeFiles/*' -print0)
if ((locks == 0)); then echo "FAIL no locking library under $dir"; bad=$((bad + 1)); fi

# The runtime loads these on first use: an import would cost every start of every package.
while IFS= read -r -d '' file; do
  eager=$(imports "$file" | grep -iE '^(comctl32|comdlg32|ddraw)\.dll$' | paste -sd' ' -)
  if [ -n "$eager" ]; then
    echo "FAIL $file imports $eager, which it loads on first use"; bad=$((bad + 1))
  fi
done < <(find "$dir" -name 'vynrt.exe' -not -path '*/CMakeFiles/*' -print0)

if [ -n "$vynpack" ]; then
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  control=$(find "$dir" -name vyn_player_control.dll -not -path '*/CMakeFiles/*' | head -n 1)
  icon=$dir/src/resources/app.ico
  n=0
  while IFS= read -r -d '' runtime; do
    n=$((n + 1)) checked=$((checked + 1))
    package=$work/package-$n.exe
    {
      echo '{"applicationTitle": "Checked package", "companyName": "Check", "fileDescription": "A rewritten image",'
      echo ' "fileVersion": "1.2.3.4", "productVersion": "4.3.2.1",'
      [ -f "$icon" ] && echo " \"icon\": \"$icon\","
      [ -n "$control" ] && echo " \"playerControl\": \"$control\","
      echo ' "forms": [{}]}'
    } > "$work/project-$n.json"
    if ! "$vynpack" build "$work/project-$n.json" --runtime "$runtime" -o "$package"; then
      echo "FAIL $runtime: vynpack could not pack it"; bad=$((bad + 1)); continue
    fi
    if ! check_image "$package"; then
      echo "FAIL the package of $runtime"; bad=$((bad + 1))
    elif [ "$(imports "$package")" != "$(imports "$runtime")" ] || [ "$(sections "$package")" != "$(sections "$runtime")" ]; then
      echo "FAIL the package of $runtime has other sections or imports than the runtime"; bad=$((bad + 1))
    fi
  done < <(find "$dir" -name vynrt.exe -not -path '*/CMakeFiles/*' -print0)
  if ((n == 0)); then echo "FAIL no runtime under $dir to pack"; checked=$((checked + 1)); bad=$((bad + 1)); fi
fi

if ((checked == 0)); then echo "FAIL no Windows programs under $dir"; exit 1; fi
echo "checked $checked images in $dir: $((checked - bad)) passed, $bad failed"
((bad == 0))
