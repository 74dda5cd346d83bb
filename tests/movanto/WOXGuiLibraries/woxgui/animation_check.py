#!/usr/bin/python3
"""Recomputes the colour-swap animation's pixels with numpy.

FILE holds records: width, height, level (three little-endian int32), then the snapshot and the
pixels the animation wrote (rows of 24-bit pixels rounded up to 4 bytes). The effect of every
pixel is its three bytes turned round (third, first, second); each written byte must be
(effect * L) >> 8 + (snapshot * (255 - L)) >> 8. Prints "mismatches N".
"""

import struct
import sys

import numpy as np


def main(path):
    data = open(path, "rb").read()
    at, mismatches = 0, 0
    while at < len(data):
        w, h, level = struct.unpack_from("<iii", data, at)
        at += 12
        stride = (w * 3 + 3) // 4 * 4
        size = stride * h
        snap = np.frombuffer(data, np.uint8, size, at).reshape(h, stride)[:, : w * 3].reshape(h, w, 3)
        got = np.frombuffer(data, np.uint8, size, at + size).reshape(h, stride)[:, : w * 3].reshape(h, w, 3)
        at += 2 * size
        effect = snap[:, :, [2, 0, 1]].astype(np.int64)
        want = (effect * level >> 8) + (snap.astype(np.int64) * (255 - level) >> 8)
        mismatches += int(np.count_nonzero(want != got))
    print("mismatches", mismatches)


if __name__ == "__main__":
    main(sys.argv[1])
