#!/usr/bin/python3
"""Checks the units button of a captured time-code field against the icon strip.

Usage: check_units_button.py CAPTURE.png STRIP.bmp LEFT TOP WIDTH HEIGHT BUTTON ICON
  LEFT TOP WIDTH HEIGHT: the field's client area in the capture; BUTTON: the button's width
  (0: none); ICON: the icon index. Prints "ok" or what differs, exits 1 on a difference.

The rules: the rightmost BUTTON columns of the field are the background 0xF0F0F0 except where
the icon lies; the icon is ICON x 19 pixels into the strip, 19 wide, its full height centred in
the field (rounded down). Without a button those columns show no such background.
"""
import sys

import numpy as np
from PIL import Image

ICON_WIDTH = 19
BACKGROUND = (0xF0, 0xF0, 0xF0)


def main(args):
    capture = np.asarray(Image.open(args[0]).convert("RGB")).astype(int)
    strip = np.asarray(Image.open(args[1]).convert("RGB")).astype(int)
    left, top, width, height, button, icon = (int(a) for a in args[2:8])
    field = capture[top:top + height, left:left + width]
    if button == 0:
        tail = field[:, width - ICON_WIDTH:]
        if np.all(tail == BACKGROUND, axis=2).all(axis=0).any():
            print("a background column where no button should be")
            return 1
        print("ok")
        return 0
    want = np.empty((height, button, 3), int)
    want[:, :] = BACKGROUND
    ih = min(strip.shape[0], height)
    iw = min(button, ICON_WIDTH)
    y0 = (height - ih) // 2
    sy = (strip.shape[0] - ih) // 2
    want[y0:y0 + ih, :iw] = strip[sy:sy + ih, icon * ICON_WIDTH:icon * ICON_WIDTH + iw]
    got = field[:, width - button:]
    bad = np.argwhere(np.any(got != want, axis=2))
    if len(bad):
        y, x = bad[0]
        print(f"{len(bad)} pixels differ, first at x {x} y {y}: {tuple(got[y, x])} for {tuple(want[y, x])}")
        return 1
    print("ok")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
