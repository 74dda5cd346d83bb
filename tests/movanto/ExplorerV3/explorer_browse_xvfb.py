#!/usr/bin/python3
"""Runs movanto on an X server of its own on the editing screen, the "Media Pool"'s first tab on a
kept folder "Day" of one file inside a folder of three files: a click on the browse row's up button
shows the outer folder (its three files and the folder "Day": more lines than before), the back
button the folder "Day" again (its one line), the forward button the outer folder again (the text
rows of the list in ImageMagick's captures, PIL); the program ends with 0 (Alt+F4).

Usage: explorer_browse_xvfb.py MOVANTO   (exits 0 with "SKIP" when a tool is missing)
"""

import os
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tools"))
sys.path.insert(0, HERE)

from explorer_folder_tree_xvfb import rows, VIEW_TOP  # noqa: E402
from explorer_window_xvfb import run_with_media_pool, start_with_kept_folder  # noqa: E402

# The browse row's buttons, from the view's corner (the skin's rectangles' centres).
BACK, FORWARD, UP = (17, 15), (45, 15), (73, 15)


def start_in_day(program, env, media):
    day = os.path.join(media, "Day")
    os.mkdir(day)
    open(os.path.join(day, "morning.wav"), "wb").write(b"x")
    return start_with_kept_folder(program, env, day)


def text_lines(env, window, root, name):
    """The list's lines: runs of text rows at least four pixels high (a line's focus frame is one)."""
    _, runs = rows(env, window, root, name)
    return [run for run in runs or [] if run[1] >= 4]


def lines_until(env, window, root, name, shown, limit=10):
    """The list's lines once `shown` accepts them (a busy machine fills the list later), read
    again every half second for at most `limit` seconds; the last lines read otherwise."""
    deadline = time.monotonic() + limit
    while True:
        lines = text_lines(env, window, root, name)
        if shown(lines) or time.monotonic() > deadline:
            return lines
        time.sleep(0.5)


def click(env, window, button, settle=0.3):
    subprocess.run(["xdotool", "mousemove", str(window[0] + button[0]), str(window[1] + VIEW_TOP + button[1]),
                    "click", "1"], env=env, timeout=20)
    time.sleep(settle)


def check_browse_buttons(env, root, media, window, failures):
    day = lines_until(env, window, root, "day", lambda lines: len(lines) == 1)
    print("the kept folder's lines:", day)
    if not day or len(day) != 1:
        failures.append(f"the kept folder shows {day}, not its one line")
        return None
    steps = []
    # What each step is to show: the outer folder (more than one line), the kept folder's one
    # line, the outer folder's lines again.
    expected = (("up", UP, lambda lines: len(lines) > 1),
                ("back", BACK, lambda lines: len(lines) == 1),
                ("forward", FORWARD, lambda lines: len(lines) == steps[0]))
    for name, button, shown in expected:
        click(env, window, button)
        lines = lines_until(env, window, root, name, shown)
        print(f"after {name}:", lines)
        steps.append(len(lines))
    if steps[0] <= 1:
        failures.append(f"the up button left {steps[0]} lines: the outer folder's are more than one")
    if steps[1] != 1:
        failures.append(f"the back button shows {steps[1]} lines, not the kept folder's one")
    if steps[2] != steps[0]:
        failures.append(f"the forward button shows {steps[2]} lines, not the outer folder's {steps[0]}")
    return None


def main(program):
    return run_with_media_pool(program, start_in_day, check_browse_buttons)


if __name__ == "__main__":
    if len(sys.argv) != 2:
        print(__doc__)
        sys.exit(2)
    sys.exit(main(sys.argv[1]))
