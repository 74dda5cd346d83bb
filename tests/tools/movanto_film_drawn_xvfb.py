#!/usr/bin/python3
"""Runs movanto on an X server of its own and reads its movie window's pixels (ImageMagick's
screenshot, PIL) inside the rectangle the program gives for it (its "windows-request"):
- a film movanto-edit made from a sox-made WAVE file, named at start, shows its ruler with ticks
  and its two objects in the object colour, where the empty movie shows none of that colour;
  Ctrl+A draws them in the selection colour, a click beside them in the object colour again;
- a WAVE file dropped on the empty movie from the desktop (xdnd_source.py) is drawn at once;
- Alt+F4 on that modified movie asks to save it; after "Annuler" the keys reach the frame again
  without a click: a second Alt+F4 asks once more, and "Non" ends the program with 0.

Usage: movanto_film_drawn_xvfb.py MOVANTO MOVANTO_EDIT   (exits 0 with "SKIP" when a tool is missing)
"""

import os
import shutil
import subprocess
import sys
import tempfile
import time

from movanto_layout_start_xvfb import layout_windows, program_folders
from movanto_mainframe_xvfb import focus, start, start_on_edit_screen, windows, xdo
from movanto_modified_close_xvfb import ANNULER, NON, click_button, gone, question
from xvfb_support import report, run_tool, start_display

HERE = os.path.dirname(os.path.abspath(__file__))
TOOLS = ("Xvfb", "xdotool", "xwininfo", "sox", "import")
OBJECT = (112, 160, 224)  # an unselected sound object's body
SELECTED = (240, 200, 96)  # a selected object's body
RULER = (232, 232, 232)
# Pixels of the object colour that two objects of a film fill at the least (each is a third of
# the track area's width and a track high), and that a dropped file's object fills.
FILM_OBJECT_PIXELS = 4000
DROPPED_OBJECT_PIXELS = 300


def movie_pixels(env, control, frame, root, name):
    """The movie window's rectangle and its pixels on the screen, or (None, None)."""
    from PIL import Image
    answer = layout_windows(env, control, frame)
    movies = answer[1] if answer else []
    if len(movies) != 1:
        return None, None
    rect = movies[0][1]
    shot = os.path.join(root, name + ".png")
    subprocess.run(["import", "-window", "root", shot], env=env, timeout=30, check=True)
    return rect, Image.open(shot).convert("RGB").crop(rect)


def count_colour(picture, colour):
    return sum(1 for p in picture.getdata() if p == colour)


def ruler_ticks(picture):
    """Dark pixels on the rows that are mostly the ruler's colour."""
    width, height = picture.size
    data = picture.load()
    ticks = 0
    for y in range(height):
        row = [data[x, y] for x in range(width)]
        if sum(1 for p in row if p == RULER) * 2 > width:
            ticks += sum(1 for p in row if sum(p) < 150)
    return ticks


def wait_for_pixels(env, control, frame, root, name, least, timeout=5, colour=OBJECT):
    """The movie window's pixels of the colour once they reach `least`, else the last count."""
    deadline = time.monotonic() + timeout
    count = 0
    while time.monotonic() < deadline:
        _, picture = movie_pixels(env, control, frame, root, name)
        count = count_colour(picture, colour) if picture else 0
        if count >= least:
            break
        time.sleep(0.3)
    return count


