#!/usr/bin/python3
"""Judges the image library's neighbourhood filters by opencv's filter2D and scipy's correlate.

FILE W H C: records one after the other, each a line of text "int KR KC AX AY SHIFT" or
"float KR KC AX AY" followed by the kernel (KR x KC little-endian int32 or float32), then the
source picture and the filtered one (H rows of W * C bytes each). Integer kernels are compared
exactly with filter2D (BORDER_REPLICATE) and a floored shift; float kernels on the interior
within 1 with filter2D and with scipy.ndimage.correlate. Prints "key value" lines.
"""

import sys

import cv2
import numpy as np
from scipy import ndimage


def main(path, w, h, c):
    data = open(path, "rb").read()
    at = 0
    int_diff = 0
    float_err = 0.0
    scipy_err = 0.0
    records = 0
    size = w * h * c
    while at < len(data):
        end = data.index(b"\n", at)
        words = data[at:end].decode().split()
        at = end + 1
        kind, kr, kc, ax, ay = words[0], *map(int, words[1:5])
        dtype = np.int32 if kind == "int" else np.float32
        kernel = np.frombuffer(data, dtype=dtype, count=kr * kc, offset=at).reshape(kr, kc)
        at += 4 * kr * kc
        src = np.frombuffer(data, dtype=np.uint8, count=size, offset=at).reshape(h, w, c)
        at += size
        got = np.frombuffer(data, dtype=np.uint8, count=size, offset=at).reshape(h, w, c)
        at += size
        records += 1
        planes = [src[:, :, i].astype(np.float64) for i in range(c)]
        if kind == "int":
            shift = int(words[5])
            want = np.stack([cv2.filter2D(p, cv2.CV_64F, kernel.astype(np.float64), anchor=(ax, ay),
                                          borderType=cv2.BORDER_REPLICATE) for p in planes], axis=2)
            want = np.clip(np.floor(np.rint(want) / (1 << shift)), 0, 255).astype(np.uint8)
            int_diff += int(np.count_nonzero(want != got))
        else:
            k64 = kernel.astype(np.float64)
            inner = (slice(ay, h - kr + 1 + ay), slice(ax, w - kc + 1 + ax))
            for i, p in enumerate(planes):
                a = cv2.filter2D(p, cv2.CV_64F, k64, anchor=(ax, ay), borderType=cv2.BORDER_REPLICATE)
                origin = (kr // 2 - ay, kc // 2 - ax)
                b = ndimage.correlate(p, k64, mode="nearest", origin=origin)
                g = got[:, :, i].astype(np.float64)
                if g[inner].size:
                    float_err = max(float_err, float(np.abs(np.clip(a, 0, 255)[inner] - g[inner]).max()))
                    scipy_err = max(scipy_err, float(np.abs(np.clip(b, 0, 255)[inner] - g[inner]).max()))
    print("records", records)
    print("int_differences", int_diff)
    print("float_error", float_err)
    print("scipy_error", scipy_err)


if __name__ == "__main__":
    main(sys.argv[1], *map(int, sys.argv[2:5]))
