#!/usr/bin/python3
"""Runs movanto on an X server of its own on the editing screen, the "Media Pool"'s first tab on a
kept folder of three files: a click on the folder tree button of the browse row puts the folder
tree in the left column in place of the tab's page buttons (the text rows of the column change,
the list beside it still shows its three lines; PIL on ImageMagick's captures), a second click
brings the buttons back, a third leaves the tree on; the program ends with 0 (Alt+F4) and its
settings then keep the tree shown ("lastViewTree" 1, crudini).

Usage: explorer_folder_tree_xvfb.py MOVANTO   (exits 0 with "SKIP" when a tool is missing)
"""

import os
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tools"))

from explorer_window_xvfb import run_with_media_pool, start_with_kept_folder, text_rows  # noqa: E402
from movanto_mainframe_xvfb import crudini  # noqa: E402

VIEW_TOP = 30           # the views below the strip of tabs
TREE_BUTTON = (101, 15)  # the folder tree button in the browse row, from the view's corner
COLUMN = (6, 34, 128)   # the left column: left, top below the browse row, right (its buttons, without the
                        # bar's strip at the right)
LIST_LEFT = 150


def capture(env, window, shot):
    left, top, right, bottom = window
    subprocess.run(["import", "-window", "root", "-crop", f"{right - left}x{bottom - top}+{left}+{top}", "+repage",
                    shot], env=env, timeout=30)
    return os.path.exists(shot)


def rows(env, window, root, name):
    shot = os.path.join(root, name + ".png")
    if not capture(env, window, shot):
        return None, None
    height = window[3] - window[1]
    column = text_rows(shot, (COLUMN[0], VIEW_TOP + COLUMN[1], COLUMN[2], min(height - 8, VIEW_TOP + 300)))
    lines = text_rows(shot, (LIST_LEFT, VIEW_TOP + 34, window[2] - window[0] - 30,
                             min(height - 8, VIEW_TOP + 34 + 120)))
    return column, lines


def rows_until(env, window, root, name, shown, timeout=15):
    """rows() read again until shown(column, lines) holds (a busy machine draws later), at most
    timeout seconds: the last reading."""
    deadline = time.monotonic() + timeout
    while True:
        column, lines = rows(env, window, root, name)
        if shown(column, lines) or time.monotonic() > deadline:
            return column, lines
        time.sleep(0.2)


# A second click within the double-click time would be a double click: the clicks on the button
# are at least that far apart, as a person's single clicks are.
DOUBLE_CLICK_TIME = 0.5
last_click = [0.0]


def click_tree_button(env, window):
    time.sleep(max(0.0, last_click[0] + DOUBLE_CLICK_TIME + 0.1 - time.monotonic()))
    subprocess.run(["xdotool", "mousemove", str(window[0] + TREE_BUTTON[0]),
                    str(window[1] + VIEW_TOP + TREE_BUTTON[1]), "click", "1"], env=env, timeout=20)
    last_click[0] = time.monotonic()


def three_lines(lines):
    return bool(lines) and len(lines) == 3


def check_folder_tree(env, root, media, window, failures):
    buttons, lines = rows_until(env, window, root, "buttons", lambda column, lines: column and three_lines(lines))
    print("left column with the page buttons:", buttons, "list:", lines)
    if not buttons:
        failures.append("the left column shows no page buttons")
    click_tree_button(env, window)
    tree, tree_lines = rows_until(env, window, root, "tree",
                                  lambda column, lines: column and column != buttons and three_lines(lines))
    print("left column with the folder tree:", tree, "list:", tree_lines)
    if not tree or tree == buttons:
        failures.append(f"the folder tree button left the column as it was: {tree}")
    if not three_lines(tree_lines):
        failures.append(f"beside the folder tree the list shows {tree_lines}, not the folder's three lines")
    click_tree_button(env, window)
    again, _ = rows_until(env, window, root, "again", lambda column, lines: column == buttons)
    print("left column after the second click:", again)
    if again != buttons:
        failures.append(f"the second click shows {again} in the column, not the page buttons {buttons}")
    click_tree_button(env, window)
    # The settings are written at the end: the tree is on the screen before the program is closed.
    third, _ = rows_until(env, window, root, "third", lambda column, lines: column and column != buttons)
    if third == buttons:
        failures.append("the third click left the page buttons in the column")

    def after(ini):
        kept = crudini(ini, "ExplorerV3_Tab0", "lastViewTree") if ini else None
        print("kept folder tree mark:", kept)
        if kept != "1":
            failures.append(f"the settings keep the folder tree mark {kept}, not 1")
    return after


def main(program):
    return run_with_media_pool(program, start_with_kept_folder, check_folder_tree)


if __name__ == "__main__":
    if len(sys.argv) != 2:
        print(__doc__)
        sys.exit(2)
    sys.exit(main(sys.argv[1]))
