#!/usr/bin/python3
"""Runs movanto on an X server of its own on a movie movanto-edit made of a plain blue ImageMagick
picture on the first of three tracks. As a person does it with xdotool: the picture clicked in the
movie window, the media pool's "Effets" tab and its "Décorer" button clicked (both found by
tesseract on ImageMagick's screen shot), then the decoration page's first content button (the
first of the row under the group tabs, the first tab reading "Textes"), a question answered with
its first button if one comes. The movie saved by Ctrl+S holds a title on a track above the
picture over the picture's range (movanto-edit's dump), and its frame at 2 s, rendered by
movanto-edit, shows light text in the frame's middle band over the blue, as wide as the first
decoration's long line, where the frame of the movie before shows none.

Usage: movanto_decoration_xvfb.py MOVANTO MOVANTO_EDIT   (exits 0 with "SKIP" when a tool is
missing)
"""

import os
import re
import subprocess
import sys
import time

import numpy as np
from PIL import Image

from effect_pages_xvfb import (answer_question, centre, click, find_by_text, object_bands, on_own_display,
                               open_effect_page, page_faces, save_with_ctrl_s)
from movanto_layout_start_xvfb import layout_windows
from movanto_mainframe_xvfb import start_on_edit_screen
from movanto_video_drop_xvfb import screen

TOOLS = ("Xvfb", "xdotool", "xwininfo", "crudini", "convert", "import", "tesseract")
EXPLORER, MOVIE = 0x4, 0x8  # the layout's windows
SIZE = (720, 576)
LENGTH = 480000  # the picture's ten seconds, in samples
BAND = (50, 526)  # the rows the title's text stays between


def edit(program, film, script_text, root, extra=()):
    script = os.path.join(root, "script-%d.txt" % time.monotonic_ns())
    with open(script, "w") as f:
        f.write(script_text)
    return subprocess.run([program, *extra, film, script], capture_output=True, text=True,
                          env=dict(os.environ, MOVANTO_HEADLESS="1"), timeout=120)


def light_text(path):
    """The light pixels (red above 160) of a rendered frame: their count, their first and last row,
    the width they span, and the share of the other pixels that stay blue."""
    rgb = np.asarray(Image.open(path).convert("RGB")).astype(int)
    ink = rgb[..., 0] > 160
    ys, xs = np.nonzero(ink)
    rest = rgb[~ink]
    blue = float(((rest[:, 2] > 200) & (rest[:, 0] < 60) & (rest[:, 1] < 60)).mean()) if len(rest) else 0.0
    if not len(ys):
        return rgb.shape[:2], 0, -1, -1, 0, blue
    return rgb.shape[:2], int(ink.sum()), int(ys.min()), int(ys.max()), int(xs.max() - xs.min() + 1), blue


def frame_at_2s(program, film, root, name, failures):
    path = os.path.join(root, name)
    # movanto-edit saves what it read: into a copy, so that the movie the program opens stays as made
    # (a save fills a movie up to the sixteen tracks a movie holds, which thins the tracks' rows).
    copy = os.path.join(root, "rendered-" + os.path.basename(film))
    done = edit(program, film, "", root, ("--frame", "2s", path, "--save", copy))
    if done.returncode or not os.path.exists(path):
        failures.append(f"movanto-edit rendered no frame of {os.path.basename(film)}: {done.stderr[-800:]}")
        return None
    return light_text(path)


