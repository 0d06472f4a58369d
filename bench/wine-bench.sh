# Sourced by the benchmarks that run under Wine (bench/*/run.sh), after they set $root.
#
#   bench_tree                 sets $build (the x86_64 tree, $VYN_BUILD_DIR or build/win64) and
#                              $prefix (the Wine prefix, $VYN_BENCH_PREFIX or build/bench-wineprefix),
#                              both absolute, as Wine wants them
#   bench_build TARGET...      builds benchmark targets in $build, configured with VYN_BENCH=ON;
#                              on failure shows the end of the build's output and exits
#   bench_wine_start           starts the private X server and Wine in $prefix, stopped again when
#                              the script exits

bench_tree() {
  build=$(realpath -m "${VYN_BUILD_DIR:-$root/build/win64}")
  prefix=$(realpath -m "${VYN_BENCH_PREFIX:-$root/build/bench-wineprefix}")
}

bench_build() {
  if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake --preset win64 -B "$build" -DVYN_BENCH=ON >/dev/null
  elif ! grep -q '^VYN_BENCH:BOOL=ON' "$build/CMakeCache.txt"; then
    cmake -B "$build" -DVYN_BENCH=ON >/dev/null
  fi
  local log status=0
  log=$(mktemp)
  cmake --build "$build" -j2 --target "$@" >"$log" 2>&1 || status=$?
  ((status == 0)) || tail -30 "$log" >&2
  rm -f "$log"
  ((status == 0)) || exit 1
}

bench_wine_start() {
  # shellcheck source=scripts/wine-env.sh
  source "$root/scripts/wine-env.sh"
  trap wine_env_stop EXIT
  set +e
  wine_env_start "$prefix"
  set -e
}
