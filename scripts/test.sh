#!/usr/bin/env bash
# Sets up the machine, builds the release preset and runs the whole suite. This is the README's
# test command: on a fresh machine it installs what the build needs first (scripts/setup.sh is
# quick when everything is there).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
JOBS="${JOBS:-$(nproc)}"
cmake --preset release >/dev/null
cmake --build --preset release -j "$JOBS"
ctest --preset release -j "$JOBS" "$@"
