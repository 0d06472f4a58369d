#!/usr/bin/env bash
# Sets the machine up and runs every test tier: native unit tests (with sanitizers), bounded
# fuzzing, the Windows tier under Wine inside Xvfb, the i686 tier (the same Windows tests built
# for i686, under 32-bit Wine), and the movie tier.
# Exits non-zero when anything fails; the last line counts what passed and failed.
set -uo pipefail
case "${1:-}" in -h|--help) sed -n '2,4p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;; esac
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
jobs=$(nproc)
log=$root/build/test-logs
mkdir -p "$log"
failed_steps=()
reruns=()
total_passed=0 total_failed=0

step() { echo; echo "=== $*"; }

# Adds the counts of a ctest log to the totals.
count_ctest() {
  local line passed failed_n all
  line=$(grep -E '[0-9]+% tests passed, [0-9]+ tests? failed out of [0-9]+' "$1" | tail -n 1)
  [ -n "$line" ] || return 0
  failed_n=$(sed -E 's/.* ([0-9]+) tests? failed out of ([0-9]+).*/\1/' <<<"$line")
  all=$(sed -E 's/.* failed out of ([0-9]+).*/\1/' <<<"$line")
  passed=$((all - failed_n))
  total_passed=$((total_passed + passed)); total_failed=$((total_failed + failed_n))
}

run_ctest() {  # name, preset-or-dir args...
  local name=$1; shift
  ctest "$@" --output-on-failure -j"$jobs" 2>&1 | tee "$log/$name.log"
  local rc=${PIPESTATUS[0]}
  count_ctest "$log/$name.log"
  ((rc == 0)) || failed_steps+=("$name tests")
}

# Names of the tests in a ctest log that failed an attempt and passed on their rerun, one a line.
passed_on_rerun() {
  awk '{
    if (!match($0, /Test +#[0-9]+: [^ ]+ /)) next
    name = substr($0, RSTART, RLENGTH - 1); sub(/^Test +#[0-9]+: /, "", name)
    if ($0 ~ / Passed /) { if (name in failed) print name }
    else failed[name] = 1
  }' "$1" | sort -u
}

check_pe() {  # build dir, machine: images of the machine, importing only Windows' own libraries
  local out counts packer=()
  # The native vynpack also packs the tree's runtime with new resources, and the packages are
  # checked as well.
  [ -x build/native/tools/vynpack/vynpack ] && packer=(build/native/tools/vynpack/vynpack)
  out=$(scripts/check-pe.sh "$1" "$2" "${packer[@]}"); local rc=$?
  echo "$out"
  counts=$(grep -oE '[0-9]+ passed, [0-9]+ failed' <<<"$out" | tail -n 1)
  if [ -n "$counts" ]; then
    total_passed=$((total_passed + $(cut -d' ' -f1 <<<"$counts")))
    total_failed=$((total_failed + $(cut -d' ' -f3 <<<"$counts")))
  fi
  ((rc == 0)) || failed_steps+=("$2 image check")
}

build() {  # preset
  step "build $1"
  { cmake --preset "$1" >"$log/configure-$1.log" 2>&1 || { cat "$log/configure-$1.log"; false; }; } &&
    cmake --build --preset "$1" -j"$jobs" 2>&1 | tail -n 30
  local rc=${PIPESTATUS[0]}
  ((rc == 0)) || { failed_steps+=("$1 build"); return 1; }
}

step "setup"
scripts/setup.sh || { echo "setup failed"; exit 1; }

if build native; then step "native tests"; run_ctest native --preset native; fi
build bench || true  # keeps the benchmarks compiling; they are run by hand, never as tests
if build fuzz; then step "fuzzing"; run_ctest fuzz --test-dir build/fuzz -L fuzz; fi
win32_built=
if build win32; then
  win32_built=1
  step "i686 images"
  check_pe build/win32 i386
fi

if build win64; then
  step "Windows tests under Wine"
  # shellcheck source=scripts/wine-env.sh
  source scripts/wine-env.sh
  wine_env_start "$root/build/wineprefix" || failed_steps+=("wine start")
  # A Wine process very rarely dies before its program starts (no output at all, seen once in
  # several thousand runs); a test that fails is run once more, so a real fault still fails twice.
  run_ctest win64 --preset win64 --repeat until-pass:2
  wine_env_stop
  # A pass on the rerun still counts as a pass, but is named, so that an intermittent fault is
  # seen and chased instead of hidden.
  mapfile -t reruns < <(passed_on_rerun "$log/win64.log")
  check_pe build/win64 x86-64
fi

if [ -n "$win32_built" ]; then
  step "i686 Windows tests under 32-bit Wine (the i386 emulator)"
  # shellcheck source=scripts/wine-env.sh
  source scripts/wine-env.sh
  # A prefix of the tree's own, as its runner (scripts/i686/wine-run) uses.
  wine_env_start "$root/build/wineprefix-i686" || failed_steps+=("i686 wine start")
  i686_start=$SECONDS
  run_ctest win32 --preset win32 --repeat until-pass:2
  wine_env_stop
  echo "i686 Windows tests took $(((SECONDS - i686_start) / 60)) min $(((SECONDS - i686_start) % 60)) s"
  mapfile -t -O "${#reruns[@]}" reruns < <(passed_on_rerun "$log/win32.log" | sed 's/^/i686:/')
fi

echo
if ((${#reruns[@]})); then
  echo "passed only on rerun (${#reruns[@]}): ${reruns[*]}"
fi
if ((${#failed_steps[@]})); then
  echo "FAILED: ${failed_steps[*]}"
  echo "summary: $total_passed passed, $((total_failed > 0 ? total_failed : 1)) failed"
  exit 1
fi
echo "summary: $total_passed passed, $total_failed failed"
