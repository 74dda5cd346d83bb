#!/usr/bin/python3
"""Runs movanto on a film movanto-edit made of two sox WAVE files (0 to 4 s and 6 to 10 s on one
track), on an X server of its own, and turns the plain wheel over the film's tracks: towards the
user the view moves on by half its width (the first sound object's end moves left by half the
track row's width in ImageMagick's screenshot, read with PIL), away from the user it comes back.
Ctrl with the wheel zooms in first, so that the view can move on inside the film.

Usage: movanto_arranger_wheel_xvfb.py MOVANTO MOVANTO_EDIT   (exits 0 with "SKIP" when a tool is missing)
"""

import os
import shutil
import subprocess
import sys
import tempfile
import time

from movanto_film_drawn_xvfb import OBJECT, movie_pixels, wait_for_pixels
from movanto_layout_start_xvfb import program_folders
from movanto_mainframe_xvfb import start_on_edit_screen, xdo
from movanto_monitor_keys_xvfb import EMPTY_ROW, ctrl_wheel, empty_row_point
from xvfb_support import report, run_tool, start_display

TOOLS = ("Xvfb", "xdotool", "xwininfo", "sox", "import")


def runs(picture, y, colour):
    """The [first, last] x runs of the colour on row y."""
    data, width = picture.load(), picture.size[0]
    found, start = [], None
    for x in range(width):
        if data[x, y] == colour:
            if start is None:
                start = x
        elif start is not None:
            found.append((start, x - 1))
            start = None
    if start is not None:
        found.append((start, width - 1))
    return found


def object_row(picture):
    """A row through the sound objects' bodies (the one with the most object pixels)."""
    width, height = picture.size
    data = picture.load()
    counts = [sum(1 for x in range(0, width, 2) if data[x, y] == OBJECT) for y in range(height)]
    best = max(range(height), key=lambda y: counts[y])
    return best if counts[best] > 20 else None


def row_width(picture):
    """The track rows' width: the widest span of an empty row's colour on one row (the grid's
    lines cross it)."""
    width, height = picture.size
    data = picture.load()
    widest = 0
    for y in range(height):
        xs = [x for x in range(width) if data[x, y] == EMPTY_ROW]
        if xs:
            widest = max(widest, xs[-1] - xs[0] + 1)
    return widest


def first_end(env, control, frame, root, name):
    """Where the first sound object on the screen ends (x in the movie window), the row width."""
    _, picture = movie_pixels(env, control, frame, root, name)
    if not picture:
        return None, 0
    y = object_row(picture)
    found = runs(picture, y, OBJECT) if y is not None else []
    return (found[0][1] if found else None), row_width(picture)


def wheel(env, point, button):
    xdo(env, "mousemove", str(point[0]), str(point[1]), "click", str(button))
    time.sleep(0.8)


def main(program, edit_program):
    for tool in TOOLS:
        if not shutil.which(tool):
            print("SKIP:", tool, "is not installed")
            return 0
    failures = []
    with tempfile.TemporaryDirectory() as root:
        base, control = program_folders(root)
        wave, script, film = (os.path.join(root, n) for n in ("tone.wav", "script.txt", "film.ovq"))
        subprocess.run(["sox", "-q", "-n", "-r", "48000", "-c", "2", "-b", "16", wave, "synth", "4", "sine", "440",
                        "vol", "0.5"], check=True, timeout=30)
        with open(script, "w") as f:
            f.write(f"place {wave} 2 0\nplace {wave} 2 6s\n")
        _, problem = run_tool([edit_program, "--save", film, "new:4", script],
                              dict(os.environ, MOVANTO_HEADLESS="1", **base))
        if problem:
            return report([problem])
        xvfb, env = start_display(screen="1280x1024x24")
        if not env:
            return 0
        env.update(base, MOVANTO_CAPTURE_DIR=control)
        demo = None
        try:
            demo, frame = start_on_edit_screen(program, env, [film])
            if not frame:
                return report(["xdotool found no main frame within 60 s"])
            time.sleep(1.0)
            if wait_for_pixels(env, control, frame, root, "film", 2000) < 2000:
                return report(["the film is not drawn"])
            # A click near the start of an empty row gives the tracks the keyboard (and the wheel)
            # and puts the play cursor there, round which Ctrl with the wheel zooms in.
            rect, picture = movie_pixels(env, control, frame, root, "click")
            found = empty_row_point(picture) if picture else None
            if not found:
                return report(["no empty track row in the movie window"])
            point = (rect[0] + found[0], rect[1] + found[1])
            xdo(env, "mousemove", str(point[0]), str(point[1]), "click", "1")
            time.sleep(0.5)
            whole, _ = first_end(env, control, frame, root, "whole")
            ctrl_wheel(env, point, 4)
            zoomed, width = first_end(env, control, frame, root, "zoomed")
            wheel(env, point, 5)
            moved, _ = first_end(env, control, frame, root, "moved-on")
            wheel(env, point, 4)
            back, _ = first_end(env, control, frame, root, "back")
            print(f"the first object ends at x {whole}, zoomed in {zoomed}, moved on {moved}, back {back}; "
                  f"rows {width} px wide")
            if None in (whole, zoomed, moved, back) or width <= 0:
                failures.append("the first sound object was not found in every picture")
            elif zoomed <= whole:
                failures.append(f"Ctrl with the wheel did not zoom in (the object's end {whole}, then {zoomed})")
            elif abs((zoomed - moved) - width / 2) > 3:
                failures.append(f"the wheel towards the user moved the object's end by {zoomed - moved} px, "
                                f"half the rows' {width} px expected")
            elif abs(back - zoomed) > 1:
                failures.append(f"the wheel away from the user put the object's end at {back}, not back at {zoomed}")
        finally:
            if demo:
                demo.stop()
            xvfb.terminate()
            xvfb.wait()
    return report(failures)


if __name__ == "__main__":
    if len(sys.argv) != 3:
        print(__doc__)
        sys.exit(2)
    sys.exit(main(sys.argv[1], sys.argv[2]))
