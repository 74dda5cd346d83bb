#!/usr/bin/env bash
# Set-up, build and start movanto. Arguments are passed to the program.
set -euo pipefail
cd "$(dirname "$0")"

bash scripts/deps.sh
BUILD_DIR=${BUILD_DIR:-build}
cmake -S . -B "$BUILD_DIR" -G Ninja >/dev/null
cmake --build "$BUILD_DIR" -j "$(nproc)" --target movanto
exec "$BUILD_DIR/movanto/movanto" "$@"
