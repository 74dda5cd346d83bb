#!/usr/bin/python3
"""Runs movanto on an X server of its own on a movie that movanto-edit made from an ffmpeg testsrc
picture, and edits it with the main window's top tool bar as a person does: a click into the
movie's tracks and Ctrl+A select the picture, the bar's button Supprimer deletes it and Ctrl+S
saves, then the button Annuler brings it back and Ctrl+S saves again. Each saved file is read by
an outside RIFF walk (project_tree_check.py): no object after Supprimer, the one picture after
Annuler. The bar is found in ImageMagick's screenshot by its left band, equal to the skin bitmap's
(PIL), and its buttons lie where the bar's description puts them.

Usage: movanto_toolbar_buttons_xvfb.py MOVANTO MOVANTO_EDIT   (exits 0 with "SKIP" when a tool is
missing)
"""

import configparser
import os
import shutil
import subprocess
import sys
import tempfile
import time

from movanto_mainframe_xvfb import (close_with_alt_f4, own_folders, select_all_in_tracks, start_on_edit_screen,
                                    testsrc_movie, xdo)
from xvfb_support import report, start_display

BAND = 20  # the skin's unscaled left band (mainscreen/ToolbarSkin.ini)


def skin_folder(program):
    return os.path.join(os.path.dirname(os.path.abspath(program)), "..", "share", "movanto", "Bitmaps", "woxgui.4.0",
                        "mainscreen")


def find_bar(shot, bitmap_path):
    """The screen place of the tool bar's top-left corner: where the skin bitmap's left band shows
    pixel for pixel in the upper left of the screen; None when it does not."""
    from PIL import Image
    shown, bitmap = Image.open(shot).convert("RGB"), Image.open(bitmap_path).convert("RGB")
    height = bitmap.size[1]
    band = bitmap.crop((0, 0, BAND, height)).tobytes()
    for y in range(0, min(300, shown.size[1] - height)):
        for x in range(0, 200):
            if shown.crop((x, y, x + BAND, y + height)).tobytes() == band:
                return x, y
    return None


def objects_saved(film):
    """The number of objects the outside RIFF walk finds in the file, or None."""
    walk = subprocess.run([sys.executable, os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                                        "project_tree_check.py"), film],
                          capture_output=True, text=True, timeout=60)
    counts = walk.stdout.strip().splitlines()[-1].split() if walk.stdout.strip() else []
    return int(counts[2]) if walk.returncode == 0 and len(counts) == 4 else None


def save(env, film):
    """Ctrl+S; true once the file was written again (within 10 s)."""
    stamp = os.stat(film).st_mtime_ns
    xdo(env, "key", "ctrl+s")
    deadline = time.monotonic() + 10
    while os.stat(film).st_mtime_ns == stamp and time.monotonic() < deadline:
        time.sleep(0.2)
    time.sleep(0.3)
    return os.stat(film).st_mtime_ns != stamp


def main():
    program, edit = sys.argv[1], sys.argv[2]
    for tool in ("ffmpeg", "import", "xdotool"):
        if not shutil.which(tool):
            print("SKIP:", tool, "is not installed")
            return 0
    failures = []
    with tempfile.TemporaryDirectory() as root:
        film, problem = testsrc_movie(edit, root, 2)
        if problem:
            failures.append(problem)
            return report(failures)
        if objects_saved(film) != 1:
            failures.append(f"the made movie holds {objects_saved(film)} objects, not the one picture")
            return report(failures)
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
            select_all_in_tracks(env, frame, failures)
            folder = skin_folder(program)
            shot = os.path.join(root, "screen.png")
            subprocess.run(["import", "-window", "root", shot], env=env, check=True, capture_output=True, timeout=60)
            bar = find_bar(shot, os.path.join(folder, "toolbar_background.bmp"))
            if not bar:
                failures.append("the screenshot shows no tool bar with the skin bitmap's left band")
                close_with_alt_f4(env, demo, frame, failures, "tool bar")
                return report(failures)
            ini = configparser.ConfigParser(interpolation=None)
            ini.read(os.path.join(folder, "TopToolbar.ini"), encoding="latin-1")

            def click(name):
                left, top, right, bottom = (int(v) for v in ini[name]["rect"].split(","))
                xdo(env, "mousemove", str(bar[0] + (left + right) // 2), str(bar[1] + (top + bottom) // 2))
                xdo(env, "click", "1")
                time.sleep(0.8)

            click("ID_DELETE_OBJECTS")
            if not save(env, film):
                failures.append("Ctrl+S after Supprimer did not write the movie")
            elif objects_saved(film) != 0:
                failures.append(f"after Supprimer the saved movie holds {objects_saved(film)} objects, not none")
            click("ID_EDIT2_UNDO")
            if not save(env, film):
                failures.append("Ctrl+S after Annuler did not write the movie")
            elif objects_saved(film) != 1:
                failures.append(f"after Annuler the saved movie holds {objects_saved(film)} objects, not the picture")
            if not failures:
                print(f"the tool bar at {bar}: Supprimer deleted the picture and Annuler brought it back")
            close_with_alt_f4(env, demo, frame, failures, "tool bar")
        finally:
            xvfb.terminate()
    return report(failures)


if __name__ == "__main__":
    sys.exit(main())
