#!/usr/bin/python3
"""Runs movanto on an X server of its own on the editing screen, the "Media Pool"'s first tab on a
kept folder of three files: its list shows three lines; a click on the view button beside the path
box opens the view menu, whose second item ("Détails", chosen by the keys Down, Down, Return) puts the list into the
details view: its column titles stand above the three lines (PIL on ImageMagick's captures: the
text rows of the list before and after). The program ends with 0 (Alt+F4).

Usage: explorer_view_menu_xvfb.py MOVANTO   (exits 0 with "SKIP" when a tool is missing)
"""

import os
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tools"))

from explorer_window_xvfb import run_with_media_pool, start_with_kept_folder, text_rows  # noqa: E402

VIEW_TOP = 30       # the views below the strip of tabs
VIEW_BUTTON = 18    # the middle of the view button from the right edge, right of the path box


def list_rows(env, window, shot):
    left, top, right, bottom = window
    subprocess.run(["import", "-window", "root", "-crop", f"{right - left}x{bottom - top}+{left}+{top}", "+repage",
                    shot], env=env, timeout=30)
    return text_rows(shot, (150, VIEW_TOP + 34, right - left - 30, min(bottom - top - 8, VIEW_TOP + 34 + 120))) \
        if os.path.exists(shot) else None


def check_view_menu(env, root, media, window, failures):
    time.sleep(1)
    before = list_rows(env, window, os.path.join(root, "before.png"))
    print("list rows before:", before)
    if not before or len(before) != 3:
        failures.append(f"the list shows {before}, not the folder's three lines")
    subprocess.run(["xdotool", "mousemove", str(window[2] - VIEW_BUTTON), str(window[1] + VIEW_TOP + 15), "click",
                    "1"], env=env, timeout=20)
    time.sleep(0.8)
    subprocess.run(["xdotool", "key", "--delay", "80", "Down", "Down", "Return"], env=env, timeout=20)
    time.sleep(1.5)
    after = list_rows(env, window, os.path.join(root, "after.png"))
    print("list rows after the view menu:", after)
    if before and (not after or len(after) != len(before) + 1 or after[0][0] >= before[0][0]):
        failures.append(f"after the view menu the list shows {after}, not a title row above the lines {before}")
    return None


def main(program):
    return run_with_media_pool(program, start_with_kept_folder, check_view_menu)


if __name__ == "__main__":
    if len(sys.argv) != 2:
        print(__doc__)
        sys.exit(2)
    sys.exit(main(sys.argv[1]))
