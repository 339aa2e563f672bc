#!/usr/bin/env bash
# Builds everything and runs the test suite.
#   ./test.sh          build/ , the normal build
#   ./test.sh --asan   build-asan/ , under AddressSanitizer and UBSan
set -euo pipefail
cd "$(dirname "$0")"

build=build
sanitize=OFF
build_type=RelWithDebInfo
case "${1:-}" in
  --asan) build=build-asan; sanitize=ON; build_type=Debug ;;
  "") ;;
  *) echo "usage: $0 [--asan]" >&2; exit 2 ;;
esac

# Each phase prints its wall-clock and CPU time (user+sys of its processes) to stderr when
# it ends, wherever its own output goes; scripts/ci-budget collects these lines. The CPU
# time is that of this script's finished child processes and theirs: fields 16 and 17 of
# its stat.
tick=$(getconf CLK_TCK)
cpu_seconds() { awk -v tick="$tick" '{ print ($16 + $17) / tick }' "/proc/$$/stat"; }
phase() {
  local name=$1 start cpu
  shift
  start=$(date +%s.%N)
  cpu=$(cpu_seconds)
  "$@"
  awk -v name="$name" -v s="$start" -v e="$(date +%s.%N)" -v c0="$cpu" -v c1="$(cpu_seconds)" \
    'BEGIN { printf "test.sh phase %-10s %7.1f s wall %8.1f s cpu\n", name, e - s, c1 - c0 }' >&2
}

phase deps ./scripts/install-deps

# Clones in other folders share the compiler cache.
export CCACHE_BASEDIR="$PWD"
export CCACHE_NOHASHDIR=1

generator=()
if [ ! -f "$build/CMakeCache.txt" ] && command -v ninja >/dev/null 2>&1; then
  generator=(-G Ninja)
fi
phase configure cmake -S . -B "$build" "${generator[@]}" -DCMAKE_BUILD_TYPE="$build_type" -DZJ_SANITIZE="$sanitize" >/dev/null
phase build cmake --build "$build" -j"$(nproc)"

if [ "$sanitize" = ON ]; then
  export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}"
  export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
fi
# A few seconds of each fuzz target, so that they keep building and running: from the
# quick fuzz build, which has the checks and coverage without the optimiser's compile time.
if [ "$sanitize" = OFF ] && command -v clang++ >/dev/null 2>&1; then
  echo "Fuzz smoke run:"
  FUZZ_QUICK=1 JOBS="$(nproc)" phase fuzz fuzz/run 3
fi
cd "$build"
phase ctest ctest --output-on-failure -j"$(nproc)"
