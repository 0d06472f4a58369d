#!/usr/bin/env bash
# Fuzzes one target for a bounded time, starting from its committed corpus. New inputs go to a
# work folder, never into the repository; a crash fails the test and leaves its input in the work
# folder, to be added to the committed corpus once the fault is fixed.
#
#   run-fuzz.sh TARGET CORPUS_DIR WORK_DIR SECONDS
set -euo pipefail
case "${1:-}" in -h|--help) sed -n '2,6p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;; esac
target=$1 corpus=$2 work=$3 seconds=$4
rm -rf "$work"; mkdir -p "$work/corpus" "$work/artifacts"
exec "$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
  -artifact_prefix="$work/artifacts/" "$work/corpus" "$corpus"
