#!/usr/bin/python3
"""Runs movanto on a film movanto-edit made of two sox WAVE files (0 to 4 s and 6 to 10 s on one
track) with numbered markers at 1 s and 7.5 s (the document's marker commands at the cursor), on an
X server of its own, and reads ImageMagick's screenshot with PIL: each marker's flag on the ruler is
centred where the film's time maps to the screen, within 1 px: the film opens with its cursor line
at 0 s, the first column of the rows, and the two sounds' starts, 6 s apart, give the pixels of a
second. The frame's own capture (its capture folder), the film's window within it, equals the
screen pixel for pixel.

Usage: movanto_arranger_markers_xvfb.py MOVANTO MOVANTO_EDIT   (exits 0 with "SKIP" when a tool is missing)
"""

import os
import shutil
import subprocess
import sys
import tempfile
import time

from movanto_arranger_keys_xvfb import cursor_x
from movanto_arranger_wheel_xvfb import object_row, runs
from movanto_film_drawn_xvfb import OBJECT, movie_pixels, wait_for_pixels
from movanto_layout_start_xvfb import program_folders
from movanto_mainframe_xvfb import screen_equals_capture, start_on_edit_screen
from xvfb_support import report, run_tool, start_display

TOOLS = ("Xvfb", "xdotool", "xwininfo", "sox", "import")
MARKER = (230, 170, 0)  # a numbered marker's flag
RATE = 48000
MARKERS = (1.0, 7.5)  # seconds


def flag_centres(picture):
    """The middles of the marker flags' columns, left to right."""
    width, height = picture.size
    data = picture.load()
    columns = sorted({x for y in range(height) for x in range(width) if data[x, y] == MARKER})
    groups = []
    for x in columns:
        if groups and x == groups[-1][-1] + 1:
            groups[-1].append(x)
        else:
            groups.append([x])
    return [(g[0] + g[-1]) / 2 for g in groups]


def main(program, edit_program):
    for tool in TOOLS:
        if not shutil.which(tool):
            print("SKIP:", tool, "is not installed")
            return 0
    failures = []
    with tempfile.TemporaryDirectory() as root:
        base, control = program_folders(root)
        wave, script, film = (os.path.join(root, n) for n in ("tone.wav", "script.txt", "film.ovq"))
        subprocess.run(["sox", "-q", "-n", "-r", str(RATE), "-c", "2", "-b", "16", wave, "synth", "4", "sine", "440",
                        "vol", "0.5"], check=True, timeout=30)
        with open(script, "w") as f:
            f.write(f"place {wave} 2 0\nplace {wave} 2 6s\n")
            # Markers 4 and 5 at the cursor (the commands that set a numbered marker there).
            for number, seconds in zip((33014, 33015), MARKERS):
                f.write(f"cursor {int(seconds * RATE)}\ncommand {number}\n")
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
            rect, picture = movie_pixels(env, control, frame, root, "markers")
            y = object_row(picture) if picture else None
            sounds = runs(picture, y, OBJECT) if y is not None else []
            origin = cursor_x(picture) if picture else None
            if len(sounds) != 2 or origin is None:
                return report([f"the two sounds ({sounds}) or the cursor line at 0 s ({origin}) are not drawn"])
            # The film opens with its cursor at 0 s, where the rows begin; the sounds' starts, 6 s
            # apart, give the pixels of a second.
            per_second = (sounds[1][0] - sounds[0][0]) / 6.0
            expected = [origin + s * per_second for s in MARKERS]
            found = flag_centres(picture)
            print(f"the cursor line at x {origin}, a second {per_second:.2f} px; marker flags at {found}, "
                  f"expected {expected}")
            if len(found) != len(expected) or any(abs(f - e) > 1 for f, e in zip(found, expected)):
                failures.append(f"the marker flags stand at {found}, the film's times map to {expected}")
            # What the program composes of its frame, the film's window within it, is what the
            # X server shows.
            differing = screen_equals_capture(env, frame, root, control)
            if differing != 0:
                failures.append(f"the frame's own capture differs from the screen in {differing} pixels")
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
