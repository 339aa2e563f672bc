#!/usr/bin/env bash
# Builds a Release tree and starts the engine demo from its program folder.
set -euo pipefail
cd "$(dirname "$0")"

# The display is checked first: without one nothing is worth installing or building.
no_display() {
  echo "run.sh: $1, so the demo cannot open its window." >&2
  echo "run.sh: start it from a desktop session, or with a virtual display: xvfb-run ./run.sh" >&2
  exit 1
}
if [ -n "${WAYLAND_DISPLAY:-}" ] && [ -S "${XDG_RUNTIME_DIR:-/nonexistent}/$WAYLAND_DISPLAY" ]; then
  :
elif [ -z "${DISPLAY:-}" ]; then
  no_display "there is no display (DISPLAY is not set)"
elif [[ "$DISPLAY" =~ ^(unix)?:([0-9]+)(\.[0-9]+)?$ ]] && [ ! -S "/tmp/.X11-unix/X${BASH_REMATCH[2]}" ]; then
  # A local display has its socket there; a remote one (host:N) is left to the demo to try.
  no_display "no X server answers on the display \"$DISPLAY\""
fi

./scripts/install-deps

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
