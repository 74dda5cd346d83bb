#!/usr/bin/python3
"""Runs movanto on an X server of its own on the editing screen, the "Media Pool"'s first tab on a
kept folder of three files: its list shows three lines; a click on the view button beside the path
box opens the view menu, whose second item ("Détails", chosen by the keys Down, Down, Return) puts the list into the
details view: its column titles stand above the three lines (PIL on ImageMagick's captures: the
text rows of the list before and after), and each line shows the small strip's picture of its file
type as the explorer numbers them for both strips (the sheet's colour of pictures 31, 30 and 29 in
the skin's "explorer/ImagesExplorer.bmp", read with PIL). The program ends with 0 (Alt+F4).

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
# The lines in name order with the explorer's picture of their type: a picture, a video whose
# thumbnail cannot be made, a sound.
LINE_PICTURES = (("beach.jpg", 31), ("holiday.mp4", 30), ("song.wav", 29))
VIEW_BUTTON = 18    # the middle of the view button from the right edge, right of the path box


def list_rows(env, window, shot):
    left, top, right, bottom = window
    subprocess.run(["import", "-window", "root", "-crop", f"{right - left}x{bottom - top}+{left}+{top}", "+repage",
                    shot], env=env, timeout=30)
    return text_rows(shot, (150, VIEW_TOP + 34, right - left - 30, min(bottom - top - 8, VIEW_TOP + 34 + 120))) \
        if os.path.exists(shot) else None


def rows_until(env, window, shot, shown, timeout=15):
    """list_rows() read again until shown(rows) holds (a busy machine draws later), at most timeout
    seconds: the last reading."""
    deadline = time.monotonic() + timeout
    while True:
        rows = list_rows(env, window, shot)
        if shown(rows) or time.monotonic() > deadline:
            return rows
        time.sleep(0.2)


def shown_windows(env):
    found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", ".*"], env=env, capture_output=True,
                           text=True, timeout=20).stdout.split()
    return set(found)


def check_view_menu(env, root, media, window, failures):
    before = rows_until(env, window, os.path.join(root, "before.png"), lambda rows: rows and len(rows) == 3)
    print("list rows before:", before)
    if not before or len(before) != 3:
        failures.append(f"the list shows {before}, not the folder's three lines")
    shown = shown_windows(env)
    subprocess.run(["xdotool", "mousemove", str(window[2] - VIEW_BUTTON), str(window[1] + VIEW_TOP + 15), "click",
                    "1"], env=env, timeout=20)
    # The menu is a window of its own: the keys are given once it is on the screen.
    deadline = time.monotonic() + 15
    while not shown_windows(env) - shown and time.monotonic() < deadline:
        time.sleep(0.1)
    if not shown_windows(env) - shown:
        failures.append("the view button opened no menu within 15 s")
    subprocess.run(["xdotool", "key", "--delay", "80", "Down", "Down", "Return"], env=env, timeout=20)
    after = rows_until(env, window, os.path.join(root, "after.png"),
                       lambda rows: rows and before and len(rows) == len(before) + 1)
    print("list rows after the view menu:", after)
    if before and (not after or len(after) != len(before) + 1 or after[0][0] >= before[0][0]):
        failures.append(f"after the view menu the list shows {after}, not a title row above the lines {before}")
    elif after:
        check_line_pictures(os.path.join(root, "after.png"), after[1:], window, failures)
    return None


def check_line_pictures(shot, rows, window, failures):
    """Each line's band of the capture holds the sheet colour of its type's picture in the small
    strip, and no other line's."""
    from PIL import Image
    strip = Image.open(SMALL_STRIP).convert("RGB")
    picture = Image.open(shot).convert("RGB")
    width = window[2] - window[0]
    sheets = {index: strip.getpixel((index * 16 + 5, 3)) for _, index in LINE_PICTURES}
    for (top, height), (name, index) in zip(rows, LINE_PICTURES):
        middle = top + height // 2
        found = {i: 0 for i in sheets}
        for y in range(max(0, middle - 8), min(picture.height, middle + 8)):
            for x in range(0, width - 30):
                pixel = picture.getpixel((x, y))
                for i, sheet in sheets.items():
                    found[i] += pixel == sheet
        print(f"{name}: sheet pixels of pictures {found}")
        if found[index] < 30 or any(n for i, n in found.items() if i != index):
            failures.append(f"the line of {name} shows {found} pixels of the pictures' sheets, not picture {index}")


def main(program):
    global SMALL_STRIP
    SMALL_STRIP = os.path.join(os.path.dirname(os.path.abspath(program)), "..", "share", "movanto", "Bitmaps",
                               "woxgui.4.0", "explorer", "ImagesExplorer.bmp")
    return run_with_media_pool(program, start_with_kept_folder, check_view_menu)


if __name__ == "__main__":
    if len(sys.argv) != 2:
        print(__doc__)
        sys.exit(2)
    sys.exit(main(sys.argv[1]))
