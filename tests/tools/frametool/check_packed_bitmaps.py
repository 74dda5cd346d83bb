#!/usr/bin/env python3
"""Outside checks of the packed bitmaps: pictures made by ImageMagick and ffmpeg are read in and
must give the pixels those tools give; bitmaps written by our operations must be read by PIL and
ImageMagick as the pixels that a numpy model of the rules (written from the rules, not from our
code) predicts: top-down rectangles with exclusive right and bottom, clipped to the picture.

Usage: check_packed_bitmaps.py <frametool>"""

import os
import subprocess
import sys
import tempfile

import numpy as np
from PIL import Image

TOOL = sys.argv[1]
failures = []


def run(*args):
    subprocess.run([str(a) for a in args], check=True, stdout=subprocess.DEVNULL)


def tool(*args):
    run(TOOL, *args)


def pixels(path):
    return np.asarray(Image.open(path).convert("RGB"), dtype=np.uint8)


def check(name, got, want):
    if got.shape != want.shape or not np.array_equal(got, want):
        diff = np.argwhere(got != want) if got.shape == want.shape else "shape %s vs %s" % (got.shape, want.shape)
        failures.append("%s: differs at %s" % (name, diff[:4] if not isinstance(diff, str) else diff))
    else:
        print("ok   %s" % name)


def colorref(r, g, b):
    return "0x%06x" % (b << 16 | g << 8 | r)


def clip(rect, w, h):
    l, t, r, b = rect
    return max(l, 0), max(t, 0), min(r, w), min(b, h)


with tempfile.TemporaryDirectory() as d:
    p = lambda name: os.path.join(d, name)
    # Odd widths: rows of 37 x 3 = 111 bytes are padded to 112.
    run("convert", "-size", "37x23", "plasma:fractal", "-seed", "7", "-depth", "8", p("im.ppm"))
    run("convert", p("im.ppm"), "BMP3:" + p("im.bmp"))
    run("ffmpeg", "-v", "error", "-f", "lavfi", "-i", "testsrc=size=45x31:rate=1", "-frames:v", "1",
        "-pix_fmt", "bgr24", p("ff.bmp"))
    run("ffmpeg", "-v", "error", "-i", p("ff.bmp"), "-pix_fmt", "rgb24", p("ff.ppm"))
    source = pixels(p("im.ppm"))

    # Files of the outside tools read in.
    tool("convert", p("im.bmp"), p("from_im.ppm"))
    check("ImageMagick BMP read as its PPM", pixels(p("from_im.ppm")), source)
    tool("convert", p("ff.bmp"), p("from_ff.ppm"))
    check("ffmpeg BMP read as its PPM", pixels(p("from_ff.ppm")), pixels(p("ff.ppm")))

    # Our packed bitmap written out, read by PIL and ImageMagick.
    tool("convert", p("im.ppm"), p("ours.bmp"))
    check("our BMP read by PIL", pixels(p("ours.bmp")), source)
    ae = subprocess.run(["compare", "-metric", "AE", p("ours.bmp"), p("im.ppm"), "null:"],
                        capture_output=True, text=True).stderr.strip()
    if ae != "0":
        failures.append("ImageMagick counts %s differing pixels in our BMP" % ae)
    else:
        print("ok   our BMP read by ImageMagick")

    h, w = source.shape[:2]
    for rect in [(3, 2, 20, 9), (-5, -4, 6, 30), (0, 5, 37, 12), (30, 18, 80, 80)]:
        tool("fill-rect", "colour=" + colorref(10, 200, 30), "rect=%d,%d,%d,%d" % rect, p("im.ppm"), p("fill.bmp"))
        want = source.copy()
        l, t, r, b = clip(rect, w, h)
        want[t:b, l:r] = (10, 200, 30)
        check("fill %s" % (rect,), pixels(p("fill.bmp")), want)

    tool("clear-rect", "rect=4,4,9,30", p("im.ppm"), p("clear.bmp"))
    want = source.copy()
    want[4:23, 4:9] = 0
    check("clear (4,4,9,30)", pixels(p("clear.bmp")), want)

    second = pixels(p("ff.ppm"))
    for rect, x, y in [((0, 0, 45, 31), -6, -4), ((5, 3, 25, 20), 20, 10), ((-3, -3, 10, 10), 2, 1)]:
        tool("copy-rect", "rect=%d,%d,%d,%d" % rect, "x=%d" % x, "y=%d" % y, p("im.ppm"), p("ff.bmp"),
             p("copy.bmp"))
        want = source.copy()
        sh, sw = second.shape[:2]
        sl, st, sr, sb = clip(rect, sw, sh)
        # The clipped source corner lands on (x, y); both sides are then clipped together.
        for yy in range(h):
            for xx in range(w):
                sx, sy = xx - x + sl, yy - y + st
                if sl <= sx < sr and st <= sy < sb:
                    want[yy, xx] = second[sy, sx]
        check("copy %s to %d,%d" % (rect, x, y), pixels(p("copy.bmp")), want)

    tool("frame", "rect=2,-3,50,10", "colour=" + colorref(255, 0, 0), p("im.ppm"), p("frame.bmp"))
    want = source.copy()
    want[10, 2:37] = (255, 0, 0)   # bottom side (inclusive), top side outside
    want[0:11, 2] = (255, 0, 0)    # left side; right side outside
    check("frame (2,-3,50,10)", pixels(p("frame.bmp")), want)

    # YUY2 colour fills: the BT.601 studio-range formula with arithmetic shifts, bytes Y U Y V.
    for r, g, b in [(255, 255, 255), (0, 0, 0), (255, 0, 0), (12, 200, 99)]:
        tool("fill-yuy2", "width=6", "height=2", "colour=" + colorref(r, g, b), p("yuy2.raw"))
        y = ((66 * r + 129 * g + 25 * b + 128) >> 8) + 16
        u = ((-38 * r - 74 * g + 112 * b + 128) >> 8) + 128
        v = ((112 * r - 94 * g - 18 * b + 128) >> 8) + 128
        got = np.fromfile(p("yuy2.raw"), dtype=np.uint8)
        check("yuy2 fill %s" % ((r, g, b),), got, np.array([y, u, y, v] * 6, dtype=np.uint8) % 256)
        # ffmpeg reads the same bytes as the colour back (within its own rounding).
        run("ffmpeg", "-v", "error", "-f", "rawvideo", "-pix_fmt", "yuyv422", "-s", "6x2", "-i", p("yuy2.raw"),
            "-pix_fmt", "rgb24", "-y", p("yuy2.ppm"))
        back = pixels(p("yuy2.ppm")).astype(int)
        if np.abs(back - np.array([r, g, b])).max() > 3:
            failures.append("ffmpeg reads yuy2 %s as %s" % ((r, g, b), back[0, 0]))

if failures:
    print("\n".join("FAIL " + f for f in failures))
    sys.exit(1)
