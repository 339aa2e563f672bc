#!/usr/bin/env bash
# Builds a Release tree and starts the engine demo from its program folder.
set -euo pipefail
cd "$(dirname "$0")"

./scripts/install-deps

if [ -z "${DISPLAY:-}" ]; then
  echo "run.sh: there is no display (DISPLAY is not set), so the demo cannot open its window." >&2
  exit 1
fi

# Clones in other folders share the compiler cache.
export CCACHE_BASEDIR="$PWD"
export CCACHE_NOHASHDIR=1

build=build-release
generator=()
if [ ! -f "$build/CMakeCache.txt" ] && command -v ninja >/dev/null 2>&1; then
  generator=(-G Ninja)
fi
cmake -S . -B "$build" "${generator[@]}" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j"$(nproc)" --target zjdemo
cd "$build/demo"
exec ./zjdemo
