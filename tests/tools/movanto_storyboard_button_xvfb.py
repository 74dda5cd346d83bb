#!/usr/bin/python3
"""Runs movanto on an X server of its own (with openbox when installed) on a movie of sixteen
tracks (as a new movie has) that movanto-edit made with an ffmpeg testsrc picture on its first
track, and reads the movie window in ImageMagick's screenshots (numpy), the window's place from
the program's own list:
- in the timeline the tracks show their headers (the header colour) under the ruler, each shown
  track at least 22 pixels high (room to edit a curve: the editing screen's movie place shows
  fewer tracks rather than sixteen rows of a dozen pixels), and the picture object shows its
  picture (the testsrc bars' saturated colours) within the first track;
- a click on the tool bar's "Storyboard" button shows the storyboard: no header and no ruler, the
  first track alone fills the window, its picture as tall as most of the window;
- "Timeline" brings the headers back. Alt+F4 ends the program.

Usage: movanto_storyboard_button_xvfb.py MOVANTO MOVANTO_EDIT   (exits 0 with "SKIP" when a tool is
missing)
"""

import configparser
import os
import shutil
import subprocess
import sys
import tempfile
import time

import numpy as np
from PIL import Image

from movanto_layout_start_xvfb import layout_windows
from movanto_mainframe_xvfb import close_with_alt_f4, own_folders, start_on_edit_screen, testsrc_movie, xdo
from movanto_toolbar_buttons_xvfb import find_bar, skin_folder
from xvfb_support import report, start_display

TOOLS = ("Xvfb", "xdotool", "import", "ffmpeg")
HEADER = (96, 96, 108)  # a track header's face
RULER = (232, 232, 232)  # the ruler's face
MOVIE_WINDOW = 0x8  # the layout's window of the movie
HEADER_COLUMN = 88  # a column of the track headers right of their names (the headers are 96 wide)


def start_window_manager(env):
    if not shutil.which("openbox"):
        return None
    wm = subprocess.Popen(["openbox"], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    time.sleep(1)
    return wm


def movie_pixels(env, shot, rect):
    subprocess.run(["import", "-window", "root", shot], env=env, check=True, capture_output=True, timeout=60)
    return np.asarray(Image.open(shot).convert("RGB").crop(rect)).astype(int)


def count(picture, colour):
    return int(np.all(picture == colour, axis=2).sum())


def header_heights(picture, x):
    """The heights of the track headers down the column x of the window: the runs of the header
    colour (a line of another colour between two tracks)."""
    runs, run = [], 0
    for pixel in picture[:, x]:
        if tuple(pixel) == HEADER:
            run += 1
        elif run:
            runs.append(run)
            run = 0
    return runs + ([run] if run else [])


def picture_rows(picture):
    """How many rows of the window show the testsrc picture's saturated colours (a run of at
    least 20 such pixels)."""
    saturated = (picture.max(axis=2) - picture.min(axis=2)) > 180
    return int((saturated.sum(axis=1) >= 20).sum())


def main():
    program, edit = sys.argv[1], sys.argv[2]
    for tool in TOOLS:
        if not shutil.which(tool):
            print("SKIP:", tool, "is not installed")
            return 0
    failures = []
    with tempfile.TemporaryDirectory() as root:
        film, problem = testsrc_movie(edit, root, 16)
        if problem:
            return report([problem])
        xvfb, env = start_display(screen="1280x1024x24")
        if not env:
            return 0
        own_folders(env, root)
        wm = start_window_manager(env)
        try:
            demo, frame = start_on_edit_screen(program, env, [film])
            if not frame:
                return report(["the program showed no editing screen"])
            time.sleep(2.0)
            shot = os.path.join(root, "screen.png")
            subprocess.run(["import", "-window", "root", shot], env=env, check=True, capture_output=True, timeout=60)
            folder = skin_folder(program)
            bar = find_bar(shot, os.path.join(folder, "toolbar_background.bmp"))
            answer = layout_windows(env, env["MOVANTO_CAPTURE_DIR"], frame)
            movie = answer[0].get(MOVIE_WINDOW) if answer else None
            if not bar or not movie or not movie[0]:
                failures.append(f"no tool bar ({bar}) or no movie window ({movie}) on the screen")
                close_with_alt_f4(env, demo, frame, failures, "storyboard")
                return report(failures)
            rect = movie[1]
            height = rect[3] - rect[1]
            ini = configparser.ConfigParser(interpolation=None)
            ini.read(os.path.join(folder, "TopToolbar.ini"), encoding="latin-1")

            def click(name):
                left, top, right, bottom = (int(v) for v in ini[name]["rect"].split(","))
                xdo(env, "mousemove", str(bar[0] + (left + right) // 2), str(bar[1] + (top + bottom) // 2))
                xdo(env, "click", "1")
                # The shot is taken with the mouse away from the window's pictures.
                xdo(env, "mousemove", str(bar[0] + 10), str(bar[1] + 5))

            def shows(what, check):
                deadline = time.monotonic() + 10
                while True:
                    picture = movie_pixels(env, shot, rect)
                    problem = check(picture)
                    if not problem or time.monotonic() > deadline:
                        break
                    time.sleep(0.5)
                if problem:
                    failures.append(f"{what}: {problem}")
                return picture

            def timeline(picture):
                if count(picture, HEADER) < 2000 or count(picture, RULER) < 500:
                    return (f"{count(picture, HEADER)} header and {count(picture, RULER)} ruler pixels, "
                            "not the two headers under the ruler")
                # Right of the track names, inside the headers.
                heights = header_heights(picture, HEADER_COLUMN)
                if len(heights) < 2 or min(heights) < 22:
                    return f"track headers {heights} high: not the tracks a curve can be edited on"
                rows = picture_rows(picture)
                if rows < 12 or rows > min(heights):
                    return f"the picture shows on {rows} of {height} rows, not within the first track"
                return None

            def storyboard(picture):
                if count(picture, HEADER) > 0 or count(picture, RULER) > 0:
                    return (f"{count(picture, HEADER)} header and {count(picture, RULER)} ruler pixels: the "
                            "timeline still shows")
                rows = picture_rows(picture)
                if rows < height * 6 // 10:
                    return f"the picture shows on {rows} of {height} rows: the track does not fill the storyboard"
                return None

            shows("the timeline", timeline)
            click("ID_DRAWMODE_STORYBOARD")
            shows("after Storyboard", storyboard)
            click("ID_DRAWMODE_ARRANGER")
            shows("after Timeline", timeline)
            if not failures:
                print("the Storyboard button shows the first track alone with its picture; Timeline brings the "
                      "tracks back")
            close_with_alt_f4(env, demo, frame, failures, "storyboard")
        finally:
            if wm:
                wm.terminate()
            xvfb.terminate()
    return report(failures)


if __name__ == "__main__":
    sys.exit(main())
