#!/usr/bin/env bash
# The i686 runtime does for a movie what the x86_64 runtime does: one project, packed by the
# x86_64 vynpack once with each runtime, started, and the stand-in player's traces of the two runs
# compared line by line, with the process ids, addresses and times left out.
#
#   same_trace_test.sh RUNNER X86_64_TREE I686_RUNTIME WORK_DIR MKSWF
#
# RUNNER runs a Windows program (the i686 tree's test runner; its 64-bit prefix runs programs of
# both machines). X86_64_TREE is the x86_64 build tree: its vynpack.exe packs both packages and its
# vynrt.exe is the runtime compared with. Exits 77 (skipped) when that tree has not been built.
set -euo pipefail
case "${1:-}" in -h|--help) sed -n '2,11p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;; esac
runner=$1 tree64=$2 runtime32=$3 work=$4 mkswf=$5
vynpack=$tree64/tools/vynpack/vynpack.exe
runtime64=$tree64/src/app/vynrt.exe
if [ ! -f "$vynpack" ] || [ ! -f "$runtime64" ]; then
  echo "no x86_64 runtime and vynpack in $tree64: build the win64 preset first"
  exit 77
fi
rm -rf "$work"
mkdir -p "$work"
cd "$work"
winpath() { printf 'Z:%s' "$1" | tr / '\\'; }
fail() { echo "FAILED: $*" >&2; exit 1; }

# A movie for Flash 9 and later that shakes hands, calls the runtime (the form list, the command
# line, the title, a secure variable, the window's state) and ends the application with an exit
# code of its own.
python3 "$mkswf" -o main.swf --version 10 --width 200 --height 120 --background 204060 --script - <<'EOF'
call vyn.hasEI
log hasEI [${reply}]
call vyn.flash9ready 0
callback VYNAS3EVENTCALLBACK
call vyn.Application.getFormNames 0 "<{tarn}>"
log forms [${reply}]
call vyn.Application.getCMDParams 0 "<{tarn}>\"2\""
log second argument [${reply}]
call vyn.Application.settitle 0 "<{tarn}>\"Both machines\""
call vyn.Application.getSecureVar 0 "<{tarn}>\"licence\""
log secure [${reply}]
call vyn.Application.getisMinimized 0 "<{tarn}>"
log minimized [${reply}]
call vyn.Application.exitWithCode 0 "<{tarn}>\"7\""
EOF
cat > project.json <<EOF
{"applicationTitle": "Same trace", "secureVariables": {"licence": "on-both"},
 "forms": [{"name": "main", "title": "Same trace main", "x": 10, "y": 10, "width": 200, "height": 120,
            "visibleAtStart": true, "movie": "main.swf"}]}
EOF

run() {  # machine, runtime: packs with the x86_64 vynpack, runs, leaves trace-MACHINE.txt
  local machine=$1 runtime=$2 code
  "$runner" "$vynpack" build "$(winpath "$work/project.json")" --runtime "$(winpath "$runtime")" \
    -o "$(winpath "$work/app-$machine.exe")" </dev/null || fail "vynpack could not pack the $machine runtime"
  mkdir -p "temp-$machine"
  set +e
  TMP=$(winpath "$work/temp-$machine") TEMP=$(winpath "$work/temp-$machine") \
    VYN_PLAYER_TRACE=$(winpath "$work/trace-$machine.txt") \
    timeout 120 "$runner" "$work/app-$machine.exe" first "second word" </dev/null
  code=$?
  set -e
  [ "$code" -eq 7 ] || fail "the $machine package ended with $code, not the movie's 7"
  [ -s "trace-$machine.txt" ] || fail "the $machine package wrote no player trace"
}
run x86_64 "$runtime64"
run i686 "$runtime32"

# The lines of each player in their order, without the process id, with addresses, times and the
# workspace's folder name (made of the process id and the clock) blanked.
normalise() {
  python3 - "$1" <<'EOF'
import re, sys
players = {}
for raw in open(sys.argv[1], encoding="utf-8"):
    fields = raw.rstrip("\r\n").split("\t")
    if len(fields) < 3:
        continue
    player, line = fields[1], "\t".join(fields[2:])
    line = re.sub(r"0x[0-9A-Fa-f]{8,16}", "ADDRESS", line)
    line = re.sub(r"\b\d+ ?ms\b", "TIME", line)
    line = re.sub(r"wrd[0-9A-Fa-f]+\.~lk", "WORKSPACE", line)
    players.setdefault(player, []).append(line)
for player in sorted(players):
    for line in players[player]:
        print(player + "\t" + line)
EOF
}
normalise trace-x86_64.txt > normal-x86_64.txt
normalise trace-i686.txt > normal-i686.txt
for machine in x86_64 i686; do
  if grep -q ScriptFail "trace-$machine.txt"; then
    fail "a movie script failed on $machine: $(grep ScriptFail "trace-$machine.txt")"
  fi
done
grep -q 'ScriptLog.*hasEI' normal-i686.txt || fail "the i686 trace holds no handshake"
if ! diff -u normal-x86_64.txt normal-i686.txt; then
  fail "the i686 runtime's player trace differs from the x86_64 runtime's"
fi
echo "the same player trace on both machines ($(wc -l <normal-i686.txt) lines)"
