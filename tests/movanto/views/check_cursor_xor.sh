#!/usr/bin/env bash
# Outside check of the inverted cursor line: ImageMagick counts the pixels that differ between
# a capture of the arranger window and one after the line was drawn twice (none), and after it
# was drawn once (some).
set -euo pipefail
TEST_VIEWS=$1
DIR=$(mktemp -d)
trap 'rm -rf "$DIR"' EXIT
MOVANTO_HEADLESS=1 MOVANTO_CAPTURE_DIR="$DIR" "$TEST_VIEWS" \
  --gtest_filter='ArrangerWindowTest.CapturesBeforeAndAfterADoubleCursorLine' >/dev/null
twice=$(compare -metric AE "$DIR/before.png" "$DIR/twice.png" null: 2>&1 || true)
once=$(compare -metric AE "$DIR/before.png" "$DIR/once.png" null: 2>&1 || true)
echo "pixels differing: twice $twice, once $once"
[ "$twice" = "0" ] || { echo "drawing the line twice left pixels behind"; exit 1; }
[ "$once" != "0" ] || { echo "the line drawn once changed nothing"; exit 1; }
