#!/usr/bin/python3
"""Judges the image library's HLS conversion by colorsys and its dilation by scipy.

hls FILE: records of 6 bytes (r, g, b, h, l, s) from RGB to HLS, then after a line of
    nothing records of (h, l, s, r, g, b) from HLS to RGB; the file holds the two parts one after
    the other, the count of the first part given as the second argument.
dilate FILE W H C N: the source picture (rows of W * C bytes), then the dilated one after N passes.
Prints the largest differences as "key value" lines.
"""

import colorsys
import sys

import numpy as np


def hls(path, forward_count):
    data = np.fromfile(path, dtype=np.uint8).reshape(-1, 6)
    fwd, back = data[:forward_count], data[forward_count:]
    hue_err = light_err = sat_err = 0
    for r, g, b, h, l, s in fwd.astype(int):
        eh, el, es = colorsys.rgb_to_hls(r / 255.0, g / 255.0, b / 255.0)
        if es * 255.0 >= 1.0:  # a grey has no hue to compare
            d = abs(eh * 180.0 - h) % 180.0
            hue_err = max(hue_err, min(d, 180.0 - d))
        light_err = max(light_err, abs(el * 255.0 - l))
        sat_err = max(sat_err, abs(es * 255.0 - s))
    rgb_err = 0
    for h, l, s, r, g, b in back.astype(int):
        er, eg, eb = colorsys.hls_to_rgb(h / 180.0, l / 255.0, s / 255.0)
        rgb_err = max(rgb_err, abs(er * 255.0 - r), abs(eg * 255.0 - g), abs(eb * 255.0 - b))
    print("hue_error", hue_err)
    print("lightness_error", light_err)
    print("saturation_error", sat_err)
    print("rgb_error", rgb_err)


def dilate(path, w, h, c, n):
    from scipy import ndimage
    data = np.fromfile(path, dtype=np.uint8)
    src = data[: w * h * c].reshape(h, w, c)
    got = data[w * h * c:].reshape(h, w, c)
    want = src.copy()
    for _ in range(n):
        want = ndimage.grey_dilation(want, size=(3, 3, 1), mode="nearest")
    print("dilate_differences", int(np.count_nonzero(want != got)))


if __name__ == "__main__":
    if sys.argv[1] == "hls":
        hls(sys.argv[2], int(sys.argv[3]))
    else:
        dilate(sys.argv[2], *map(int, sys.argv[3:7]))
