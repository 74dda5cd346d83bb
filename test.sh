#!/usr/bin/env bash
# Set-up, build and run every test. Usage: ./test.sh [ctest arguments...]
# MOVANTO_SANITIZE=1 ./test.sh builds and tests with AddressSanitizer and UBSan in build-asan/;
# MOVANTO_SANITIZE=thread ./test.sh with ThreadSanitizer in build-tsan/.
set -euo pipefail
CALLER_DIR=$PWD
cd "$(dirname "$0")"

bash scripts/deps.sh

BUILD_DIR=${BUILD_DIR:-build}
# Counted before the thread mode sets OMP_NUM_THREADS, which nproc honours.
JOBS=$(nproc)
SANITIZE=OFF
if [ "${MOVANTO_SANITIZE:-0}" = "1" ]; then
  SANITIZE=ON
  BUILD_DIR=${BUILD_DIR/%build/build-asan}
elif [ "${MOVANTO_SANITIZE:-0}" = "thread" ]; then
  # ThreadSanitizer in build-tsan/; reports from outside libraries are listed in tests/tsan.supp.
  SANITIZE=thread
  BUILD_DIR=${BUILD_DIR/%build/build-tsan}
  export TSAN_OPTIONS="suppressions=$PWD/tests/tsan.supp second_deadlock_stack=1 ${TSAN_OPTIONS:-}"
  # The synthesizer's OpenMP runtime (libgomp, not instrumented) hands its workers' blocks over at
  # barriers the sanitizer cannot see: its parallel regions run on the calling thread alone.
  export OMP_NUM_THREADS=1
  # SDL's probe of an OpenGL window on an X display loads Mesa's software renderer (swrast_dri.so,
  # not instrumented), whose own threads share locks and barriers the sanitizer cannot order. On
  # Xvfb the probe's answer is always "no texture": it is given beforehand, the same framebuffer.
  export SDL_FRAMEBUFFER_ACCELERATION=0
fi

# The sanitized builds run the tests only: their benchmarks would take another 8 GB each.
BENCH=ON
[ "$SANITIZE" = OFF ] || BENCH=OFF
cmake -S . -B "$BUILD_DIR" -G Ninja -DMOVANTO_SANITIZE=$SANITIZE -DMOVANTO_BENCH=$BENCH >/dev/null
cmake --build "$BUILD_DIR" -j "$JOBS"

export MOVANTO_HEADLESS=1
# numpy in the checks' Python helpers: one BLAS thread each, not one per core in every process.
export OPENBLAS_NUM_THREADS=${OPENBLAS_NUM_THREADS:-1}
# tesseract, which the screen checks read the program's texts with, likewise: with a thread per
# core in each of the parallel checks it slows past its time-outs on a busy machine.
export OMP_THREAD_LIMIT=${OMP_THREAD_LIMIT:-1}
if [ "$SANITIZE" = ON ]; then
  # LeakSanitizer reads one suppressions file: ours, for the outside libraries' own leaks. A file
  # the caller names in LSAN_OPTIONS is added to a copy of ours; the caller's other options stay.
  SUPPRESSIONS="$PWD/scripts/lsan.supp"
  LSAN_REST=${LSAN_OPTIONS:-}
  if [[ ":$LSAN_REST:" =~ :suppressions=([^:]*): ]]; then
    THEIRS=${BASH_REMATCH[1]}
    [[ "$THEIRS" = /* ]] || THEIRS="$CALLER_DIR/$THEIRS"
    cat "$SUPPRESSIONS" "$THEIRS" > "$BUILD_DIR/lsan.supp"
    SUPPRESSIONS="$(cd "$BUILD_DIR" && pwd)/lsan.supp"
    LSAN_REST=$(printf '%s' ":$LSAN_REST:" | sed -E 's/:suppressions=[^:]*:/:/; s/^:+//; s/:+$//')
  fi
  export LSAN_OPTIONS="${LSAN_REST:+$LSAN_REST:}suppressions=\"$SUPPRESSIONS\""
fi
cd "$BUILD_DIR"
ctest --output-on-failure -j "$JOBS" --timeout 300 "$@"
