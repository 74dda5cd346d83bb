#!/usr/bin/python3
"""Runs movanto on an X server of its own on the editing screen, the "Media Pool"'s first tab on a
kept folder "Day" of one file inside a folder of three files (xdotool, the text rows of the list in
ImageMagick's captures, PIL):
- the back button is greyed at the start and not any more after a step (its pixels change);
- a double click on the file of "Day" inserts it and keeps "Day" among the recent locations;
- the outer folder typed into the path box with Return opens it (four lines);
- a folder that is not there, typed, is answered ("introuvable" and the path on the program's
  message output) and the list keeps its lines;
- "Day", chosen from the path box's list, opens it again (one line);
- Backspace in the list goes up to the outer folder (four lines).
The program ends with 0 (Alt+F4).

Usage: explorer_path_box_xvfb.py MOVANTO   (exits 0 with "SKIP" when a tool is missing)
"""

import os
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tools"))
sys.path.insert(0, HERE)

from explorer_browse_xvfb import BACK, click, start_in_day, text_lines  # noqa: E402
from explorer_folder_tree_xvfb import LIST_LEFT, VIEW_TOP, capture  # noqa: E402
from explorer_window_xvfb import run_with_media_pool  # noqa: E402

# From the view's corner: the path box's text and its arrow (the skin's rectangle 326-604 wide),
# its first offered location just below it, and a place in the list below its lines.
PATH_TEXT, PATH_ARROW, FIRST_OFFERED, LIST_SPACE = (420, 15), (596, 15), (420, 36), (420, 170)
PROGRAMS = []  # the running program, for its message output


def button_face(env, window, root, name):
    from PIL import Image
    shot = os.path.join(root, name + ".png")
    if not capture(env, window, shot):
        return None
    x, y = BACK[0], VIEW_TOP + BACK[1]
    return Image.open(shot).convert("RGB").crop((x - 12, y - 10, x + 12, y + 10)).tobytes()


def xdotool(env, *args):
    subprocess.run(["xdotool", *args], env=env, timeout=20)


def type_into_path_box(env, window, text):
    xdotool(env, "mousemove", str(window[0] + PATH_TEXT[0]), str(window[1] + VIEW_TOP + PATH_TEXT[1]), "click", "1")
    time.sleep(0.5)
    xdotool(env, "key", "End", "shift+Home")
    xdotool(env, "type", "--delay", "20", text)
    xdotool(env, "key", "Return")
    time.sleep(1.5)


def check_path_box(env, root, media, window, failures):
    time.sleep(1)
    day = text_lines(env, window, root, "day")
    print("the kept folder's lines:", day)
    if not day or len(day) != 1:
        failures.append(f"the kept folder shows {day}, not its one line")
        return None
    greyed = button_face(env, window, root, "back-greyed")

    # A double click on the file: it is inserted and its folder kept.
    y = window[1] + day[0][0] + day[0][1] // 2
    xdotool(env, "mousemove", str(window[0] + LIST_LEFT + 30), str(y), "click", "--repeat", "2", "--delay", "80", "1")
    time.sleep(1.5)

    type_into_path_box(env, window, media)
    outer = text_lines(env, window, root, "typed")
    print("after typing the outer folder:", outer)
    if len(outer) != 4:
        failures.append(f"the typed outer folder shows {len(outer)} lines, not its four")
    if button_face(env, window, root, "back-enabled") == greyed:
        failures.append("the back button looks the same greyed at the start and after a step")

    missing = os.path.join(media, "Nowhere")
    type_into_path_box(env, window, missing)
    kept = text_lines(env, window, root, "missing")
    said = PROGRAMS[0].err() if PROGRAMS else ""
    print("after typing a missing folder:", kept, "answered:", "introuvable" in said and missing in said)
    if len(kept) != 4:
        failures.append(f"a missing folder typed left {len(kept)} lines, not the four shown before")
    if "introuvable" not in said or missing not in said:
        failures.append("a missing folder typed was not answered with its path")

    click(env, window, PATH_ARROW)
    click(env, window, FIRST_OFFERED)
    chosen = text_lines(env, window, root, "chosen")
    print("after choosing the first recent location:", chosen)
    if len(chosen) != 1:
        failures.append(f"the recent location chosen shows {len(chosen)} lines, not the one of \"Day\"")

    click(env, window, LIST_SPACE)
    xdotool(env, "key", "BackSpace")
    time.sleep(1.5)
    up = text_lines(env, window, root, "backspace")
    print("after Backspace in the list:", up)
    if len(up) != 4:
        failures.append(f"Backspace in the list shows {len(up)} lines, not the outer folder's four")
    return None


def start_and_keep(program, env, media):
    demo, frame = start_in_day(program, env, media)
    PROGRAMS.append(demo)
    return demo, frame


def main(program):
    return run_with_media_pool(program, start_and_keep, check_path_box)


if __name__ == "__main__":
    if len(sys.argv) != 2:
        print(__doc__)
        sys.exit(2)
    sys.exit(main(sys.argv[1]))
