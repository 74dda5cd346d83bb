#!/usr/bin/python3
"""Writes the palette effect's colour ramps into resources/Bitmaps/Palette.bmp (or the folder
given as the first argument): 768 x 260 pixels, 24-bit, bottom-up rows written field by field, so
the output has the same bytes on every run.

Stored row r is ramp r. Entry 767 - (blue + green + red) recolours a pixel, so the right end of
a ramp takes the darkest pixels: every ramp runs from a light tone on the left to a dark one on
the right. The ramps sweep the hue circle at four saturations and with five curves, 260 in all.
"""

import colorsys
import os
import struct
import sys

import numpy as np

WIDTH, HEIGHT = 768, 260


def ramp(index):
    hue = (index % 13) / 13.0
    saturation = (0.25, 0.5, 0.75, 1.0)[(index // 13) % 4]
    curve = (1.0, 0.6, 1.6, 0.35, 2.5)[(index // 52) % 5]
    t = np.linspace(0.0, 1.0, WIDTH)
    value = (1.0 - t) ** curve
    rgb = np.array([colorsys.hsv_to_rgb((hue + 0.15 * x) % 1.0, saturation, v) for x, v in zip(t, value)])
    return np.clip(np.round(rgb * 255.0), 0, 255).astype(np.uint8)


def write_bmp(path, rows):
    """rows[r] is stored row r (the file's first stored row is the picture's bottom)."""
    stride = (3 * WIDTH + 3) & ~3
    pixels = bytearray()
    for r in range(HEIGHT):
        bgr = rows[r][:, ::-1].tobytes()
        pixels += bgr + b"\0" * (stride - len(bgr))
    header = struct.pack("<IiiHHIIiiII", 40, WIDTH, HEIGHT, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    with open(path, "wb") as f:
        f.write(struct.pack("<2sIHHI", b"BM", 14 + 40 + len(pixels), 0, 0, 54))
        f.write(header)
        f.write(pixels)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "resources", "Bitmaps")
    os.makedirs(folder, exist_ok=True)
    write_bmp(os.path.join(folder, "Palette.bmp"), [ramp(i) for i in range(HEIGHT)])


if __name__ == "__main__":
    main()
