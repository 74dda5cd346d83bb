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
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))

from movanto_mainframe_xvfb import close_with_alt_f4, own_folders, start_on_edit_screen  # noqa: E402
from movanto_monitor_xvfb import send_commands  # noqa: E402
from storyboard_xvfb import SCENES, TIMELINE, colourful_boxes, movie_rect, screen_part  # noqa: E402
import xvfb_support  # noqa: E402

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
        slides, fader = parts(screen_part(env, work, name, rect))
        if (len(slides) == count and fader) or time.monotonic() > deadline:
            return slides, fader
        time.sleep(0.5)


def main(program, edit_program):
    for tool in ("Xvfb", "import", "xdotool", "xwininfo", "crudini", "convert"):
        if not shutil.which(tool):
            print("SKIP:", tool, "is not installed")
            return 0
    failures = []
    with tempfile.TemporaryDirectory() as work:
        pictures = []
        for name, look in (("swirl.bmp", ["gradient:navy-orange", "-swirl", "120"]),
                           ("leaves.bmp", ["gradient:green-navy"])):
            path = os.path.join(work, name)
            subprocess.run(["convert", "-size", "320x240", *look, path], check=True, timeout=60)
            pictures.append(path)
        film = os.path.join(work, "Film.OVQ")
        made = subprocess.run([edit_program, "new:2", "-", "--save", film],
                              input=f"place-picture {pictures[0]} 0 0\nplace-picture {pictures[1]} 0 5s\n",
                              text=True, capture_output=True, env=dict(os.environ, MOVANTO_HEADLESS="1"), timeout=120)
        if made.returncode:
            return xvfb_support.report([f"movanto-edit: {made.stderr}"])
        xvfb, env = xvfb_support.start_display(screen="1280x1024x24")
        if not env:
            return 0
        own_folders(env, work)
        control = env["MOVANTO_CAPTURE_DIR"]
        try:
            demo, frame = start_on_edit_screen(program, env, [film])
            if not frame:
                return xvfb_support.report(["xdotool found no main frame within 60 s"])
            time.sleep(2.0)
            rect = movie_rect(env, control, frame)
            if not rect:
                return xvfb_support.report(["the program shows no movie window"])
            if not send_commands(env, control, frame, SCENES):
                return xvfb_support.report(["the program did not take the Scènes command within 10 s"])
            slides, fader = shown(env, work, "base", rect, seconds=20)
            print("at the base step: slides", slides, "fader", fader)
            if len(slides) != 2 or not fader:
                return xvfb_support.report([f"the storyboard shows the slides {slides} and the fader {fader}"])
            base = slides[0][3] - slides[0][1]

            def click_fader(x, name):
                y = rect[1] + (fader[1] + fader[3]) // 2
                subprocess.run(["xdotool", "mousemove", str(rect[0] + x), str(y), "click", "1"], env=env,
                               check=True, timeout=20)
                time.sleep(1.0)
                found, _ = shown(env, work, name, rect, count=len(slides), seconds=5)
                return found[0][3] - found[0][1] if found else None

            largest = click_fader(fader[2] - 3, "step-9")
            smallest = click_fader(fader[0] + 3, "step-1")
            print(f"the first slide's picture: {base} px at the base step, {largest} at the last, {smallest} at the first")
            if largest is None or not 1.75 <= largest / base <= 1.9:
                failures.append(f"the fader's right end made the slides {largest} px high from {base}, about 180 % expected")
            if smallest is None or not 0.85 <= smallest / base <= 0.95:
                failures.append(f"the fader's left end made the slides {smallest} px high from {base}, about 90 % expected")
            if not send_commands(env, control, frame, TIMELINE):
                failures.append("the program did not take the Timeline command within 10 s")
            time.sleep(1.0)
            close_with_alt_f4(env, demo, frame, failures, "storyboard zoom")
        finally:
            xvfb.terminate()
            xvfb.wait()
    return xvfb_support.report(failures)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2]))
