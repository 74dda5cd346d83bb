"""Judges the video monitor on the X screen.

Arguments: screen.png reference.png skin.bmp wx wy ww wh vx vy vw vh
The monitor's client area lies at (wx, wy) on the screen with the size ww x wh, its video area
at (vx, vy) of the screen with the size vw x vh. The reference is ffmpeg's frame scaled to the
video area. Prints "psnr <dB>" of the video area against the reference and "corners <worst
difference>" between the client area's four corner pixels and the skin bitmap's.
"""
import sys

import numpy
from PIL import Image

screen_path, reference_path, skin_path = sys.argv[1:4]
wx, wy, ww, wh, vx, vy, vw, vh = (int(v) for v in sys.argv[4:12])

screen = numpy.asarray(Image.open(screen_path).convert("RGB"), dtype=numpy.int32)
video = screen[vy:vy + vh, vx:vx + vw]
reference = numpy.asarray(Image.open(reference_path).convert("RGB"), dtype=numpy.int32)
mse = float(((video - reference) ** 2).mean())
print("psnr", 99.0 if mse == 0 else round(10 * numpy.log10(255.0 ** 2 / mse), 2))

skin = numpy.asarray(Image.open(skin_path).convert("RGB"), dtype=numpy.int32)
sh, sw = skin.shape[:2]
pairs = [((wy, wx), (0, 0)), ((wy, wx + ww - 1), (0, sw - 1)), ((wy + wh - 1, wx), (sh - 1, 0)),
         ((wy + wh - 1, wx + ww - 1), (sh - 1, sw - 1))]
print("corners", max(int(numpy.abs(screen[a] - skin[b]).max()) for a, b in pairs))
