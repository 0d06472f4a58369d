#!/usr/bin/env bash
# Checks the Windows programs of a build tree without running them: each is a PE image for the
# expected machine and imports only from libraries every Windows has, so that it needs no DLL
# beside it. Used for the i686 tree, which this machine cannot run. With a vynpack that runs
# here, the tree's runtime is also packed with a new icon, version texts, a title and the tree's
# stand-in as player control, and each package is checked too: still an image of the machine,
# with the runtime's sections and imports.
#
#   check-pe.sh BUILD_DIR MACHINE [VYNPACK]      (MACHINE: i386 or x86-64)
set -uo pipefail
case "${1:-}" in -h|--help) sed -n '2,9p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;; esac
dir=$(cd "$1" && pwd) machine=$2 vynpack=${3:-}
case $machine in
  i386) objdump=i686-w64-mingw32-objdump; format=pei-i386 ;;
  x86-64) objdump=x86_64-w64-mingw32-objdump; format=pei-x86-64 ;;
  *) echo "usage: $0 BUILD_DIR i386|x86-64 [VYNPACK]" >&2; exit 2 ;;
esac
# System libraries of Windows itself; anything else (a compiler runtime DLL, say) would have to
# ship beside the program.
allowed='^(kernel32|user32|gdi32|shell32|ole32|oleaut32|advapi32|comctl32|comdlg32|winmm|ddraw|msvcrt|ws2_32|uuid|winspool|shlwapi|version|imm32|urlmon|api-ms-win-.*|ucrtbase)\.dll$'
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

while IFS= read -r -d '' file; do
  checked=$((checked + 1))
  check_image "$file" || bad=$((bad + 1))
done < <(find "$dir" \( -name '*.exe' -o -name '*.dll' \) -not -path '*/CMakeFiles/*' -print0)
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
