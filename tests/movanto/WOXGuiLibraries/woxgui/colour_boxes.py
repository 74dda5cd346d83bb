#!/usr/bin/python3
"""Finds solid colours in a picture.

Usage: colour_boxes.py PICTURE NAME=R,G,B ...
Prints for every NAME the bounding box of the pixels of exactly that colour as
"NAME left top right bottom" (right and bottom exclusive), or "NAME none".
"""

import sys

import numpy as np
from PIL import Image


def main():
    pixels = np.asarray(Image.open(sys.argv[1]).convert("RGB")).astype(np.int32)
    for arg in sys.argv[2:]:
        name, colour = arg.split("=")
        r, g, b = (int(v) for v in colour.split(","))
        mask = (pixels[:, :, 0] == r) & (pixels[:, :, 1] == g) & (pixels[:, :, 2] == b)
        ys, xs = np.nonzero(mask)
        if len(xs) == 0:
            print(name, "none")
        else:
            print(name, xs.min(), ys.min(), xs.max() + 1, ys.max() + 1)


if __name__ == "__main__":
    main()
