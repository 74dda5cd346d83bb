#!/usr/bin/env python3
"""numpy forms of the line-pair anti-flicker filter and the key alpha, written from their
descriptions, for the composition kernel tests.
Usage: composition_reference.py antiflicker <in.raw> <out.raw> <width> <rows> <stride>
       composition_reference.py key <in.raw> <out.raw> <width> <rows> <stride> <kind> <low> <high> [6 limits]
Pictures are raw memory rows of B, G, R bytes; the key's output is width x rows alpha bytes."""
import sys

import numpy as np

mode, src, dst = sys.argv[1], sys.argv[2], sys.argv[3]
width, rows, stride = (int(v) for v in sys.argv[4:7])
data = np.fromfile(src, dtype=np.uint8)
pix = data[: rows * stride].reshape(rows, stride)[:, : 3 * width].reshape(rows, width, 3).astype(np.int64)

if mode == "antiflicker":
    out = data.copy().reshape(-1)
    for y in range(0, rows - 1, 2):
        a, b = pix[y], pix[y + 1]
        d = np.abs(a - b).sum(axis=1) * 128 // 256
        d = np.minimum(d, 127)[:, None]
        na = (b * d + a * (256 - d)) >> 8
        nb = (b * (256 - d) + a * d) >> 8
        out[y * stride: y * stride + 3 * width] = na.reshape(-1)
        out[(y + 1) * stride: (y + 1) * stride + 3 * width] = nb.reshape(-1)
    out.astype(np.uint8).tofile(dst)
elif mode == "key":
    kind = sys.argv[7]
    low, high = int(sys.argv[8]), int(sys.argv[9])
    B, G, R = pix[..., 0], pix[..., 1], pix[..., 2]
    if kind == "range":
        rl, rh, bl, bh, gl, gh = (int(v) for v in sys.argv[10:16])
        inside = (R >= rl - 5) & (R <= rh + 5) & (B >= bl - 5) & (B <= bh + 5) & (G >= gl - 5) & (G <= gh + 5)
        alpha = np.where(inside, 0, 255)
    elif kind == "opaque":
        alpha = np.full(R.shape, 255)
    else:
        # Integer division truncating toward zero, as the description's integer arithmetic.
        def tdiv(a, b):
            return np.sign(a) * (np.abs(a) // b)
        d = {"bright": tdiv(2 * (R + G + B), 3), "dark": 510 - tdiv(2 * (R + G + B), 3),
             "blue": 2 * B - R - G, "green": 2 * G - R - B}[kind]
        c = 16777216 // (high - low) if low < high else 65536
        ramp = (65280 - (((d - low) * c) >> 16) * 255) >> 8
        alpha = np.where(d <= low, 255, np.where(d > high, 0, ramp))
    alpha.astype(np.uint8).tofile(dst)
