#!/usr/bin/env bash
# Fails when a C++ file of the tree drifts from the repository's .clang-format. With --fix,
# formats them in place instead.
set -euo pipefail
cd "$(dirname "$0")/.."
if ! command -v clang-format >/dev/null; then
  echo "check_format: clang-format is not installed (bash scripts/setup.sh installs it)" >&2
  exit 1
fi
mapfile -t files < <(find src tools tests bench demos fuzz -type f \( -name '*.h' -o -name '*.cpp' \) | sort)
if [ "${1:-}" = "--fix" ]; then
  clang-format -i "${files[@]}"
  exit 0
fi
clang-format --dry-run -Werror "${files[@]}"
echo "check_format: ${#files[@]} files follow .clang-format"
