#!/usr/bin/env python3
"""The pixel kernels through frametool against numpy forms of their rules, and the conversions to
24 bits against ImageMagick's decoding of the BMP files it wrote (1, 4, 8 bits, RLE8 and RLE4),
and PIL's palette indices for 8-bit pictures drawn through DrawDib with a grey table.

Pictures are handled top-down as PIL and ImageMagick give them; the models follow the pictures'
results (a kept half or quadrant mirrored onto the others, the middle row or column of odd sizes
left alone).

Usage: pixel_kernels_check.py <frametool>"""

import os
import subprocess
import sys
import tempfile

import numpy as np
from PIL import Image

TOOL = sys.argv[1]
failures = []
rng = np.random.default_rng(11)


def tool(*args):
    subprocess.run([TOOL] + [str(a) for a in args], check=True, stdout=subprocess.PIPE)


def save(path, a):
    Image.fromarray(np.ascontiguousarray(a)).save(path)


def load(path, grey=False):
    return np.asarray(Image.open(path).convert("L" if grey else "RGB"), dtype=np.int64)


def check(name, got, want):
    got = np.asarray(got, dtype=np.int64)
    want = np.asarray(want, dtype=np.int64)
    if got.shape != want.shape:
        failures.append("%s: shape %s vs %s" % (name, got.shape, want.shape))
    elif (got != want).any():
        at = np.argwhere(got != want)[:3].tolist()
        failures.append("%s: differs at %s" % (name, at))
    else:
        print("ok   %s" % name)


def noise(h, w, channels=3):
    return rng.integers(0, 256, (h, w, channels) if channels > 1 else (h, w), dtype=np.uint8)


def tint_model(dst, mask, drow, dx, mrow, mx, rows, cols, colour, invert):
    """Rows count stored (bottom-up) rows; channel bytes are blue, green, red."""
    d = dst[::-1, :, ::-1].astype(np.int64).copy()
    m = mask[::-1, :, ::-1].astype(np.int64)
    cols = min(cols, d.shape[1] - dx, m.shape[1] - mx)
    rows = min(rows, d.shape[0] - drow, m.shape[0] - mrow)
    c = np.array([(colour >> 16) & 255, (colour >> 8) & 255, colour & 255])
    a = m[mrow:mrow + rows, mx:mx + cols, 0] / 255.0
    if invert:
        a = 1.0 - a
    block = d[drow:drow + rows, dx:dx + cols]
    block[:] = np.trunc(block + a[:, :, None] * (c[None, None, :] - block) + 0.5)
    return d[::-1, :, ::-1]


def mirror_rows(a, keep_top):
    a = a.copy()
    n = a.shape[0] // 2
    h = a.shape[0]
    for i in range(n):
        if keep_top:
            a[h - 1 - i] = a[i]
        else:
            a[i] = a[h - 1 - i]
    return a


