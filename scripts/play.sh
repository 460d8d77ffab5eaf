#!/usr/bin/env bash
# Sets up the machine, builds the game and starts it. Extra arguments go to the game.
#
# The game fetches its song lists, music and charts from a content server, and the maker's other
# apps from a promotion server. Unless RHYTHMORA_LOCAL_SERVERS=0, this starts both on loopback
# (the addresses the game uses by default) from the folders the build made, for as long as the
# game runs. A port already in use is left to whoever holds it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
JOBS="${JOBS:-$(nproc)}"
cmake --preset release >/dev/null
cmake --build --preset release -j "$JOBS" --target rhythmora rhythmora-content

BUILD=./build/release
servers=()
stop_servers() {
  for pid in "${servers[@]}"; do kill "$pid" 2>/dev/null || true; done
}
trap stop_servers EXIT

port_free() {
  ! (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null
}

serve() {  # folder port
  if [ -d "$1" ] && port_free "$2"; then
    "$BUILD/bin/rhythmora-content" serve "$1" --port "$2" >/dev/null 2>&1 &
    servers+=("$!")
  fi
}

if [ "${RHYTHMORA_LOCAL_SERVERS:-1}" != "0" ] && [ -x "$BUILD/bin/rhythmora-content" ]; then
  serve "$BUILD/content-server" 8750
  serve "$BUILD/promotion-server" 8752
fi

"$BUILD/bin/rhythmora" "$@"
