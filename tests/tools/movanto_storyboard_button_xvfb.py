#!/usr/bin/python3
"""Runs movanto on an X server of its own (with openbox when installed) on a movie of sixteen
tracks (as a new movie has) that movanto-edit made: on its first track an ffmpeg testsrc picture
(ten seconds), a two-second DV clip of ffmpeg's testsrc and a picture of its bars; on the second
two sox tones overlapping by one second. It reads the movie window in ImageMagick's screenshots
(numpy), the window's place from the program's own list:
- in the timeline the tracks show their headers (the header colour) under the ruler, each shown
  track at least 22 pixels high (room to edit a curve: the editing screen's movie place shows
  fewer tracks rather than sixteen rows of a dozen pixels), the pictures show (the testsrc bars'
  saturated colours) within the first track, and the tones' overlap shows as a cross-fade (a
  band of its colour on the second track with the two fades crossing in it);
- a click on the tool bar's "Storyboard" button shows the storyboard: no header and no ruler, the
  first track alone fills the window, its pictures as tall as most of the window, and the ten-
  and the two-second clips in slides of one width side by side;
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
from movanto_mainframe_xvfb import close_with_alt_f4, own_folders, start_on_edit_screen, xdo
from movanto_toolbar_buttons_xvfb import find_bar, skin_folder
from xvfb_support import report, start_display

TOOLS = ("Xvfb", "xdotool", "import", "ffmpeg", "sox")
HEADER = (96, 96, 108)  # a track header's face
RULER = (232, 232, 232)  # the ruler's face
MOVIE_WINDOW = 0x8  # the layout's window of the movie
HEADER_COLUMN = 88  # a column of the track headers right of their names (the headers are 96 wide)
ROW = (200, 200, 208)  # a track's face where no clip lies
CROSSFADE = (255, 236, 160)  # the band where two clips fade into each other
FADE_LINE = (32, 32, 32)


def make_movie(edit, root):
    """root/Film.OVQ of sixteen tracks: pictures and a DV clip on the first, two overlapping tones
    on the second. (path, None), or (None, what failed)."""
    def path(name):
        return os.path.join(root, name)
    for lavfi, name, options in (("testsrc=size=320x240", "testsrc.bmp", ["-frames:v", "1"]),
                                 ("smptebars=size=320x240", "bars.bmp", ["-frames:v", "1"]),
                                 ("testsrc=size=720x576:rate=25", "clip.avi",
                                  ["-t", "2", "-c:v", "dvvideo", "-pix_fmt", "yuv420p"])):
        subprocess.run(["ffmpeg", "-loglevel", "error", "-y", "-f", "lavfi", "-i", lavfi, *options, path(name)],
                       check=True, timeout=120)
    for name, frequency in (("a.wav", 440), ("b.wav", 660)):
        subprocess.run(["sox", "-n", "-r", "48000", "-c", "2", "-b", "16", path(name), "synth", "4", "sine",
                        str(frequency), "vol", "0.5"], check=True, timeout=60)
    script = (f"place-picture {path('testsrc.bmp')} 0 0\nplace {path('clip.avi')} 0 10s\n"
              f"place-picture {path('bars.bmp')} 0 12s\nplace {path('a.wav')} 1 0\nplace {path('b.wav')} 1 3s\n")
    film = path("Film.OVQ")
    made = subprocess.run([edit, "new:16", "-", "--save", film], input=script, text=True, capture_output=True,
                          env=dict(os.environ, MOVANTO_HEADLESS="1"), timeout=120)
    return (None, f"movanto-edit: {made.stderr}") if made.returncode else (film, None)


def crossfade_problem(picture, heights_top):
    """None when a cross-fade band with two crossing fades lies below the first track."""
    band = np.all(picture == CROSSFADE, axis=2)
    ys, xs = np.nonzero(band)
    if len(xs) < 100:
        return f"{len(xs)} pixels of the cross-fade's colour: the tones' overlap shows no cross-fade"
    top, bottom, left, right = ys.min(), ys.max() + 1, xs.min(), xs.max() + 1
    if top < heights_top:
        return f"the cross-fade band begins at row {top}, on the first track (which begins at {heights_top})"
    lines = int(np.all(picture[top:bottom, left:right] == FADE_LINE, axis=2).sum())
    if lines < right - left:
        return f"the cross-fade band {left}..{right} holds {lines} pixels of its fades: they do not cross there"
    return None


def slides(picture):
    """The runs of columns that are not the row's face in the middle of the storyboard: its
    slides, as (left, right) pairs."""
    middle = picture[picture.shape[0] // 3:picture.shape[0] * 2 // 3]
    face = np.all(middle == ROW, axis=2).mean(axis=0) > 0.9
    runs, start = [], None
    for x, empty in enumerate(face):
        if not empty and start is None:
            start = x
        elif empty and start is not None:
            runs.append((start, x))
            start = None
    return runs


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
        film, problem = make_movie(edit, root)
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
                # The second track begins below the first header and the line under it.
                first = np.nonzero(np.all(picture[:, HEADER_COLUMN] == HEADER, axis=1))[0][0]
                return crossfade_problem(picture, first + heights[0] + 1)

            def storyboard(picture):
                if count(picture, HEADER) > 0 or count(picture, RULER) > 0:
                    return (f"{count(picture, HEADER)} header and {count(picture, RULER)} ruler pixels: the "
                            "timeline still shows")
                rows = picture_rows(picture)
                if rows < height * 6 // 10:
                    return f"the picture shows on {rows} of {height} rows: the track does not fill the storyboard"
                # The ten- and the two-second clips in slides of one width, side by side (the
                # first run begins with the window's frame, a few pixels).
                found = slides(picture)
                if len(found) < 2:
                    return f"slides {found}: not the clips one beside the other"
                (l0, r0), (l1, r1) = found[:2]
                if r1 - l1 < 100 or abs((r1 - l1) - (r0 - l0)) > 10 or l1 - r0 > 20:
                    return f"slides {found}: the first two are not of one width side by side"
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
