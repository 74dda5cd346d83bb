#!/usr/bin/python3
"""Runs movanto on an X server of its own on a movie that movanto-edit made from an ffmpeg testsrc
picture, and edits it with the main window's top tool bar as a person does. With nothing selected
the bar's Couper, Copier, Supprimer and Grouper are drawn greyed (no pixel of the buttons' text
colour) and a click on Couper changes nothing; a click into the movie's tracks and Ctrl+A select
the picture, and the four buttons are drawn enabled. Couper takes the picture out and Ctrl+S
saves, Annuler brings it back, then (selected again) Supprimer deletes it. Each saved file is read
by an outside RIFF walk (project_tree_check.py): the picture still there after the greyed Couper,
no object after Couper, the one picture after Annuler, none after Supprimer. The bar is found in
ImageMagick's screenshot by its left band, equal to the skin bitmap's (PIL), and its buttons lie
where the bar's description puts them.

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
TEXT_COLOUR = (232, 236, 240)  # an enabled button's text (btnDefault of woxgui_templates.ini)
SELECTION_BUTTONS = ("ID_TOOLS_CUT_OBJECT", "ID_TOOLS_COPY_OBJECT", "ID_DELETE_OBJECTS", "ID_OBJECTS_BUILDGROUP")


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


def text_pixels(shot, bar, rect):
    """How many pixels of the button at rect (its description's, from the bar's corner) show the
    enabled text colour: none when the button is drawn greyed."""
    from PIL import Image
    left, top, right, bottom = rect
    button = Image.open(shot).convert("RGB").crop((bar[0] + left, bar[1] + top, bar[0] + right, bar[1] + bottom))
    return sum(1 for p in button.getdata() if all(abs(a - b) <= 8 for a, b in zip(p, TEXT_COLOUR)))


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

            def rect(name):
                return tuple(int(v) for v in ini[name]["rect"].split(","))

            def click(name):
                left, top, right, bottom = rect(name)
                xdo(env, "mousemove", str(bar[0] + (left + right) // 2), str(bar[1] + (top + bottom) // 2))
                xdo(env, "click", "1")
                time.sleep(0.8)

            def drawn_enabled(wanted, when):
                # The bar is read after the mouse left it: a button under the mouse shows its
                # mouse-over look. The idle update may take a moment after the last input.
                xdo(env, "mousemove", str(bar[0] + 10), str(bar[1] + 300))
                deadline = time.monotonic() + 5
                while True:
                    subprocess.run(["import", "-window", "root", shot], env=env, check=True, capture_output=True,
                                   timeout=60)
                    wrong = [n for n in SELECTION_BUTTONS if (text_pixels(shot, bar, rect(n)) > 0) != wanted]
                    if not wrong or time.monotonic() > deadline:
                        break
                    time.sleep(0.3)
                if wrong:
                    failures.append(f"{when} the tool bar draws {wrong} " + ("greyed" if wanted else "enabled"))

            drawn_enabled(False, "with nothing selected")
            click("ID_TOOLS_CUT_OBJECT")
            if not save(env, film):
                failures.append("Ctrl+S after the greyed Couper did not write the movie")
            elif objects_saved(film) != 1:
                failures.append(f"after the greyed Couper the saved movie holds {objects_saved(film)} objects")
            select_all_in_tracks(env, frame, failures)
            drawn_enabled(True, "with the picture selected")
            click("ID_TOOLS_CUT_OBJECT")
            if not save(env, film):
                failures.append("Ctrl+S after Couper did not write the movie")
            elif objects_saved(film) != 0:
                failures.append(f"after Couper the saved movie holds {objects_saved(film)} objects, not none")
            click("ID_EDIT2_UNDO")
            if not save(env, film):
                failures.append("Ctrl+S after Annuler did not write the movie")
            elif objects_saved(film) != 1:
                failures.append(f"after Annuler the saved movie holds {objects_saved(film)} objects, not the picture")
            select_all_in_tracks(env, frame, failures)
            click("ID_DELETE_OBJECTS")
            if not save(env, film):
                failures.append("Ctrl+S after Supprimer did not write the movie")
            elif objects_saved(film) != 0:
                failures.append(f"after Supprimer the saved movie holds {objects_saved(film)} objects, not none")
            if not failures:
                print(f"the tool bar at {bar} follows the selection: Couper took the picture out, Annuler brought it back, "
                      "Supprimer deleted it")
            close_with_alt_f4(env, demo, frame, failures, "tool bar")
        finally:
            xvfb.terminate()
    return report(failures)


if __name__ == "__main__":
    sys.exit(main())
