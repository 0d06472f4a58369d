#!/usr/bin/env bash
# Checks the Windows programs of a build tree without running them: each is a PE image for the
# expected machine and imports only from libraries every Windows has, so that it needs no DLL
# beside it. Used for the i686 tree, which this machine cannot run.
#
#   check-pe.sh BUILD_DIR MACHINE      (MACHINE: i386 or x86-64)
set -uo pipefail
case "${1:-}" in -h|--help) sed -n '2,6p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;; esac
dir=$1 machine=$2
case $machine in
  i386) objdump=i686-w64-mingw32-objdump; format=pei-i386 ;;
  x86-64) objdump=x86_64-w64-mingw32-objdump; format=pei-x86-64 ;;
  *) echo "usage: $0 BUILD_DIR i386|x86-64" >&2; exit 2 ;;
esac
# System libraries of Windows itself; anything else (a compiler runtime DLL, say) would have to
# ship beside the program.
allowed='^(kernel32|user32|gdi32|shell32|ole32|oleaut32|advapi32|comctl32|comdlg32|winmm|ddraw|msvcrt|ws2_32|uuid|winspool|shlwapi|version|imm32|urlmon|api-ms-win-.*|ucrtbase)\.dll$'
checked=0 bad=0
while IFS= read -r -d '' file; do
  checked=$((checked + 1))
  header=$($objdump -f "$file" 2>/dev/null)
  if ! grep -q "file format $format" <<<"$header"; then
    echo "FAIL $file: not a $format image"; bad=$((bad + 1)); continue
  fi
  while read -r dll; do
    lower=${dll,,}
    if ! [[ $lower =~ $allowed ]]; then
      echo "FAIL $file imports $dll"; bad=$((bad + 1))
    fi
  done < <($objdump -p "$file" | sed -n 's/^\s*DLL Name: //p')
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
if ((checked == 0)); then echo "FAIL no Windows programs under $dir"; exit 1; fi
echo "checked $checked images in $dir: $((checked - bad)) passed, $bad failed"
((bad == 0))
