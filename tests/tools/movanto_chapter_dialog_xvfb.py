#!/usr/bin/python3
"""Runs movanto on an X server of its own on a movie that movanto-edit made from an ffmpeg testsrc
picture (as long as the picture object, which movanto-edit's dump gives), and makes chapters as a person does: a click into the movie's tracks, then
Shift+Return (the movie document's chapter command 33513) opens the chapter-marker generator
"Créer un chapitre pour Film.OVQ" in the program's skin: ImageMagick's screenshot, read with PIL,
shows the skin's dialog background (the gradient of "dialog_background.bmp") where a plain dialog
is grey, and the OK button in the skin's button face. A click picks "Prédéfinir nombre :", 150 is
typed into the count and Return keeps the dialog open (the count is corrected to one chapter a
second of the movie); a second Return closes it, and Ctrl+S writes the movie, whose marker list
(walked with struct: "crss", 128-byte "crsr" records, the type at byte 64) holds that many chapter
markers a second apart from 0. Alt+F4 ends the program with 0.

Usage: movanto_chapter_dialog_xvfb.py MOVANTO MOVANTO_EDIT   (exits 0 with "SKIP" when a tool is
missing)
"""

import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import time

from PIL import Image

from movanto_mainframe_xvfb import (click_into_tracks, close_with_alt_f4, focus, geometry, own_folders, shoot_window,
                                    start_on_edit_screen, testsrc_movie, wait_windows, xdo)
from movanto_title_command_xvfb import walk
from xvfb_support import report, start_display

# xdotool matches the title's bytes: the accented letter is left out.
DIALOG = "er un chapitre pour Film.OVQ$"
CLIENT = (300, 209)  # the template's 200 x 129 dialog units in the program's font
CHAPTER_MARKER = 6
RATE = 48000
SKIN_BACKGROUND = ((38, 44, 56), (58, 66, 80))  # the dialog background's gradient, bottom and top
SKIN_BUTTON = ((70, 80, 98), (92, 104, 124))


def within(pixel, span, slack=6):
    low, high = span
    return all(lo - slack <= v <= hi + slack for v, lo, hi in zip(pixel, low, high))


def chapters(path):
    """The positions (samples) of the movie's chapter markers, in file order."""
    data = open(path, "rb").read()
    found = []
    for ckid, kind, payload, size in walk(data, 0, len(data), []):
        if ckid == b"LIST" and kind == b"crss":
            for inner_id, _, at, n in walk(data, payload + 4, payload + size, []):
                if inner_id == b"crsr" and n >= 128:
                    (position,) = struct.unpack_from("<q", data, at)
                    (kind_of,) = struct.unpack_from("<i", data, at + 64)
                    if kind_of == CHAPTER_MARKER:
                        found.append(position)
    return found


def movie_samples(edit, film):
    """The movie's length in samples as movanto-edit's dump says; None when it does not."""
    done = subprocess.run([edit, film, "-", "--save", film + ".dumped.OVQ"], input="dump\n", text=True,
                          capture_output=True, env=dict(os.environ, MOVANTO_HEADLESS="1"), timeout=120)
    found = re.search(r"^size (\d+)$", done.stdout, re.M)
    return int(found.group(1)) if found else None


def client_origin(env, window):
    """The dialog's client area's top-left on the screen: the frame's border around it, its caption
    above it."""
    place = geometry(env, window, size=True)
    if not place:
        return None
    left, top, width, height = place
    border = (width - CLIENT[0]) // 2
    return left + border, top + height - CLIENT[1] - border


def click(env, origin, x, y):
    xdo(env, "mousemove", str(origin[0] + x), str(origin[1] + y))
    xdo(env, "click", "1")
    time.sleep(0.3)


