#!/usr/bin/python3
"""Runs movanto on an X server of its own with a four-second movie (movanto-edit from an ffmpeg
testsrc and a sox sine) on its command line; a click into its tracks puts the play cursor inside
the movie and gives its view the keys, and Alt+W ("Segmenter film") cuts the movie there: the
program's list of its windows then names two movies, the new one "Film_01" (the movie's file and
its first free copy number). Both movie windows keep the layout's movie place (inside it, clear of
the explorer), and a screenshot (PIL) of that place shows no white area left unpainted. Alt+F4
ends the program with 0.

Usage: segment_xvfb.py MOVANTO MOVANTO_EDIT   (exits 0 with "SKIP" when a tool is missing)"""
import os
import shutil
import subprocess
import sys
import tempfile
import time

import numpy as np
from PIL import Image

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tools"))

from movanto_layout_start_xvfb import inside, layout_windows, movie_titles  # noqa: E402
from movanto_mainframe_xvfb import click_into_tracks, own_folders, start_on_edit_screen, xdo  # noqa: E402
from movanto_modified_close_xvfb import close_answering_non  # noqa: E402
from movie_files import make_arrangement  # noqa: E402
from xvfb_support import report, start_display  # noqa: E402

EXPLORER, MOVIE_PLACE = 0x4, 0x8  # the layout's windows
WHITE = (255, 255, 255)


def overlaps(a, b):
    return a[0] < b[2] and b[0] < a[2] and a[1] < b[3] and b[1] < a[3]


def check_movie_place(env, frame, root, place, explorer, failures):
    """The movie windows stay in the layout's movie place, clear of the explorer, and the place
    shows no white block (an unpainted window shows as one)."""
    answer = layout_windows(env, env["MOVANTO_CAPTURE_DIR"], frame)
    if not answer:
        failures.append("the program gave no window list after Alt+W")
        return
    for shown, rect, title in answer[1]:
        if shown and (not inside(rect, place) or overlaps(rect, explorer)):
            failures.append(f"the movie window {title} {rect} left the movie place {place} "
                            f"(explorer {explorer})")
    # The pointer out of the way, then the place as it is drawn.
    xdo(env, "mousemove", "2", "2")
    time.sleep(1.0)
    shot = os.path.join(root, "after.png")
    subprocess.run(["import", "-window", "root", shot], env=env, check=True, capture_output=True, timeout=60)
    picture = np.asarray(Image.open(shot).convert("RGB").crop(place)).astype(int)
    white = float(np.all(picture == WHITE, axis=2).mean())
    print(f"white share of the movie place: {white:.3f}")
    # The tracks, ruler and headers are grey and coloured; a window left unpainted shows white.
    if white > 0.05:
        failures.append(f"{white:.0%} of the movie place {place} is white: a window left unpainted")


def main(program, edit):
    for tool in ("Xvfb", "xdotool", "ffmpeg", "sox", "crudini"):
        if not shutil.which(tool):
            print(f"SKIP: {tool} is not installed")
            return 0
    failures = []
    with tempfile.TemporaryDirectory() as root:
        film = make_arrangement(edit, root, "Film", 4)
        xvfb, env = start_display(screen="1280x1024x24")
        if not env:
            return 0
        own_folders(env, root)
        demo = None
        try:
            demo, frame = start_on_edit_screen(program, env, [film])
            if not frame:
                failures.append("xdotool found no main frame within 60 s")
                return report(failures)
            time.sleep(2.0)
            start = layout_windows(env, env["MOVANTO_CAPTURE_DIR"], frame)
            before = [title for _, _, title in start[1]] if start else None
            place = start[0].get(MOVIE_PLACE, (False, None))[1] if start else None
            explorer = start[0].get(EXPLORER, (False, None))[1] if start else None
            if not click_into_tracks(env, frame):
                failures.append("the program did not say where the movie's tracks are")
            xdo(env, "key", "--clearmodifiers", "alt+w")
            after = None
            deadline = time.monotonic() + 10
            while time.monotonic() < deadline:
                after = movie_titles(env, frame)
                if after and len(after) >= 2:
                    break
                time.sleep(0.5)
            print(f"movies before Alt+W {before}, after {after}")
            if not before or len(before) != 1:
                failures.append(f"the program did not start with the one movie: {before}")
            if not after or len(after) != 2:
                failures.append(f"Alt+W did not leave two movies: {after}")
            elif not any("Film_01" in t for t in after):
                failures.append(f"no movie is named after the movie's file with its copy number: {after}")
            if not place or not explorer:
                failures.append(f"the layout named no movie place or explorer: {start}")
            else:
                check_movie_place(env, frame, root, place, explorer, failures)
            # Alt+F4 asks to save each changed movie: "Non" to every question ends the program.
            code = close_answering_non(env, demo, frame)
            if code != 0:
                failures.append(f"Alt+F4 and Non did not end the program with 0 ({code})")
            demo = None
        finally:
            if demo:
                demo.stop()
            xvfb.terminate()
    return report(failures)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2]))