def mirror_cols(a, keep_left, rows=None):
    a = a.copy()
    w = a.shape[1]
    rows = range(a.shape[0]) if rows is None else rows
    for r in rows:
        for j in range(w // 2):
            if keep_left:
                a[r, w - 1 - j] = a[r, j]
            else:
                a[r, j] = a[r, w - 1 - j]
    return a


def quadrant(a, keep_left, keep_top):
    h = a.shape[0]
    n = h // 2
    kept = range(0, n) if keep_top else range(h - n, h)
    return mirror_rows(mirror_cols(a, keep_left, kept), keep_top)


def flip_h(a):
    return a[:, ::-1]


with tempfile.TemporaryDirectory() as d:
    p = lambda name: os.path.join(d, name)

    # The tint: blocks placed inside and past both pictures, both directions of the mask.
    dst = noise(23, 31)
    mask = noise(19, 17)
    save(p("dst.bmp"), dst)
    save(p("mask.bmp"), mask)
    cases = [  # drow, dx, mrow, mx, rows, cols, colour, invert
        (0, 0, 0, 0, 100, 100, 0x00336699, 0),
        (3, 5, 2, 1, 10, 9, 0x00FF00FF, 1),
        (20, 25, 0, 0, 50, 50, 0x00000000, 0),
        (1, 2, 18, 16, 5, 5, 0x00FFFFFF, 1),
    ]
    for drow, dx, mrow, mx, rows, cols, colour, invert in cases:
        tool("tint", "drow=%d" % drow, "dx=%d" % dx, "mrow=%d" % mrow, "mx=%d" % mx, "rows=%d" % rows,
             "cols=%d" % cols, "colour=%d" % colour, "invert=%d" % invert, p("dst.bmp"), p("mask.bmp"), p("out.ppm"))
        check("TintWithMask %s" % str((drow, dx, mrow, mx, rows, cols, hex(colour), invert)), load(p("out.ppm")),
              tint_model(dst, mask, drow, dx, mrow, mx, rows, cols, colour, invert))
    # An all-zero mask with the invert flag paints the block in the colour.
    save(p("zero.bmp"), np.zeros((23, 31, 3), np.uint8))
    tool("tint", "colour=%d" % 0x00204060, "invert=1", p("dst.bmp"), p("zero.bmp"), p("out.ppm"))
    check("TintWithMask inverted zero mask paints the colour", load(p("out.ppm")),
          np.broadcast_to(np.array([0x60, 0x40, 0x20]), dst.shape))

    # Mirrors and flips on even and odd sizes; the alpha plane follows the picture.
    for h, w in ((6, 8), (7, 9), (1, 5), (5, 1)):
        pic = noise(h, w)
        alpha = noise(h, w, 1)
        save(p("pic.bmp"), pic)
        save(p("alpha.pgm"), alpha)
        models = [("vertical keep-top", ["kind=vertical", "keep-top=1"], lambda a: mirror_rows(a, True)),
                  ("vertical keep-bottom", ["kind=vertical", "keep-top=0"], lambda a: mirror_rows(a, False)),
                  ("horizontal keep-left", ["kind=horizontal", "keep-left=1"], lambda a: mirror_cols(a, True)),
                  ("horizontal keep-right", ["kind=horizontal", "keep-left=0"], lambda a: mirror_cols(a, False)),
                  ("flip vertical", ["kind=flip-v"], lambda a: a[::-1]),
                  ("flip horizontal", ["kind=flip-h"], flip_h)]
        for left in (1, 0):
            for top in (1, 0):
                models.append(("quadrant left=%d top=%d" % (left, top),
                               ["kind=quadrant", "keep-left=%d" % left, "keep-top=%d" % top],
                               lambda a, l=left, t=top: quadrant(a, l, t)))
        for name, args, model in models:
            tool("mirror", *args, p("pic.bmp"), p("alpha.pgm"), p("out.ppm"))
            tool("mirror", *args, "out=alpha", p("pic.bmp"), p("alpha.pgm"), p("out.pgm"))
            check("%s %dx%d picture" % (name, w, h), load(p("out.ppm")), model(pic))
            check("%s %dx%d alpha" % (name, w, h), load(p("out.pgm"), True), model(alpha))

    # Planes to and from 24 bits, and the 32-bit join.
    pic = noise(9, 13)
    pic[2:5, 3:7, 2] = 0  # blue bytes of zero for the mask
    alpha = noise(9, 13, 1)
    save(p("pic.bmp"), pic)
    save(p("alpha.pgm"), alpha)
    tool("expand-plane", p("alpha.pgm"), p("out.ppm"))
    check("AllocExpandedPlane", load(p("out.ppm")), np.repeat(alpha[:, :, None], 3, axis=2))
    tool("take-plane", "kind=blue", p("pic.bmp"), p("out.pgm"))
    check("TakePlaneFrom24", load(p("out.pgm"), True), pic[:, :, 2])
    tool("take-plane", "kind=mask", p("pic.bmp"), p("out.pgm"))
    check("MaskPlaneFrom24", load(p("out.pgm"), True), np.where(pic[:, :, 2] != 0, 255, 0))
    tool("alpha32", p("pic.bmp"), p("alpha.pgm"), p("out.raw"))
    raw = np.fromfile(p("out.raw"), np.uint8).reshape(9, 13, 4)[::-1]
    check("CombineAlpha32", raw, np.dstack([pic[:, :, 2], pic[:, :, 1], pic[:, :, 0], alpha]))
    tool("alpha32", "split=1", p("pic.bmp"), p("alpha.pgm"), p("out.ppm"))
    tool("alpha32", "split=1", "out=alpha", p("pic.bmp"), p("alpha.pgm"), p("out.pgm"))
    check("SplitAlpha32 colours", load(p("out.ppm")), pic)
    check("SplitAlpha32 plane", load(p("out.pgm"), True), alpha)

    # ImageMagick's BMPs at 1, 4 and 8 bits, plain and run-length coded, to 24 bits.
    base = noise(21, 37)
    save(p("base.png"), base)
    for name, options in (("1 bit", ["-colors", "2", "-type", "Palette", "BMP3:%s"]),
                          ("4 bits", ["-colors", "16", "-type", "Palette", "BMP3:%s"]),
                          ("8 bits", ["-colors", "200", "-type", "Palette", "BMP3:%s"]),
                          ("RLE8", ["-colors", "200", "-type", "Palette", "-compress", "RLE", "BMP3:%s"]),
                          ("RLE4", ["-colors", "16", "-type", "Palette", "-compress", "RLE", "BMP3:%s"])):
        target = p("im.bmp")
        subprocess.run(["convert", p("base.png")] + options[:-1] + [options[-1] % target], check=True)
        rgb = subprocess.run(["convert", target, "-depth", "8", "rgb:-"], check=True, stdout=subprocess.PIPE).stdout
        want = np.frombuffer(rgb, np.uint8).reshape(21, 37, 3)
        tool("to24", "through=convert", target, p("out.ppm"))
        check("ConvertToDIB24 of ImageMagick's %s" % name, load(p("out.ppm")), want)
        if name == "8 bits":
            # DrawDib shows the index values as grey levels.
            indices = np.asarray(Image.open(target))
            tool("to24", "through=drawdib", target, p("out.ppm"))
            check("RenderWholeDIBThroughDrawDib of an 8-bit picture", load(p("out.ppm")),
                  np.repeat(indices[:, :, None], 3, axis=2))
        elif name in ("1 bit", "4 bits"):
            tool("to24", "through=drawdib", target, p("out.ppm"))
            check("RenderWholeDIBThroughDrawDib of ImageMagick's %s" % name, load(p("out.ppm")), want)

if failures:
    print("\n".join(failures))
    sys.exit(1)
