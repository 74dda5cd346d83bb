#!/usr/bin/python3
"""Runs movanto on an X server of its own on a movie of two ImageMagick pictures that movanto-edit
made and turns its movie window into the multi-line storyboard with the "Scènes" command (34734).
The storyboard's zoom fader stands in a row below the slides, at the base step: a click at its
right end takes it to the last step, 9, where the slides are 180 % of their base height (their
pictures, whose borders do not grow, about as much), and a click at its left end to the first
step, 90 %. The slides are found in ImageMagick's screenshots with numpy.

Usage: storyboard_zoom_xvfb.py MOVANTO MOVANTO_EDIT   (exits 0 with "SKIP" when a tool is missing)
"""

import os
import subprocess
import sys
import time

import numpy as np

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))

from storyboard_xvfb import colourful_boxes, screen_part  # noqa: E402

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from photo_overview_xvfb import on_storyboard  # noqa: E402

FADER_ROW = 30  # the fader's row and the window's border below it, in pixels from the bottom


def parts(picture):
    """The slides' pictures (boxes above the fader's row) and the fader (the box in that row)."""
    height = picture.size[1]
    boxes = [b for b in colourful_boxes(picture) if b[2] - b[0] > 8 and b[3] - b[1] > 8]
    slides = [b for b in boxes if b[3] < height - FADER_ROW]
    low = [b for b in colourful_boxes(picture.crop((0, height - FADER_ROW, picture.size[0], height)))
           if b[2] - b[0] > 40]
    fader = None
    if low:
        left, top, right, bottom = low[-1]
        fader = (left, top + height - FADER_ROW, right, bottom + height - FADER_ROW)
    return slides, fader


def shown(env, work, name, rect, count=2, seconds=10):
    deadline = time.monotonic() + seconds
    while True:
        picture = screen_part(env, work, name, rect)
        slides, fader = parts(picture)
        if (len(slides) == count and fader) or time.monotonic() > deadline:
            return slides, fader, picture
        time.sleep(0.5)


def picture_height(picture, box):
    """The height of the slide picture whose colourful box this is: the lit run of its middle
    column around the box's top (a gradient's paler rows may fall out of the box)."""
    data = np.asarray(picture).astype(int)
    column = data[:, (box[0] + box[2]) // 2]
    top = bottom = box[1]
    while top > 0 and column[top - 1].max() > 50:
        top -= 1
    while bottom < len(column) and column[bottom].max() > 50:
        bottom += 1
    return bottom - top


def check_zoom(env, work, rect, failures):
    slides, fader, picture = shown(env, work, "base", rect, seconds=20)
    print("at the base step: slides", slides, "fader", fader)
    if len(slides) != 2 or not fader:
        failures.append(f"the storyboard shows the slides {slides} and the fader {fader}")
        return
    base = picture_height(picture, slides[0])

    def click_fader(x, name):
        y = rect[1] + (fader[1] + fader[3]) // 2
        subprocess.run(["xdotool", "mousemove", str(rect[0] + x), str(y), "click", "1"], env=env, check=True,
                       timeout=20)
        time.sleep(1.0)
        found, _, picture = shown(env, work, name, rect, count=len(slides), seconds=5)
        return picture_height(picture, found[0]) if found else None

    largest = click_fader(fader[2] - 3, "step-9")
    smallest = click_fader(fader[0] + 3, "step-1")
    print(f"the first slide's picture: {base} px at the base step, {largest} at the last, {smallest} at the first")
    if largest is None or not 1.75 <= largest / base <= 1.9:
        failures.append(f"the fader's right end made the slides {largest} px high from {base}, about 180 % expected")
    if smallest is None or not 0.85 <= smallest / base <= 0.95:
        failures.append(f"the fader's left end made the slides {smallest} px high from {base}, about 90 % expected")


def main(program, edit_program):
    return on_storyboard(program, edit_program, "storyboard zoom", check_zoom)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2]))
