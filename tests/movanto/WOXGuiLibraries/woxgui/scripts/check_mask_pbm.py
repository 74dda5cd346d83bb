#!/usr/bin/python3
"""Compares a visibility mask written as a PBM file with the alpha of the PNG it was built from.

usage: check_mask_pbm.py picture.png mask.pbm

The mask's rows are padded to 16 bits; its first width columns must be set exactly where the
PNG's alpha is not 0, and the padding must be clear.
"""
import sys

import numpy
from PIL import Image


def main():
    alpha = numpy.asarray(Image.open(sys.argv[1]).convert("RGBA"))[:, :, 3]
    # In PBM a set bit is black; PIL reads black as 0.
    mask = ~numpy.asarray(Image.open(sys.argv[2]).convert("1"), dtype=bool)
    height, width = alpha.shape
    if mask.shape[0] != height or mask.shape[1] % 16 or mask.shape[1] < width:
        print(f"mask is {mask.shape[1]}x{mask.shape[0]} for a {width}x{height} picture")
        return 1
    wrong = numpy.count_nonzero(mask[:, :width] != (alpha > 0))
    padding = numpy.count_nonzero(mask[:, width:])
    if wrong or padding:
        print(f"{wrong} pixels differ, {padding} padding bits set")
        return 1
    print("ok")
    return 0


if __name__ == "__main__":
    sys.exit(main())
