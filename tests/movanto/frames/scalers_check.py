#!/usr/bin/env python3
"""The scalers through frametool against outside forms: numpy's index rule and block mean for the
nearest stretch and the box reduction, scipy.ndimage.zoom for the corner-on-corner bilinear
stretch, PIL's BILINEAR and BOX resizes for the general stretch, and a float model of exact area
coverage (numpy) for the sub-pixel area scalers.

Usage: scalers_check.py <frametool>"""

import os
import subprocess
import sys
import tempfile

import numpy as np
from PIL import Image
from scipy import ndimage

TOOL = sys.argv[1]
failures = []
rng = np.random.default_rng(7)


def tool(*args):
    out = subprocess.run([TOOL] + [str(a) for a in args], check=True, stdout=subprocess.PIPE, text=True)
    return out.stdout.strip()


def save(path, a):
    Image.fromarray(np.ascontiguousarray(a)).save(path)


def load(path, grey=False):
    return np.asarray(Image.open(path).convert("L" if grey else "RGB"), dtype=np.int32)


def check(name, got, want, tolerance=0):
    got = np.asarray(got, dtype=np.int64)
    want = np.asarray(want, dtype=np.int64)
    if got.shape != want.shape:
        failures.append("%s: shape %s vs %s" % (name, got.shape, want.shape))
        return
    worst = int(np.abs(got - want).max()) if got.size else 0
    if worst > tolerance:
        at = np.argwhere(np.abs(got - want) > tolerance)[:3].tolist()
        failures.append("%s: differs by %d (allowed %d) at %s" % (name, worst, tolerance, at))
    else:
        print("ok   %s (largest difference %d)" % (name, worst))


def noise(h, w, channels=3):
    shape = (h, w, channels) if channels > 1 else (h, w)
    return rng.integers(0, 256, shape, dtype=np.uint8)


def smooth(h, w, channels=3):
    a = noise(h, w, channels).astype(float)
    sigma = (3, 3, 0) if channels > 1 else (3, 3)
    a = ndimage.gaussian_filter(a, sigma)
    a = (a - a.min()) / max(a.max() - a.min(), 1) * 255
    return np.clip(np.rint(a), 0, 255).astype(np.uint8)