def run(program, edit_program, root, env, control, failures):
    blue = os.path.join(root, "blue.bmp")
    subprocess.run(["convert", "-size", "%dx%d" % SIZE, "xc:blue", "-type", "TrueColor", "BMP3:" + blue], check=True,
                   timeout=60)
    film = os.path.join(root, "film.ovq")
    made = edit(edit_program, "new:3", f"place-picture {blue} 0 0\n", root, ("--save", film))
    if made.returncode:
        failures.append(f"movanto-edit did not make the movie: {made.stderr}")
        return None
    before = frame_at_2s(edit_program, film, root, "before.png", failures)
    if before is None:
        return None
    print(f"the movie before decorating at 2 s: {before[1]} light pixels")
    if before[1]:
        failures.append(f"the blue picture alone already shows {before[1]} light pixels")

    demo, frame = start_on_edit_screen(program, env, [film])
    if not frame:
        failures.append("xdotool found no main frame within 60 s")
        return demo
    time.sleep(1.0)
    answer = layout_windows(env, control, frame)
    if not answer or any(w not in answer[0] for w in (EXPLORER, MOVIE)) or len(answer[1]) != 1:
        failures.append(f"the program did not start with its media pool and one movie: {answer}")
        return demo
    windows, movies = answer
    explorer, movie = windows[EXPLORER][1], movies[0][1]

    # The picture (the first track's object) selected.
    deadline = time.monotonic() + 10
    while len(bands := object_bands(screen(env, root, "start.png"), movie)) != 1 and time.monotonic() < deadline:
        time.sleep(0.5)
    if len(bands) != 1:
        failures.append(f"the movie window does not show the picture's object alone: {bands}")
        return demo
    picture = bands[0]
    click(env, (picture[2] + picture[3]) // 2, (picture[0] + picture[1]) // 2)
    time.sleep(0.5)

    # The media pool's effects tab, then its decoration button.
    button = open_effect_page(env, root, explorer, "Décorer", failures)
    if not button:
        return demo

    # The page's first group tab reads "Textes"; the content buttons are the row of faces under it.
    # The content buttons are as tall as their icons, with the names on two lines beside them.
    tab, read = find_by_text(lambda: page_faces(env, root, explorer, button, tallest=48), "Textes", 6)
    if not tab:
        failures.append(f"the decoration page shows no \"Textes\" group: {[t for t, _ in read]}")
        return demo
    row = sorted(((f, t) for t, f in read if tab[3] <= f[1] <= tab[3] + 40 and f[3] - f[1] > 30), key=lambda e: e[0][0])
    print(f"the \"Textes\" group's content row (tesseract on its names): {row}")
    if len(row) < 3:
        failures.append(f"the decoration page shows no row of content buttons under its group tabs: {read}")
        return demo
    click(env, *centre(row[0][0]))
    question = answer_question(env, control, frame)
    print("the page asked a question; its first button was clicked" if question else "the page asked no question")
    time.sleep(1.0)

    if not save_with_ctrl_s(env, film, picture, failures):
        return demo
    check_saved(edit_program, film, root, failures)
    if demo.process.poll() is not None:
        failures.append(f"the program ended during the check ({demo.process.returncode})")
    return demo


def check_saved(edit_program, film, root, failures):
    """The saved movie's objects (movanto-edit's dump) and its frame at 2 s."""
    done = edit(edit_program, film, "dump\n", root)
    objects = [tuple(int(v) for v in m.groups()) for m in re.finditer(r"^track (\d+): (-?\d+)-(-?\d+)", done.stdout, re.M)]
    print(f"the saved movie's objects (track, start, end): {objects}")
    if (0, 0, LENGTH) not in objects:
        failures.append(f"the saved movie lost the picture on the first track: {done.stdout}{done.stderr}")
    if not any(t > 0 and s == 0 and e == LENGTH for t, s, e in objects):
        failures.append(f"the saved movie has no object above the picture over its range: {done.stdout}")
    after = frame_at_2s(edit_program, film, root, "decorated.png", failures)
    if after is None:
        return
    shape, ink, top, bottom, width, blue = after
    print(f"the decorated movie at 2 s: {ink} light pixels in rows {top}..{bottom}, {width} columns wide, "
          f"{blue:.3f} of the rest blue")
    if shape != (SIZE[1], SIZE[0]):
        failures.append(f"the saved movie's frame is {shape[1]} x {shape[0]}, not 720 x 576")
    if ink <= 500:
        failures.append(f"the decorated frame shows no title: {ink} light pixels")
    elif not (BAND[0] < top and bottom < BAND[1]):
        failures.append(f"the title's text leaves the frame's middle band: rows {top}..{bottom}")
    elif width < SIZE[0] // 2:
        # "Joyeux anniversaire !", the first by file name, spans most of the frame; "Fin" would not.
        failures.append(f"the title's text spans {width} columns: not the first decoration's long line")
    if blue <= 0.95:
        failures.append(f"the decorated frame is no longer blue around the text: {blue:.3f}")


if __name__ == "__main__":
    if len(sys.argv) != 3:
        print(__doc__)
        sys.exit(2)
    sys.exit(on_own_display(TOOLS, run, sys.argv[1], sys.argv[2]))
