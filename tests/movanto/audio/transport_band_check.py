#!/usr/bin/python3
"""Checks the pixels of a painted band (ImageMagick's txt: form of a PNG capture, read from
stdin) against the band picture resampled here: per destination column an interval of band
columns (asin arc of a cylinder or a shifted flat strip), averaged with the fractional weights.

Arguments: band.bmp (24-bit) deflection style(0 flat, 1 cylinder) x0 y0 w h (the band's place
in the capture). Exit status 1 when a channel differs by more than 1.
"""
import math
import re
import struct
import sys

import numpy as np


def read_bmp(path):
    data = open(path, "rb").read()
    offset = struct.unpack_from("<I", data, 10)[0]
    width, height = struct.unpack_from("<ii", data, 18)
    bpp = struct.unpack_from("<H", data, 28)[0]
    assert bpp == 24, bpp
    stride = (24 * width + 31) // 32 * 4
    rows = np.frombuffer(data, np.uint8, stride * abs(height), offset).reshape(abs(height), stride)
    return rows[:, :width * 3].reshape(abs(height), width, 3).astype(float)  # bottom-up, BGR


def interval(j, w, b, d, style):
    d = max(-0.9, min(0.9, d))
    if style == 1:
        v = (1 - d) * b * 0.25
        k = (b * 0.5 - 0.01) / math.pi
        return (v + (math.asin(j * 2 / (w + 0.01) - 1) + math.pi / 2) * k,
                v + (math.asin((j + 0.99) * 2 / (w + 0.01) - 1) + math.pi / 2) * k)
    s0 = d * (b - w) * (-0.5) + b * 0.5 - w * 0.5 + j
    return s0, s0 + 1


def model(band, d, style, w, h):
    b = band.shape[1]
    out = np.zeros((h, w, 3))  # bottom-up rows
    for j in range(w):
        s0, s1 = interval(j, w, b, d, style)
        cols, weights = [], []
        x = s0
        while True:
            c = math.ceil(x)
            if x + 0.01 < c:
                cols.append(min(max(math.floor(x), 0), b - 1))
                weights.append(c - x)
            x = c + 0.01
            if not x < s1:
                break
        total = max(sum(weights), 0.0001)
        rows = min(h, band.shape[0])
        acc = np.zeros((rows, 3))
        for col, wt in zip(cols, weights):
            acc += band[:rows, col] * wt
        v = acc / total
        out[:rows, j] = np.clip(np.sign(v) * np.floor(np.abs(v) + 0.5), 0, 255)
    return out


def main():
    band_path, d, style, x0, y0, w, h = sys.argv[1:8]
    d, style, x0, y0, w, h = float(d), int(style), int(x0), int(y0), int(w), int(h)
    band = read_bmp(band_path)
    want = model(band, d, style, w, h)[::-1]  # top-down, BGR
    got = np.zeros((h, w, 3))
    pat = re.compile(r"^(\d+),(\d+):\s*\((\d+),(\d+),(\d+)")
    for line in sys.stdin:
        m = pat.match(line)
        if not m:
            continue
        x, y = int(m.group(1)) - x0, int(m.group(2)) - y0
        if 0 <= x < w and 0 <= y < h:
            r, g, bl = int(m.group(3)), int(m.group(4)), int(m.group(5))
            got[y, x] = (bl, g, r)
    diff = np.abs(got - want)
    worst = diff.max()
    if worst > 1:
        y, x, ch = np.unravel_index(np.argmax(diff), diff.shape)
        print(f"pixel ({x},{y}) channel {ch}: capture {got[y, x, ch]}, model {want[y, x, ch]}; "
              f"{int((diff > 1).sum())} channels off")
        sys.exit(1)
    print(f"largest difference {worst}")


if __name__ == "__main__":
    main()
