#!/usr/bin/python3
"""Runs movanto on an X server of its own on the editing screen, its media pool's first tab at a
kept folder of two sox-made waves. xdotool drags each wave's line out of the pool onto the movie
window's tracks (button down, moves in steps, button up), the second further right and lower than
the first: the log tells of each drop's one object with its track and position, the second's
later and not above the first's, and afterwards both lines show the red mark of a used file (PIL
on ImageMagick's capture of the pool).

Usage: explorer_drag_xvfb.py MOVANTO   (exits 0 with "SKIP" when a tool is missing)
"""

import glob
import os
import re
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tools"))

from explorer_used_marks_xvfb import capture, red_squares, run_with_waves_in_pool  # noqa: E402

DROP_LINE = re.compile(r"explorer drop: (\d+) files on track (\d+) at (\d+): (\d+) objects")


def drop_lines(root, count, timeout=20):
    """The log's drop lines as (files, track, position, objects), once there are count of them."""
    deadline = time.monotonic() + timeout
    while True:
        logs = glob.glob(os.path.join(root, "shared", "**", "movanto.log"), recursive=True)
        text = open(logs[0], errors="replace").read() if logs else ""
        found = [tuple(int(v) for v in m) for m in DROP_LINE.findall(text)]
        if len(found) >= count or time.monotonic() > deadline:
            return found
        time.sleep(0.3)


def drag(env, start, end, steps=12):
    """Button down at start, moves in steps to end, button up there."""
    def run(*args):
        subprocess.run(["xdotool", *args], env=env, timeout=20, check=True)
    run("mousemove", str(start[0]), str(start[1]))
    time.sleep(0.3)
    run("mousedown", "1")
    time.sleep(0.2)
    for i in range(1, steps + 1):
        x = start[0] + (end[0] - start[0]) * i // steps
        y = start[1] + (end[1] - start[1]) * i // steps
        run("mousemove", str(x), str(y))
        time.sleep(0.08)
    time.sleep(0.3)
    run("mouseup", "1")


def check_drags(env, root, pool, movie, before, lines, failures):
    left, top, right, bottom = movie
    targets = [(left + (right - left) // 3, top + (bottom - top) // 4),
               (left + 2 * (right - left) // 3, top + (bottom - top) // 2)]
    for n, ((row, row_h), target) in enumerate(zip(lines, targets), 1):
        drag(env, (pool[0] + 160, pool[1] + row + row_h // 2), target)
        drop_lines(root, n)
    found = drop_lines(root, 2)
    print("the log's drops (files, track, position, objects):", found)
    if len(found) != 2 or any(f[0] != 1 or f[3] != 1 for f in found):
        failures.append(f"the log tells of the drops {found}, not two of one file and one object each")
    else:
        (_, track1, at1, _), (_, track2, at2, _) = found
        if at2 <= at1:
            failures.append(f"the second drop, further right, is at {at2}, not after the first's {at1}")
        if track2 < track1:
            failures.append(f"the second drop, lower, is on track {track2}, above the first's {track1}")
    deadline = time.monotonic() + 20
    while True:
        after = capture(env, pool, os.path.join(root, "after.png"))
        boxes, _ = red_squares(after)
        if len(boxes) >= 2 or time.monotonic() > deadline:
            break
        time.sleep(1.0)
    print("red squares after the drops:", boxes)
    # A mark stands at the top of its line's cell, above the line's text.
    marked = {min((i for i, (row, row_h) in enumerate(lines) if b[1] <= row + row_h), default=-1) for b in boxes}
    if len(boxes) != 2 or marked != {0, 1}:
        failures.append(f"the marks {boxes} are not one on each dropped line {lines}")


def main(program):
    return run_with_waves_in_pool(program, check_drags)


if __name__ == "__main__":
    if len(sys.argv) != 2:
        print(__doc__)
        sys.exit(2)
    sys.exit(main(sys.argv[1]))
