#!/usr/bin/env bash
# Set-up, build and run every test. Usage: ./test.sh [ctest arguments...]
# MOVANTO_SANITIZE=1 ./test.sh builds and tests with AddressSanitizer and UBSan in build-asan/.
set -euo pipefail
cd "$(dirname "$0")"

bash scripts/deps.sh

BUILD_DIR=${BUILD_DIR:-build}
SANITIZE=OFF
if [ "${MOVANTO_SANITIZE:-0}" = "1" ]; then
  SANITIZE=ON
  BUILD_DIR=${BUILD_DIR/%build/build-asan}
fi
JOBS=$(nproc)

cmake -S . -B "$BUILD_DIR" -G Ninja -DMOVANTO_SANITIZE=$SANITIZE >/dev/null
cmake --build "$BUILD_DIR" -j "$JOBS"

export MOVANTO_HEADLESS=1
cd "$BUILD_DIR"
ctest --output-on-failure -j "$JOBS" --timeout 300 "$@"
