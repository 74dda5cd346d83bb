#!/usr/bin/python3
"""The picture pre-processing's formulas in numpy, outside the program.

  preprocess_check.py redeye IN OUT WIDTH HEIGHT X0 Y0 X1 Y1
  preprocess_check.py deinterlace IN OUT WIDTH HEIGHT PARITY
  preprocess_check.py fields IN OUT WIDTH HEIGHT KEEP_TOP

IN and OUT are top-down BGR bytes (3 x WIDTH per line, no padding), for fields YUY2 rows
(2 x WIDTH bytes per line, top-down), of which the top field (KEEP_TOP 1) or the bottom one is
kept and the other rebuilt with the five-tap filter.
"""
import os
import sys

import numpy as np

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "frames"))
from deinterlace_model import model  # noqa: E402


def load(path, w, h):
    return np.fromfile(path, dtype=np.uint8).reshape(h, w, 3).astype(np.float64)


def redeye(pic, x0, y0, x1, y1):
    h, w, _ = pic.shape
    out = pic.copy()
    if not (0 <= x0 < x1 <= w and 0 <= y0 < y1 <= h):
        return out
    cx = (x0 + x1) // 2
    rx = cx - x0
    cy = (y0 + y1 - 1) // 2
    ry = (y1 - y0 + 1) // 2
    if rx <= 0 or ry <= 0:
        return out
    k = np.array([0.4, 0.5, 0.2])  # blue, green, red
    ys, xs = np.mgrid[y0:y1, x0:x1]
    d = np.sqrt(((xs - cx) / rx) ** 2 + ((ys - cy) / ry) ** 2)
    block = pic[y0:y1, x0:x1]
    m = block.min(axis=2, keepdims=True)
    dd = d[..., None]
    new = np.trunc(((block - m) * k + m) * (1 - dd) + block * dd)
    inside = (d < 1)[..., None]
    out[y0:y1, x0:x1] = np.where(inside, new, block)
    return out


def deinterlace(pic, parity):
    h = pic.shape[0]
    out = pic.copy()
    for y in range(1 - parity, h, 2):
        above = pic[y - 1] if y > 0 else None
        below = pic[y + 1] if y + 1 < h else None
        if above is not None and below is not None:
            out[y] = np.floor((above + below) / 2)
        elif above is not None or below is not None:
            out[y] = above if above is not None else below
    return out


def fields(mem, keep_top):
    """A top-down frame's fields rebuilt by the deinterlacer's filter."""
    return model(mem, keep_top, bottom_up=False)


def main():
    kind, src, dst, w, h = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4]), int(sys.argv[5])
    if kind == "fields":
        mem = np.fromfile(src, dtype=np.uint8).reshape(h, 2 * w)
        fields(mem, sys.argv[6] == "1").astype(np.uint8).tofile(dst)
        return
    pic = load(src, w, h)
    if kind == "redeye":
        out = redeye(pic, *map(int, sys.argv[6:10]))
    else:
        out = deinterlace(pic, int(sys.argv[6]))
    out.astype(np.uint8).tofile(dst)


if __name__ == "__main__":
    main()
