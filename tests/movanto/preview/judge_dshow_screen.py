"""Judges a filter-graph display mode's picture on the X screen.

Arguments: screen.png x y width height reference.bgr left pic_width
The window lies at (x, y) on the screen with the given size; the reference (raw BGR24 of
pic_width x height) is expected at column left of the window, black beside it. Prints
"psnr <dB>" of the whole window against that.
"""
import sys

import numpy
from PIL import Image

screen_path = sys.argv[1]
x, y, w, h = (int(v) for v in sys.argv[2:6])
reference_path = sys.argv[6]
left, pw = int(sys.argv[7]), int(sys.argv[8])

screen = numpy.asarray(Image.open(screen_path).convert("RGB"), dtype=numpy.int32)
window = screen[y:y + h, x:x + w]
expected = numpy.zeros((h, w, 3), dtype=numpy.int32)
reference = numpy.fromfile(reference_path, dtype=numpy.uint8).reshape(h, pw, 3).astype(numpy.int32)
expected[:, left:left + pw] = reference[:, :, ::-1]  # BGR to the screen's RGB
if window.shape != expected.shape:
    print("psnr 0")
else:
    mse = float(((window - expected) ** 2).mean())
    print("psnr", 99.0 if mse == 0 else 10 * numpy.log10(255.0 ** 2 / mse))
