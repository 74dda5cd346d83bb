"""Judges the compatibility mode's picture on the X screen.

Arguments: screen.png capture.png x y width height reference.rgb left top pic_width pic_height
The window lies at (x, y) on the screen with the given size; the picture at (left, top) of the
window with the given size, the rest must be black. Prints "bars <worst bar value>", "psnr <dB>"
of the picture against the reference (raw RGB24 of the picture's size) and "capture <worst
difference>" between the window on the screen and the program's own capture of it.
"""
import sys

import numpy
from PIL import Image

screen_path, capture_path = sys.argv[1], sys.argv[2]
x, y, w, h = (int(v) for v in sys.argv[3:7])
reference_path = sys.argv[7]
left, top, pw, ph = (int(v) for v in sys.argv[8:12])

screen = numpy.asarray(Image.open(screen_path).convert("RGB"), dtype=numpy.int32)
window = screen[y:y + h, x:x + w]
mask = numpy.ones((h, w), dtype=bool)
mask[top:top + ph, left:left + pw] = False
print("bars", int(window[mask].max()) if mask.any() else 0)

picture = window[top:top + ph, left:left + pw]
reference = numpy.fromfile(reference_path, dtype=numpy.uint8).reshape(ph, pw, 3).astype(numpy.int32)
mse = float(((picture - reference) ** 2).mean())
print("psnr", 99.0 if mse == 0 else 10 * numpy.log10(255.0 ** 2 / mse))

capture = numpy.asarray(Image.open(capture_path).convert("RGB"), dtype=numpy.int32)
if capture.shape != window.shape:
    print("capture", 999)
else:
    print("capture", int(numpy.abs(capture - window).max()))
