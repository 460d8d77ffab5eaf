#!/usr/bin/env bash
# Builds the release preset and runs the whole suite. This is the README's test command.
set -euo pipefail
cd "$(dirname "$0")/.."
JOBS="${JOBS:-$(nproc)}"
cmake --preset release >/dev/null
cmake --build --preset release -j "$JOBS"
ctest --preset release -j "$JOBS" "$@"
