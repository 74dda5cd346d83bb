#!/usr/bin/python3
"""Runs movanto on a film movanto-edit made of two sox WAVE files (0 to 4 s and 6 to 10 s on one
track; the file keeps no START or END marker), on an X server of its own, and reads ImageMagick's
screenshot with PIL. The two sounds' starts, 6 s apart, give the pixels of a second, and the film
opens with its cursor line at 0 s; then, within 1 px of where the film's times map:
- the range band over the ruler runs from the cursor (0 s) to the film's end (10 s);
- a click on the ruler at 2 s puts the cursor line there, and the band starts there;
- the END flag dragged from 10 s to 8 s ends the band at 8 s;
- the key End (the end marker to the last object's end) ends it at 10 s again.
The display mode is Video for Windows (the settings' "Video"/"VideoOptimizationMode" 0).

Usage: movanto_arranger_range_xvfb.py MOVANTO MOVANTO_EDIT   (exits 0 with "SKIP" when a tool is missing)
"""

import os
import shutil
import subprocess
import sys
import tempfile
import time

from movanto_arranger_keys_xvfb import cursor_x
from movanto_arranger_wheel_xvfb import object_row, runs
from movanto_film_drawn_xvfb import OBJECT, RULER, movie_pixels, wait_for_pixels
from movanto_layout_start_xvfb import program_folders
from movanto_mainframe_xvfb import focus, start_on_edit_screen, WIDE_FRAME, xdo
from xvfb_support import report, run_tool, start_display

TOOLS = ("Xvfb", "xdotool", "xwininfo", "sox", "import")
BAND = (150, 190, 250)  # the START-END band over the ruler
RATE = 48000
FLAG_DOWN = 8           # a marker flag reaches from 4 to 14 px below the ruler's top
GRID_BAND = 24          # the ruler's grid band: its lower 12 px, above the rows


def use_vfw_display_mode(base):
    """The program of these folders starts with the Video for Windows display mode: a frame drawn
    at a new cursor position on the renderer's thread waits for the GUI thread under the hardware
    mixer's lock, which the mixer's own window messages take too."""
    settings = os.path.join(base["MOVANTO_SHARED_DIR"], "ORVEL", "movanto", "UserData")
    os.makedirs(settings, exist_ok=True)
    with open(os.path.join(settings, "movanto.ini"), "a") as f:
        f.write("[Video]\nVideoOptimizationMode=0\n")


def ruler_top(picture):
    """The first row that is mostly the ruler or its band."""
    width, height = picture.size
    data = picture.load()
    for y in range(height):
        if sum(1 for x in range(width) if data[x, y] in (RULER, BAND)) * 2 > width:
            return y
    return None


def band(picture, top):
    """The first and last column of the band on the ruler's second row, or None."""
    data, width = picture.load(), picture.size[0]
    xs = [x for x in range(width) if data[x, top + 1] == BAND]
    return (xs[0], xs[-1]) if xs else None


def near(found, expected):
    return found is not None and all(abs(f - e) <= 1 for f, e in zip(found, expected))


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
        _, problem = run_tool([edit_program, "--save", film, "new:4", script],
                              dict(os.environ, MOVANTO_HEADLESS="1", **base))
        if problem:
            return report([problem])
        use_vfw_display_mode(base)
        xvfb, env = start_display(screen="1280x1024x24")
        if not env:
            return 0
        env.update(base, MOVANTO_CAPTURE_DIR=control)
        demo = None
        try:
            demo, frame = start_on_edit_screen(program, env, [film], frame=WIDE_FRAME)
            if not frame:
                return report(["xdotool found no main frame within 60 s"])
            time.sleep(1.0)
            if wait_for_pixels(env, control, frame, root, "film", 2000) < 2000:
                return report(["the film is not drawn"])
            rect, picture = movie_pixels(env, control, frame, root, "opened")
            y = object_row(picture) if picture else None
            sounds = runs(picture, y, OBJECT) if y is not None else []
            origin = cursor_x(picture) if picture else None
            top = ruler_top(picture) if picture else None
            if len(sounds) != 2 or origin is None or top is None:
                return report([f"the two sounds ({sounds}), the cursor line at 0 s ({origin}) or the ruler "
                               f"({top}) are not drawn"])
            per_second = (sounds[1][0] - sounds[0][0]) / 6.0

            def x_of(seconds):
                return origin + seconds * per_second

            def shown(name):
                _, p = movie_pixels(env, control, frame, root, name)
                return (cursor_x(p), band(p, top)) if p else (None, None)

            print(f"the cursor line at x {origin}, a second {per_second:.2f} px, the ruler's top at y {top}")
            found = band(picture, top)
            if not near(found, (x_of(0), x_of(10))):
                failures.append(f"the opened film's band runs over {found}, 0 s to 10 s map to "
                                f"{x_of(0):.1f} .. {x_of(10):.1f}")

            # A click on the ruler at 2 s: the cursor and the range's start go there.
            clicked = round(x_of(2))
            xdo(env, "mousemove", str(rect[0] + clicked), str(rect[1] + top + GRID_BAND), "click", "1")
            time.sleep(1.0)
            cursor, found = shown("ruler-click")
            print(f"a click on the ruler at x {clicked}: the cursor line at {cursor}, the band over {found}")
            if cursor is None or abs(cursor - x_of(2)) > 1:
                failures.append(f"after a click on the ruler at 2 s (x {x_of(2):.1f}) the cursor line stands "
                                f"at {cursor}")
            if not near(found, (x_of(2), x_of(10))):
                failures.append(f"after the click the band runs over {found}, expected {x_of(2):.1f} .. "
                                f"{x_of(10):.1f}")

            # The END flag dragged from 10 s to 8 s.
            end_x, to_x = round(x_of(10)), round(x_of(8))
            fy = str(rect[1] + top + FLAG_DOWN)
            xdo(env, "mousemove", str(rect[0] + end_x), fy, "mousedown", "1")
            for x in range(end_x, to_x, -10):
                xdo(env, "mousemove", str(rect[0] + x), fy)
                time.sleep(0.03)
            xdo(env, "mousemove", str(rect[0] + to_x), fy, "mouseup", "1")
            time.sleep(1.0)
            cursor, found = shown("end-dragged")
            print(f"the END flag dragged to x {to_x}: the band over {found}, the cursor line at {cursor}")
            if not near(found, (x_of(2), x_of(8))):
                failures.append(f"after the END flag's drag the band runs over {found}, expected "
                                f"{x_of(2):.1f} .. {x_of(8):.1f}")

            # End: the end marker to the last object's end, 10 s.
            focus(env, frame)
            xdo(env, "key", "End")
            time.sleep(1.0)
            cursor, found = shown("end-key")
            print(f"the key End: the band over {found}")
            if not near(found, (x_of(2), x_of(10))):
                failures.append(f"after the key End the band runs over {found}, expected {x_of(2):.1f} .. "
                                f"{x_of(10):.1f}")
        finally:
            keep = os.environ.get("MOVANTO_CHECK_KEEP")
            if keep:
                for name in os.listdir(root):
                    if name.endswith(".png"):
                        shutil.copy(os.path.join(root, name), keep)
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
