#!/usr/bin/python3
"""Runs skindemo headless on the default skin's button looks and judges its capture with PIL and
numpy: the marker button's etched frame (dark 129,130,135 and light 242 lines at the rectangle
the skin gives), its marker colour inside, and the button rectangles the program reports.

Usage: skindemo_check.py SKINDEMO
"""

import os
import sys
import tempfile
import time

import numpy as np
from PIL import Image
from xvfb_support import Demo


def fail(message):
    print("FAIL:", message)
    sys.exit(1)


def main(program):
    with tempfile.TemporaryDirectory() as work:
        control = os.path.join(work, "control")
        env = dict(os.environ, MOVANTO_HEADLESS="1")
        proc = Demo([program, "--control-dir", control], env)
        try:
            ready = os.path.join(control, "ready")
            for _ in range(300):
                if os.path.exists(ready):
                    break
                time.sleep(0.05)
            else:
                fail("skindemo never wrote ready")
            rects = {}
            for line in open(ready):
                name, ident, left, top, right, bottom = line.split()
                rects[name] = (int(left), int(top), int(right), int(bottom))
            open(os.path.join(control, "capture-request"), "w").close()
            for _ in range(300):
                if os.path.exists(os.path.join(control, "captured")):
                    break
                time.sleep(0.05)
            else:
                fail("no capture")
            shot = np.asarray(Image.open(os.path.join(control, "capture.png")).convert("RGB")).astype(int)
            open(os.path.join(control, "quit"), "w").close()
            proc.wait(timeout=30)
        finally:
            proc.stop()
        if proc.problem():
            fail(proc.problem())
    # The description places the marker button at 20,60 - 140,84 of the dialog; the dialog's
    # origin is where the program reports it minus that.
    if rects.get("IDC_MARKER") is None or rects.get("IDOK") is None:
        fail("controls missing from ready: %s" % sorted(rects))
    left, top, right, bottom = rects["IDC_MARKER"]
    if (right - left, bottom - top) != (120, 24):
        fail("marker button size %r" % ((right - left, bottom - top),))
    ox, oy = left - 20, top - 60
    bx, by = 20, 60  # the button in the capture (window coordinates)
    l, t, r, b = bx + 6, by + 7, bx + 16, by + 17
    dark, light = (129, 130, 135), (242, 242, 242)
    want = {}
    for x, y, w, h, colour in ((l, t, r - l - 1, 1, dark), (r - 2, t, 1, b - t - 1, dark), (l, b - 2, r - l - 1, 1, dark),
                               (l, t, 1, b - t - 1, dark), (r - 1, t + 1, 1, b - t - 1, light),
                               (l + 1, b - 1, r - l - 1, 1, light)):
        for yy in range(y, y + h):
            for xx in range(x, x + w):
                want[(xx, yy)] = colour
    for yy in range(t + 1, b - 2):
        for xx in range(l + 1, r - 2):
            want[(xx, yy)] = (84, 170, 176)
    wrong = [(p, tuple(shot[p[1], p[0]]), c) for p, c in want.items() if tuple(shot[p[1], p[0]]) != c]
    if wrong:
        fail("%d marker pixels differ, first %r" % (len(wrong), wrong[:3]))
    print("marker_pixels_checked", len(want), "dialog_origin", ox, oy)


if __name__ == "__main__":
    main(sys.argv[1])
