"""Compares two X screens that show the same picture through two display modes.

Arguments: first.png x y second.png x y width height
The window lies at (x, y) on each screen. Prints "psnr <dB>" of the second window against the
first and "bars <worst value>" of the columns 0-7 and the last 8 of the second window (black bars
beside a 4:3 picture in a 400x288 window).
"""
import sys

import numpy
from PIL import Image


def window(path, x, y, w, h):
    screen = numpy.asarray(Image.open(path).convert("RGB"), dtype=numpy.int32)
    return screen[y:y + h, x:x + w]


first = window(sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[7]), int(sys.argv[8]))
second = window(sys.argv[4], int(sys.argv[5]), int(sys.argv[6]), int(sys.argv[7]), int(sys.argv[8]))
mse = float(((first - second) ** 2).mean())
print("psnr", 99.0 if mse == 0 else 10 * numpy.log10(255.0 ** 2 / mse))
print("bars", int(max(second[:, :8].max(), second[:, -8:].max())))
# A window that shows nothing would match another that shows nothing: the picture must be there.
print("picture", int(second[:, 8:-8].max()))