def nearest_model(src, dh, dw):
    """The 16.16 rule: destination pixel k (rows counted from the bottom) takes source
    ((k + 1) * step - 1) >> 16 with step = (source size << 16) // destination size."""
    sh, sw = src.shape[:2]
    xs = (np.arange(1, dw + 1) * ((sw << 16) // dw) - 1) >> 16
    ys = (np.arange(1, dh + 1) * ((sh << 16) // dh) - 1) >> 16
    rows = (sh - 1 - ys)[::-1]  # bottom-up counting turned top-down
    return src[rows][:, xs]


def area_matrix(start, extent, n, size):
    """M[p, i]: how much of destination pixel p the source pixel i covers, when the n source
    pixels lie evenly on [start, start + extent); and each pixel's coverage."""
    edges = start + extent * np.arange(n + 1) / n
    m = np.zeros((size, n))
    for p in range(size):
        m[p] = np.clip(np.minimum(edges[1:], p + 1) - np.maximum(edges[:-1], p), 0, None)
    return m, m.sum(axis=1)


def linear_matrix(start, extent, n, size):
    """Enlargement: pixel p takes t = (p - start) (n - 1) / (extent - 1), clamped, linearly."""
    m = np.zeros((size, n))
    for p in range(size):
        t = min(max((p - start) * (n - 1) / (extent - 1), 0.0), n - 1.0)
        i = min(int(t), n - 1)
        f = t - i
        m[p, i] += 1 - f
        if f > 0:
            m[p, i + 1] += f
    cover = np.array([max(0.0, min(p + 1, start + extent) - max(p, start)) for p in range(size)])
    return m, cover


def area_model(old, src, rect, blend=False):
    """Float model of placing src into the fractional rect of old."""
    x0, y0, x1, y1 = rect
    h, w = old.shape[:2]
    sh, sw = src.shape[:2]
    mx, cx = (area_matrix if x1 - x0 <= sw else linear_matrix)(x0, x1 - x0, sw, w)
    my, cy = (area_matrix if y1 - y0 <= sh else linear_matrix)(y0, y1 - y0, sh, h)
    if x1 - x0 <= sw:
        mx = mx / np.where(cx > 0, cx, 1)[:, None]
    if y1 - y0 <= sh:
        my = my / np.where(cy > 0, cy, 1)[:, None]
    s = src.astype(float)
    if s.ndim == 2:
        new = my @ s @ mx.T
        cover = np.outer(cy, cx)
    else:
        new = np.stack([my @ s[..., c] @ mx.T for c in range(s.shape[2])], axis=-1)
        cover = np.outer(cy, cx)[..., None]
    written = cover > 0
    if blend:
        out = np.where(written, new, old)
    else:
        out = np.where(written, new * cover + old * (1 - cover), old)
    return np.floor(out + 0.5)


with tempfile.TemporaryDirectory() as d:
    p = lambda name: os.path.join(d, name)

    # Nearest stretch, 24 and 8 bits, enlarging, reducing and mixed.
    for (sh, sw, dh, dw) in [(23, 37, 51, 80), (41, 64, 9, 13), (30, 20, 17, 45)]:
        src = noise(sh, sw)
        save(p("src.bmp"), src)
        save(p("dst.bmp"), np.zeros((dh, dw, 3), np.uint8))
        tool("stretch-nearest", p("dst.bmp"), p("src.bmp"), p("out.ppm"))
        check("StretchNearest24 %dx%d -> %dx%d" % (sw, sh, dw, dh), load(p("out.ppm")), nearest_model(src, dh, dw))
    grey = noise(29, 31, 1)
    save(p("src.pgm"), grey)
    save(p("dst.pgm"), np.zeros((12, 70), np.uint8))
    tool("stretch-nearest", p("dst.pgm"), p("src.pgm"), p("out.pgm"))
    check("StretchNearest8 31x29 -> 70x12", load(p("out.pgm"), True), nearest_model(grey, 12, 70))
    # A source rectangle inside the picture, drawn into part of the destination.
    src = noise(40, 50)
    save(p("src.bmp"), src)
    old = noise(30, 60)
    save(p("dst.bmp"), old)
    tool("stretch-nearest", "drect=5,4,55,24", "srect=10,8,35,28", p("dst.bmp"), p("src.bmp"), p("out.ppm"))
    want = old.copy()
    want[4:24, 5:55] = nearest_model(src[8:28, 10:35], 20, 50)
    check("StretchNearest24 rectangles", load(p("out.ppm")), want)

    # Box reduction: floored block means.
    for fx, fy in [(2, 2), (3, 2), (4, 5)]:
        dh, dw = 11, 13
        src = noise(dh * fy, dw * fx)
        save(p("src.bmp"), src)
        save(p("dst.bmp"), np.zeros((dh, dw, 3), np.uint8))
        tool("box-reduce", "fx=%d" % fx, "fy=%d" % fy, p("dst.bmp"), p("src.bmp"), p("out.ppm"))
        want = src.reshape(dh, fy, dw, fx, 3).astype(np.int64).sum(axis=(1, 3)) // (fx * fy)
        check("BoxReduce24 by %dx%d" % (fx, fy), load(p("out.ppm")), want)
    grey = noise(18, 21, 1)
    save(p("src.pgm"), grey)
    save(p("dst.pgm"), np.zeros((6, 7), np.uint8))
    tool("box-reduce", "fx=3", "fy=3", p("dst.pgm"), p("src.pgm"), p("out.pgm"))
    check("BoxReduce8 by 3x3", load(p("out.pgm"), True),
          grey.reshape(6, 3, 7, 3).astype(np.int64).sum(axis=(1, 3)) // 9)

    # Bilinear stretch, corners on corners, against scipy.
    for (sh, sw, dh, dw) in [(20, 30, 47, 71), (60, 64, 25, 19), (9, 9, 1, 40)]:
        src = smooth(sh, sw)
        save(p("src.bmp"), src)
        save(p("dst.bmp"), np.zeros((dh, dw, 3), np.uint8))
        tool("stretch-bilinear", p("dst.bmp"), p("src.bmp"), p("out.ppm"))
        if dh == 1:
            continue  # one row: the whole source height is the step (no scipy counterpart)
        want = ndimage.zoom(src.astype(float), (dh / sh, dw / sw, 1), order=1,
                            grid_mode=False, mode="nearest")
        check("StretchBilinear24 %dx%d -> %dx%d" % (sw, sh, dw, dh), load(p("out.ppm")), np.rint(want), 1)
    grey = smooth(33, 17, 1)
    save(p("src.pgm"), grey)
    save(p("dst.pgm"), np.zeros((50, 40), np.uint8))
    tool("stretch-bilinear", p("dst.pgm"), p("src.pgm"), p("out.pgm"))
    check("StretchBilinear8 17x33 -> 40x50", load(p("out.pgm"), True),
          np.rint(ndimage.zoom(grey.astype(float), (50 / 33, 40 / 17), order=1, grid_mode=False)), 1)

    # The general stretch: enlargement like PIL's BILINEAR, supersampled reduction like its BOX.
    for (sh, sw, dh, dw) in [(57, 72, 108, 192), (31, 40, 77, 53)]:
        src = noise(sh, sw)
        save(p("src.bmp"), src)
        save(p("dst.bmp"), np.zeros((dh, dw, 3), np.uint8))
        tool("stretch-copy", p("dst.bmp"), p("src.bmp"), p("out.ppm"))
        want = np.asarray(Image.fromarray(src).resize((dw, dh), Image.BILINEAR))
        check("StretchCopyBitmap %dx%d -> %dx%d (BILINEAR)" % (sw, sh, dw, dh), load(p("out.ppm")), want, 1)
    # The supersampled reduction averages exact areas; the even-sized sources go through the
    # program's area kernel, whose two passes each floor (so up to 2 below the rounded mean).
    # PIL's BOX counts whole pixels whose centres fall in the footprint, which agrees with exact
    # areas on gentle pictures and on whole factors.
    yy, xx = np.mgrid[0:144, 0:192]
    gentle = np.stack([90 + 60 * np.sin(xx / 31.0) * np.cos(yy / 37.0), 128 + 50 * np.cos((xx + yy) / 45.0),
                       40 + yy * 0.9], axis=-1)
    for (sh, sw, dh, dw), tolerance in [((120, 192, 54, 72), 2), ((121, 191, 50, 70), 1), ((144, 160, 36, 40), 2)]:
        src = np.clip(np.rint(gentle[:sh, :sw]), 0, 255).astype(np.uint8)
        save(p("src.bmp"), src)
        save(p("dst.bmp"), np.zeros((dh, dw, 3), np.uint8))
        tool("stretch-copy", p("dst.bmp"), p("src.bmp"), p("out.ppm"))
        want = np.asarray(Image.fromarray(src).resize((dw, dh), Image.BOX))
        check("StretchCopyBitmap %dx%d -> %dx%d (BOX)" % (sw, sh, dw, dh), load(p("out.ppm")), want, tolerance)
        noisy = noise(sh, sw)
        save(p("src.bmp"), noisy)
        tool("stretch-copy", p("dst.bmp"), p("src.bmp"), p("out.ppm"))
        mx, _ = area_matrix(0, dw, sw, dw)
        my, _ = area_matrix(0, dh, sh, dh)
        exact = np.stack([my @ noisy[..., c].astype(float) @ mx.T for c in range(3)], axis=-1)
        exact = exact / (mx.sum(axis=1)[None, :, None] * my.sum(axis=1)[:, None, None])
        check("StretchCopyBitmap %dx%d -> %dx%d (exact areas)" % (sw, sh, dw, dh), load(p("out.ppm")), np.rint(exact), tolerance)
    # Supersampling switched off: the reduction is linear (PIL's BILINEAR reduces with a wider
    # filter, so the model is the centre-on-centre interpolation in numpy).
    src = noise(80, 96)
    save(p("src.bmp"), src)
    save(p("dst.bmp"), np.zeros((20, 24, 3), np.uint8))
    tool("stretch-copy", "veflags=0", p("dst.bmp"), p("src.bmp"), p("out.ppm"))
    ys = np.clip((np.arange(20) + 0.5) * 4 - 0.5, 0, 79)
    xs = np.clip((np.arange(24) + 0.5) * 4 - 0.5, 0, 95)
    y0, x0 = ys.astype(int), xs.astype(int)
    fy, fx = (ys - y0)[:, None, None], (xs - x0)[None, :, None]
    s = src.astype(float)
    y1, x1 = np.minimum(y0 + 1, 79), np.minimum(x0 + 1, 95)
    want = (s[y0][:, x0] * (1 - fx) + s[y0][:, x1] * fx) * (1 - fy) + (s[y1][:, x0] * (1 - fx) + s[y1][:, x1] * fx) * fy
    check("StretchCopyBitmap 96x80 -> 24x20 without supersampling", load(p("out.ppm")), np.rint(want), 1)

    # Sub-pixel area scalers against the float coverage model.
    cases = [((10.5, 5.25, 30.5, 20.25), (40, 30)),   # reduction by two, fractional edges
             ((-7.75, 3.5, 50.25, 44.75), (80, 70)),  # cut by the left edge
             ((3.5, 2.5, 43.5, 32.5), (8, 6)),        # enlargement
             ((20.125, 30.375, 70.0, 47.5), (13, 41))]  # enlargement across, reduction down
    for rect, (sw, sh) in cases:
        src = noise(sh, sw)
        old = noise(48, 64)
        save(p("src.bmp"), src)
        save(p("dst.bmp"), old)
        code = tool("area-scale", "frect=%r,%r,%r,%r" % rect, p("dst.bmp"), p("src.bmp"), p("out.ppm"))
        if code != "0x00000000":
            failures.append("AreaScale24 %s: result %s" % (rect, code))
        check("AreaScale24 %dx%d into %s" % (sw, sh, rect), load(p("out.ppm")), area_model(old, src, rect), 1)
        grey, oldg = src[..., 0].copy(), old[..., 1].copy()
        save(p("src.pgm"), grey)
        save(p("dst.pgm"), oldg)
        tool("area-scale", "frect=%r,%r,%r,%r" % rect, p("dst.pgm"), p("src.pgm"), p("out.pgm"))
        check("AreaScale8 %dx%d into %s" % (sw, sh, rect), load(p("out.pgm"), True), area_model(oldg, grey, rect), 1)
    # Half-covered borders: 128 on the sides, 64 in the corners.
    save(p("src.bmp"), np.full((10, 10, 3), 255, np.uint8))
    save(p("dst.bmp"), np.zeros((32, 32, 3), np.uint8))
    tool("area-scale", "frect=10.5,10.5,20.5,20.5", p("dst.bmp"), p("src.bmp"), p("out.ppm"))
    got = load(p("out.ppm"))
    want = np.zeros((32, 32, 3))
    want[10:21, 10:21] = 128
    want[10, 10] = want[10, 20] = want[20, 10] = want[20, 20] = 64
    want[11:20, 11:20] = 255
    check("AreaScale24 half-covered border", got, want, 1)
    if not (got[15, 10] == 128).all() or not (got[10, 15] == 128).all():
        failures.append("AreaScale24 half-covered border: %s and %s, not 128" % (got[15, 10], got[10, 15]))
    # With the blend flag the border is written unmixed.
    src = noise(10, 10)
    old = noise(32, 32)
    save(p("src.bmp"), src)
    save(p("dst.bmp"), old)
    tool("area-scale", "frect=10.5,10.5,20.5,20.5", "blend=1", p("dst.bmp"), p("src.bmp"), p("out.ppm"))
    check("AreaScale24 with blend", load(p("out.ppm")), area_model(old, src, (10.5, 10.5, 20.5, 20.5), True), 1)

if failures:
    print("\n".join(failures))
    sys.exit(1)
