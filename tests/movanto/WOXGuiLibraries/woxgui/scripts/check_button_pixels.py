#!/usr/bin/python3
"""Checks a capture of skinned buttons against the button painter's rules, from outside the program.

usage: check_button_pixels.py capture.png skin.bmp cases.txt workdir

Each line of cases.txt:
  name left top width height look panel mark style thickness cornerx cornery red green blue cx cy

- the button's rectangle in the capture;
- look "copy": the skin's panel (60-pixel-wide panels side by side, panel 0 the first) copied at
  0, 0; look "grey": the panel's grey copy, every component the integer mean of the pixel's three;
- mark "none", or the focus mark of the border style (style flags, thickness, corner values, the
  mark's colour) drawn over the whole button: dotted (0x10) sets the border pixels whose column plus
  row is odd; otherwise solid bars (0x8) with corner lengths the full side, the side divided by the
  corner value (relative 0x2) or the corner value (absolute 0x4), all four corners unless complete
  (0x1) leaves out the bottom-left and top-right pairs;
- cx cy: the extent of the button's text (0 0 for none). The text is placed at
  width / 2 - cx / 2, height / 2 - cy / 2 and may ink that box, one pixel wider either way.

The expected image is built here with numpy from the skin file ImageMagick made, the text box
masked in both, and ImageMagick's `compare -metric AE` must count 0 differing pixels. A text must
leave some ink, and all of it inside its box.
"""
import subprocess
import sys

import numpy
from PIL import Image

PANEL = 60


def focus_mark(image, style, thickness, cx, cy, colour):
    h, w = image.shape[:2]
    l, t, r, b = 0, 0, w, h
    if style & 0x10:
        for x in range(l, r):
            for y in (t, b - 1):
                if (x + y) % 2 == 1:
                    image[y, x] = colour
        for y in range(t, b):
            for x in (l, r - 1):
                if (x + y) % 2 == 1:
                    image[y, x] = colour
        return
    d, e = r - l, b - t
    if style & 0x2:
        d = d // cx if cx > 0 else d
        e = e // cy if cy > 0 else e
    if style & 0x4:
        d, e = cx, cy
    if not style & 0x8:
        return
    T = thickness

    def bar(x, y, bw, bh):
        image[max(y, 0):max(y + bh, 0), max(x, 0):max(x + bw, 0)] = colour

    if not style & 0x1:
        bar(l, b - T, d, T)
        bar(l, b - e, T, e)
    bar(r - d, b - T, d, T)
    bar(r - T, b - e, T, e)
    if not style & 0x1:
        bar(r - d, t, d, T)
        bar(r - T, t, T, e)
    bar(l, t, d, T)
    bar(l, t, T, e)


def main():
    capture = numpy.asarray(Image.open(sys.argv[1]).convert("RGB")).astype(numpy.uint8)
    skin = numpy.asarray(Image.open(sys.argv[2]).convert("RGB")).astype(numpy.int32)
    work = sys.argv[4]
    failures = []
    for line in open(sys.argv[3]):
        fields = line.split()
        if not fields:
            continue
        name, look = fields[0], fields[5]
        left, top, width, height = map(int, fields[1:5])
        panel = int(fields[6])
        mark = fields[7]
        style, thickness, cornerx, cornery, red, green, blue, cx, cy = map(int, fields[8:17])
        actual = capture[top:top + height, left:left + width].copy()
        picture = skin[:height, panel * PANEL:panel * PANEL + width].copy()
        if look == "grey":
            mean = picture.sum(axis=2) // 3
            picture = numpy.stack([mean, mean, mean], axis=2)
        expected = picture.astype(numpy.uint8)
        if mark != "none":
            focus_mark(expected, style, thickness, cornerx, cornery, (red, green, blue))
        text = numpy.zeros((height, width), dtype=bool)
        if cx > 0:
            x = width // 2 - cx // 2
            y = height // 2 - cy // 2
            text[max(y, 0):max(y + cy, 0), max(x - 1, 0):max(x + cx + 1, 0)] = True
        ink = numpy.any(actual != expected, axis=2)
        if cx > 0 and not ink[text].any():
            failures.append(f"{name}: no text ink")
        stray = ink & ~text
        if stray.any():
            ys, xs = numpy.nonzero(stray)
            failures.append(f"{name}: {stray.sum()} pixels off, first at {xs[0]},{ys[0]}: "
                            f"{actual[ys[0], xs[0]]} for {expected[ys[0], xs[0]]}")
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
