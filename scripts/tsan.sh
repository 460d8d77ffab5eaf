#!/usr/bin/env bash
# Builds the tsan preset (ThreadSanitizer) and runs the suites whose code runs on several threads:
# the download manager and its soak, the content server, the main-thread dispatcher, audio
# streaming, video decoding, web requests, the preference store, the ad networks and the import of a
# player's own song (the game's tests of it). Slow (a clean build takes
# several minutes), so it is not part of scripts/test.sh. Any report fails the run (halt_on_error); scripts/tsan.supp lists the
# races suppressed inside libraries we do not build.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
JOBS="${JOBS:-4}"
SUITES=(test_brindle_download test_download_soak test_content_server test_brindle_shell test_engine_audio test_sound
        test_engine_video test_engine_net test_engine_storage test_ads)
cmake --preset tsan >/dev/null
# Suites of which only the threaded tests run: SUITE:FILTER.
PARTS=("test_app:OwnSong*")
cmake --build --preset tsan -j "$JOBS" --target "${SUITES[@]}" "${PARTS[@]%%:*}"
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$PWD/scripts/tsan.supp ${TSAN_OPTIONS:-}"
failed=()
for suite in "${SUITES[@]}"; do
  echo "== $suite"
  if ! "build/tsan/bin/$suite" --gtest_brief=1 "$@"; then failed+=("$suite"); fi
done
for part in "${PARTS[@]}"; do
  echo "== $part"
  if ! "build/tsan/bin/${part%%:*}" --gtest_brief=1 --gtest_filter="${part#*:}"; then failed+=("$part"); fi
done
if [ ${#failed[@]} -ne 0 ]; then
  echo "tsan: failed: ${failed[*]}" >&2
  exit 1
fi
echo "tsan: all $((${#SUITES[@]} + ${#PARTS[@]})) suites clean"
