#!/usr/bin/env bash
# A test's output ends when the test ends, also while other programs use the desktop: nothing that
# a test program starts (the desktop process above all) may keep the test runner's pipe open, or
# the runner waits for that test until its time-out.
#
#   output_ends_test.sh RUNNER DESKTOP_USER
#
# RUNNER runs a Windows program of the tree in the tests' Wine session (scripts/wine-env.sh);
# DESKTOP_USER is the tree's desktop_user.exe. Runs alone: no other test may use the desktop
# meanwhile.
set -uo pipefail
case "${1:-}" in -h|--help) sed -n '2,10p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;; esac
runner=$1 user=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
now() { date +%s%N; }

# A program joins the desktop and leaves it, and then nothing uses it for two seconds: a desktop
# process that nothing keeps has ended by then (one second after its last user left), and the
# program below would start a new one.
"$runner" "$user" --join "vyn-desktop-visit-$$" </dev/null >/dev/null 2>&1
sleep 2

# The program, its output read through a pipe as the test runner reads it: when the program
# ended, and when its output did.
event=vyn-desktop-user-$$
{ "$runner" "$user" --wait-for "$event"; echo $? >"$work/code"; now >"$work/ended"; } 2>&1 |
  { cat >"$work/output"; now >"$work/eof"; } 2>/dev/null &
# Another program joins the desktop and stays there after the first has ended, until this script
# closes its input.
mkfifo "$work/input"
"$runner" "$user" --join "$event" <"$work/input" >/dev/null 2>&1 &
other=$!
exec 7>"$work/input"

for _ in $(seq 1200); do [ -e "$work/ended" ] && break; sleep 0.1; done
for _ in $(seq 100); do [ -e "$work/eof" ] && break; sleep 0.1; done
exec 7>&-  # the other program ends
wait "$other"
for _ in $(seq 100); do [ -e "$work/eof" ] && break; sleep 0.1; done

[ -e "$work/ended" ] || { echo "FAILED: the program did not end"; exit 1; }
code=$(cat "$work/code")
[ "$code" = 0 ] || { echo "FAILED: the program ended with $code: the other one never joined"; cat "$work/output"; exit 1; }
[ -e "$work/eof" ] || { echo "FAILED: the program's output was still open after the desktop had been left"; exit 1; }
held=$(( ($(cat "$work/eof") - $(cat "$work/ended")) / 1000000 ))
echo "the program's output ended ${held} ms after the program"
if ((held > 5000)); then
  echo "FAILED: a process that the program started kept its output open while the desktop was in use"
  exit 1
fi