def check_film(failures, program, env, control, root, film, empty_count):
    demo, frame = start(program, env, [film])
    try:
        if not frame:
            failures.append("the start on a film showed no main frame")
            return
        time.sleep(1.0)
        count = wait_for_pixels(env, control, frame, root, "film", FILM_OBJECT_PIXELS)
        rect, picture = movie_pixels(env, control, frame, root, "film")
        if not rect:
            failures.append("the start on a film gave no single movie window")
            return
        if count < FILM_OBJECT_PIXELS or count <= empty_count:
            failures.append(f"the film's movie window shows {count} object pixels (the empty movie {empty_count}), "
                            f"{FILM_OBJECT_PIXELS} at least expected")
        else:
            print(f"film: {count} object pixels in its movie window, the empty movie {empty_count}")
        ticks = ruler_ticks(picture) if picture else 0
        if ticks < 50:
            failures.append(f"the film's ruler shows {ticks} tick pixels")
        else:
            print(f"film: the ruler shows {ticks} tick pixels")
        # Edits are drawn: Ctrl+A shows both objects selected, a click beside them unselected.
        focus(env, frame)
        xdo(env, "key", "ctrl+a")
        selected = wait_for_pixels(env, control, frame, root, "selected", FILM_OBJECT_PIXELS, colour=SELECTED)
        if selected < FILM_OBJECT_PIXELS:
            failures.append(f"after Ctrl+A the movie window shows {selected} pixels of selected objects")
        else:
            print(f"film: Ctrl+A drew {selected} pixels of selected objects")
        # A click on the first track, which holds no object, takes the selection away.
        left, top = rect[0], rect[1]
        xdo(env, "mousemove", str(left + 300), str(top + 95), "click", "1")
        deadline, shown = time.monotonic() + 5, None
        while time.monotonic() < deadline:
            _, picture = movie_pixels(env, control, frame, root, "deselected")
            shown = (count_colour(picture, SELECTED), count_colour(picture, OBJECT)) if picture else None
            if shown and shown[0] == 0 and shown[1] >= FILM_OBJECT_PIXELS:
                break
            time.sleep(0.3)
        if not shown or shown[0] != 0 or shown[1] < FILM_OBJECT_PIXELS:
            failures.append(f"after a click beside the objects the movie window shows (selected, plain) {shown}")
        else:
            print("film: a click beside the objects drew them unselected again")
    finally:
        demo.stop()


def main(program, edit_program):
    for tool in TOOLS:
        if not shutil.which(tool):
            print("SKIP:", tool, "is not installed")
            return 0
    failures = []
    with tempfile.TemporaryDirectory() as root:
        base, control = program_folders(root)
        wave, script, film = (os.path.join(root, n) for n in ("tone.wav", "script.txt", "film.ovq"))
        subprocess.run(["sox", "-q", "-n", "-r", "48000", "-c", "2", "-b", "16", wave, "synth", "2", "sine", "440",
                        "vol", "0.5"], check=True, timeout=30)
        with open(script, "w") as f:
            f.write(f"place {wave} 1 48000\nplace {wave} 2 0\n")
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
            demo, frame = start_on_edit_screen(program, env)
            if not frame:
                return report(["xdotool found no main frame within 60 s"])
            time.sleep(1.0)
            rect, picture = movie_pixels(env, control, frame, root, "empty")
            if not rect:
                return report(["the program did not start with one movie window"])
            empty_count = count_colour(picture, OBJECT)

            left, top, right, bottom = rect
            drop = subprocess.run(["/usr/bin/python3", os.path.join(HERE, "xdnd_source.py"),
                                   str((left + right) // 2 + 100), str(top + (bottom - top) // 4), wave],
                                  env=env, capture_output=True, text=True, timeout=60)
            if drop.returncode != 0:
                return report([f"the drop did not finish: {drop.stderr[-400:]}"])
            count = wait_for_pixels(env, control, frame, root, "dropped", empty_count + DROPPED_OBJECT_PIXELS)
            if count < empty_count + DROPPED_OBJECT_PIXELS:
                failures.append(f"the dropped file is not drawn: {count} object pixels, {empty_count} before")
            else:
                print(f"drop: {count} object pixels in the movie window, {empty_count} before")

            # The question on closing the modified movie; the keys before it go to the frame.
            before = windows(env, ".")
            focus(env, frame)
            xdo(env, "key", "alt+F4")
            asked = question(env, before)
            if not asked:
                failures.append("closing the modified movie asked nothing")
                return report(failures)
            click_button(env, asked, ANNULER)
            if not gone(env, asked):
                failures.append("Annuler did not close the question")
            time.sleep(0.5)
            # No click and no focus given: the frame must have the keys back.
            before = windows(env, ".")
            xdo(env, "key", "alt+F4")
            asked = question(env, before)
            if not asked:
                failures.append("after the question closed, Alt+F4 did not reach the frame")
            else:
                print("after Annuler the frame took Alt+F4 without a click")
                click_button(env, asked, NON)
                try:
                    code = demo.wait(timeout=10)
                    if code != 0:
                        failures.append(f"Non ended the program with {code}")
                except subprocess.TimeoutExpired:
                    failures.append("Non did not end the program within 10 s")
            demo.stop()
            demo = None

            check_film(failures, program, env, control, root, film, empty_count)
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
