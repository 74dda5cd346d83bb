#!/usr/bin/python3
"""Checks a capture of skinned statics against the painter's rules, from outside the program.

usage: check_static_pixels.py capture.png cases.txt workdir

Each line of cases.txt: name left top width height red green blue tx ty tw th
(the static's rectangle in the capture, its background colour, and the rectangle its text may
ink, in static coordinates; tw 0 means no text). Every pixel outside the text rectangle must be
the background colour: the expected image is built here with numpy, the text rectangle masked
in both, and ImageMagick's `compare -metric AE` must count 0 differing pixels. Every pixel that
is not the background must lie inside the text rectangle, and a text must leave some ink.
"""
import subprocess
import sys

import numpy
from PIL import Image


def main():
    capture = numpy.asarray(Image.open(sys.argv[1]).convert("RGB")).astype(numpy.uint8)
    work = sys.argv[3]
    failures = []
    for line in open(sys.argv[2]):
        fields = line.split()
        if not fields:
            continue
        name = fields[0]
        left, top, width, height, red, green, blue, tx, ty, tw, th = map(int, fields[1:])
        actual = capture[top:top + height, left:left + width].copy()
        expected = numpy.empty_like(actual)
        expected[:, :] = (red, green, blue)
        text = numpy.zeros((height, width), dtype=bool)
        if tw > 0:
            text[max(ty, 0):max(ty + th, 0), max(tx, 0):max(tx + tw, 0)] = True
        ink = numpy.any(actual != expected, axis=2)
        if tw > 0 and not ink[text].any():
            failures.append(f"{name}: no text ink")
        stray = ink & ~text
        if stray.any():
            ys, xs = numpy.nonzero(stray)
            failures.append(f"{name}: {stray.sum()} pixels off, first at {xs[0]},{ys[0]}: {actual[ys[0], xs[0]]}")
        masked_actual = actual.copy()
        masked_actual[text] = (0, 0, 0)
        expected[text] = (0, 0, 0)
        a = f"{work}/{name}-actual.png"
        e = f"{work}/{name}-expected.png"
        Image.fromarray(masked_actual).save(a)
        Image.fromarray(expected).save(e)
        result = subprocess.run(["compare", "-metric", "AE", a, e, "null:"], capture_output=True, text=True)
        count = result.stderr.strip().split()[0] if result.stderr.strip() else "?"
        if count != "0":
            failures.append(f"{name}: compare -metric AE says {count}")
    if failures:
        print("\n".join(failures))
        return 1
    print("ok")
    return 0


if __name__ == "__main__":
    sys.exit(main())
