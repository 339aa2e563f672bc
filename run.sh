#!/usr/bin/env bash
# Builds a Release tree and plays the game: meadowmain from its program folder, with the
# local stand-ins of the command server, the statistics collector and the SDK wrapper,
# which are stopped again when the game ends.
set -euo pipefail
cd "$(dirname "$0")"

# The display is checked first: without one nothing is worth installing or building.
no_display() {
  echo "run.sh: $1, so the game cannot open its window." >&2
  echo "run.sh: start it from a desktop session, or with a virtual display: xvfb-run ./run.sh" >&2
  exit 1
}
if [ -n "${WAYLAND_DISPLAY:-}" ] && [ -S "${XDG_RUNTIME_DIR:-/nonexistent}/$WAYLAND_DISPLAY" ]; then
  :
elif [ -z "${DISPLAY:-}" ]; then
  no_display "there is no display (DISPLAY is not set)"
elif [[ "$DISPLAY" =~ ^(unix)?:([0-9]+)(\.[0-9]+)?$ ]] && [ ! -S "/tmp/.X11-unix/X${BASH_REMATCH[2]}" ]; then
  # A local display has its socket there; a remote one (host:N) is left to the game to try.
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
cmake --build "$build" -j"$(nproc)" --target meadowmain command_server stats_collector sdk_wrapper

# The addresses that content/game.xml names for local play.
command_port=28080
stats_port=28081
program="$PWD/$build/program"
services="$PWD/$build/services"
play="$PWD/$build/local-play" # the command server's players and the request logs
port_file="$program/OrvaneSDKData.bin"
mkdir -p "$play"

# A port where something answers already is taken (the stand-ins share a port with
# another copy of themselves rather than fail, so their own start cannot tell).
for port in "$command_port" "$stats_port"; do
  if timeout 2 bash -c "exec 3<>/dev/tcp/127.0.0.1/$port" 2>/dev/null; then
    echo "run.sh: 127.0.0.1:$port, a port of local play, is taken: something answers there already." >&2
    echo "run.sh: end what uses port $port (another ./run.sh?) and start again." >&2
    exit 1
  fi
done

pipes=$(mktemp -d)
pids=()
inputs=()
wrapper_started=false
cleanup() {
  trap - EXIT INT TERM HUP
  # Closing a stand-in's input ends it; the signal makes sure.
  for fd in "${inputs[@]}"; do
    exec {fd}>&-
  done
  for pid in "${pids[@]}"; do
    kill -TERM "$pid" 2>/dev/null || true
  done
  for pid in "${pids[@]}"; do
    wait "$pid" 2>/dev/null || true
  done
  rm -rf "$pipes"
  if [ "$wrapper_started" = true ]; then
    rm -f "$port_file"
  fi
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM HUP

# start NAME PROGRAM ARGUMENTS...: runs a stand-in in the background and waits until it
# has printed its port. Its input is a pipe that this script holds open: a background
# job of a script would otherwise read /dev/null, which the stand-ins take for the end.
start() {
  local name=$1
  shift
  local input="$pipes/$name" output="$play/$name.out" fd
  mkfifo "$input"
  "$@" <"$input" >"$output" 2>"$play/$name.err" &
  pids+=("$!")
  exec {fd}>"$input"
  inputs+=("$fd")
  local waited=0
  until [ -s "$output" ]; do
    if ! kill -0 "${pids[-1]}" 2>/dev/null || [ "$waited" -ge 100 ]; then
      return 1
    fi
    sleep 0.1
    waited=$((waited + 1))
  done
}

# fail NAME PORT: the stand-in did not come up on its fixed port.
fail() {
  local reason
  reason=$(tail -n 1 "$play/$1.err" 2>/dev/null || true)
  echo "run.sh: the $1 stand-in cannot listen on 127.0.0.1:$2${reason:+ ($reason)}." >&2
  echo "run.sh: is port $2 taken? Another program may be using it." >&2
  exit 1
}

start command_server "$services/command_server/command_server" --data "$PWD/services/command_server/data" \
  --store "$play/players.json" --port "$command_port" --log "$play/commands.log" || fail command_server "$command_port"
start stats_collector "$services/stats_collector/stats_collector" --port "$stats_port" \
  --log "$play/statistics.log" || fail stats_collector "$stats_port"
wrapper_started=true
start sdk_wrapper "$services/sdk_wrapper/sdk_wrapper" --port-file "$port_file" \
  --products "$(cat services/sdk_wrapper/data/products.json)" --user "$(cat services/sdk_wrapper/data/user.json)" \
  --log "$play/sdk.log" || { echo "run.sh: the SDK wrapper stand-in did not start: $(tail -n 1 "$play/sdk_wrapper.err")" >&2; exit 1; }

echo "run.sh: command server on 127.0.0.1:$command_port, statistics on 127.0.0.1:$stats_port," \
  "SDK wrapper on 127.0.0.1:$(head -n 1 "$play/sdk_wrapper.out"); logs in $play"
status=0
(cd "$program" && ./meadowmain) || status=$?
exit "$status"
