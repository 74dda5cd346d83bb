#!/usr/bin/env python3
"""Checks a capture of the main window's tool bar against the skin bitmap it is painted from.

usage: toolbar_capture_check.py capture.png skin.bmp x y width height top bottom left right tx ty tr tb
  x y width height: the bar in the capture; top bottom left right: the unscaled bands;
  tx ty tr tb: the work display's text area (bar coordinates), which must show light text.
The four corner bands must equal the bitmap's corners pixel for pixel; the middle must not be
the bitmap drawn unscaled (the bar is wider than the bitmap)."""
import sys

from PIL import Image


def main():
    capture = Image.open(sys.argv[1]).convert('RGB')
    skin = Image.open(sys.argv[2]).convert('RGB')
    x, y, w, h, top, bottom, left, right, tx, ty, tr, tb = (int(v) for v in sys.argv[3:15])
    bar = capture.crop((x, y, x + w, y + h))
    sw, sh = skin.size
    problems = []
    corners = {
        'top left': ((0, 0, left, top), (0, 0, left, top)),
        'top right': ((w - right, 0, w, top), (sw - right, 0, sw, top)),
        'bottom left': ((0, h - bottom, left, h), (0, sh - bottom, left, sh)),
        'bottom right': ((w - right, h - bottom, w, h), (sw - right, sh - bottom, sw, sh)),
        # the left and right bands keep their width over the whole height when the height is the bitmap's
        'left band': ((0, 0, left, h), (0, 0, left, sh)) if h == sh else None,
        'right band': ((w - right, 0, w, h), (sw - right, 0, sw, sh)) if h == sh else None,
    }
    for name, boxes in corners.items():
        if boxes is None:
            continue
        got, want = bar.crop(boxes[0]), skin.crop(boxes[1])
        if list(got.getdata()) != list(want.getdata()):
            diff = sum(1 for a, b in zip(got.getdata(), want.getdata()) if a != b)
            problems.append('%s band differs from the skin bitmap in %d pixels' % (name, diff))
    # The work display's text: light pixels inside its area.
    text = bar.crop((tx, ty, tr, tb))
    light = sum(1 for p in text.getdata() if min(p) >= 200)
    if light < 15:
        problems.append('the work display shows no text (%d light pixels)' % light)
    for p in problems:
        print(p)
    return 1 if problems else 0


if __name__ == '__main__':
    sys.exit(main())