def main():
    program, edit = sys.argv[1], sys.argv[2]
    for tool in ("ffmpeg", "import", "xwininfo"):
        if not shutil.which(tool):
            print(f"SKIP: {tool} is not installed")
            return 0
    failures = []
    with tempfile.TemporaryDirectory() as root:
        film, problem = testsrc_movie(edit, root, 2)
        if problem:
            failures.append(problem)
            return report(failures)
        if chapters(film):
            failures.append("the movie had chapters before")
        length = movie_samples(edit, film)
        if not length:
            failures.append("movanto-edit's dump gave no length of the movie")
            return report(failures)
        expected = min(99, length // RATE)  # at most a chapter a second
        print(f"the movie lasts {length} samples: at most {expected} chapters")
        xvfb, env = start_display(screen="1280x1024x24")
        if not env:
            return 0
        own_folders(env, root)
        try:
            demo, frame = start_on_edit_screen(program, env, [film])
            if not frame:
                failures.append("xdotool found no main frame within 60 s")
                return report(failures)
            time.sleep(2.0)
            if not click_into_tracks(env, frame):
                failures.append("the program did not say where the movie's tracks are")
            xdo(env, "key", "shift+Return")
            found = wait_windows(env, DIALOG, timeout=15)
            if not found:
                failures.append("Shift+Return opened no chapter dialog for Film.OVQ within 15 s")
                close_with_alt_f4(env, demo, frame, failures, "chapter command")
                return report(failures)
            dialog = found[0]
            name = xdo(env, "getwindowname", dialog).stdout.strip()
            if name != "Créer un chapitre pour Film.OVQ":
                failures.append(f"the dialog's title is {name!r}")
            time.sleep(1.0)
            origin = client_origin(env, dialog)
            shot = os.path.join(root, "dialog.png")
            if not origin or not shoot_window(env, dialog, shot):
                failures.append("the dialog went before its screenshot")
            else:
                place = geometry(env, dialog)
                picture = Image.open(shot).convert("RGB")
                at = lambda x, y: picture.getpixel((origin[0] - place[0] + x, origin[1] - place[1] + y))
                # The margin left of the radios and the note, and the OK button's face left of its text.
                for what, point, span in (("dialog background", (6, 80), SKIN_BACKGROUND),
                                          ("dialog background", (294, 120), SKIN_BACKGROUND),
                                          ("OK button", (137, 187), SKIN_BUTTON)):
                    pixel = at(*point)
                    if not within(pixel, span):
                        failures.append(f"the {what} at {point} is {pixel}, not the skin's {span}")
                print("the dialog shows the skin:", at(6, 80), at(137, 187))
            xdo(env, "windowfocus", dialog)
            click(env, origin, 40, 102)  # "Prédéfinir nombre :"
            click(env, origin, 240, 102)  # the count
            xdo(env, "key", "End")
            for _ in range(4):
                xdo(env, "key", "BackSpace")
            xdo(env, "type", "--delay", "40", "150")
            time.sleep(0.3)
            xdo(env, "key", "Return")
            time.sleep(1.5)
            if not wait_windows(env, DIALOG, timeout=0.5):
                failures.append("Return with a count of 150 closed the dialog: it stays to show the corrected count")
            else:
                print("the first Return kept the dialog open with the corrected count")
                xdo(env, "key", "Return")
                deadline = time.monotonic() + 10
                while time.monotonic() < deadline and wait_windows(env, DIALOG, timeout=0.1):
                    time.sleep(0.1)
                if wait_windows(env, DIALOG, timeout=0.1):
                    failures.append("the second Return did not close the dialog")
            stamp = os.stat(film).st_mtime_ns
            focus(env, frame)
            xdo(env, "key", "ctrl+s")
            deadline = time.monotonic() + 20
            while time.monotonic() < deadline and os.stat(film).st_mtime_ns == stamp:
                time.sleep(0.2)
            if os.stat(film).st_mtime_ns == stamp:
                failures.append("Ctrl+S did not write the movie")
            else:
                time.sleep(0.5)
                made = chapters(film)
                print("chapter markers at", made)
                wanted = [k * RATE for k in range(expected)]
                if len(made) != expected or any(abs(a - b) > RATE // 25 for a, b in zip(made, wanted)):
                    failures.append(f"the saved movie's chapter markers are {made}, not {expected} a second apart "
                                    "from 0")
            close_with_alt_f4(env, demo, frame, failures, "chapter dialog")
        finally:
            xvfb.terminate()
    return report(failures)


if __name__ == "__main__":
    sys.exit(main())
