#!/usr/bin/python3
"""Runs movanto on an X server of its own on the editing screen, the "Media Pool"'s first tab on a
kept folder "Day" of one file inside a folder of three files (xdotool, the text rows of the list in
ImageMagick's captures, PIL):
- the back button is greyed at the start and not any more after a step (its pixels change);
- a double click on the (wave) file of "Day" inserts it and keeps "Day" among the recent locations;
- Backspace in the list then goes up to the outer folder (four lines);
- "Day" typed into the path box with Return opens it again (one line);
- a folder that is not there, typed, is answered ("introuvable" and the path on the program's
  message output) and the list keeps its line;
- after the up button, "Day", the one location the path box's list offers, chosen, opens it
  (one line).
The program ends with 0 (Alt+F4; its question whether to save the changed movie answered "Non").

Usage: explorer_path_box_xvfb.py MOVANTO   (exits 0 with "SKIP" when a tool is missing)
"""

import os
import subprocess
import sys
import threading
import time
import wave

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tools"))
sys.path.insert(0, HERE)

from explorer_browse_xvfb import BACK, UP, click, lines_until  # noqa: E402
from explorer_folder_tree_xvfb import LIST_LEFT, VIEW_TOP, capture  # noqa: E402
from movanto_mainframe_xvfb import geometry, windows, xdo  # noqa: E402
from explorer_window_xvfb import run_with_media_pool, start_with_kept_folder, text_rows  # noqa: E402

# From the view's corner: the path box's text. The box's right edge keeps 36 pixels to the view's right (the skin's 604 of 640); its arrow is the last 16
# pixels of it.
PATH_TEXT = (420, 15)
ARROW_FROM_RIGHT = 44
PROGRAMS = []  # the running program, for its message output


def button_face(env, window, root, name):
    from PIL import Image
    shot = os.path.join(root, name + ".png")
    if not capture(env, window, shot):
        return None
    x, y = BACK[0], VIEW_TOP + BACK[1]
    return Image.open(shot).convert("RGB").crop((x - 12, y - 10, x + 12, y + 10)).tobytes()


def offered_rows(env, window, root):
    """The text rows of the path box's open list (below the box, across its width), in the
    capture's coordinates."""
    shot = os.path.join(root, "offered.png")
    if not capture(env, window, shot):
        return []
    right = window[2] - window[0] - ARROW_FROM_RIGHT - 20
    return text_rows(shot, (PATH_TEXT[0] - 60, VIEW_TOP + 28, right, VIEW_TOP + 120))


def xdotool(env, *args):
    subprocess.run(["xdotool", *args], env=env, timeout=20)


def type_into_path_box(env, window, text):
    xdotool(env, "mousemove", str(window[0] + PATH_TEXT[0]), str(window[1] + VIEW_TOP + PATH_TEXT[1]), "click", "1")
    time.sleep(0.5)
    xdotool(env, "key", "End", "shift+Home")
    xdotool(env, "type", "--delay", "20", text)
    xdotool(env, "key", "Return")


def middle_button(env, left, y, width):
    """The middle of the box's three buttons on its button row (they stand to its right when the
    message is wider than they are), from a screen shot: the runs of the row that differ from the
    box's face; None unless three are found."""
    from PIL import Image
    shot = os.path.join(os.environ.get("TMPDIR", "/tmp"), f"question-{os.getpid()}.png")
    subprocess.run(["import", "-window", "root", shot], env=env, timeout=30, check=True)
    row = Image.open(shot).convert("RGB").crop((left, y, left + width, y + 1)).load()
    os.remove(shot)
    face = row[4, 0]
    runs, start = [], None
    for x in range(width):
        apart = sum(abs(a - b) for a, b in zip(row[x, 0], face)) > 40
        if apart and start is None:
            start = x
        elif not apart and start is not None:
            if x - start >= 30:
                runs.append((start, x))
            start = None
    return left + (runs[1][0] + runs[1][1]) // 2 if len(runs) == 3 else None


def answer_save_question(env):
    """The movie changed by the insertion: at the end the program asks whether to save it (its
    window named "movanto"); "Non", the middle of its three buttons, is clicked."""
    def answer():
        deadline = time.monotonic() + 60
        while time.monotonic() < deadline:
            for found in windows(env, "^movanto$"):
                place = geometry(env, found, size=True)
                if place:
                    left, top, width, height = place
                    y = top + height - 16
                    x = middle_button(env, left, y, width) or left + width // 2
                    xdotool(env, "mousemove", str(x), str(y), "click", "1")
                    return
            time.sleep(0.5)
    threading.Thread(target=answer, daemon=True).start()


def one_line(lines):
    return len(lines) == 1


def four_lines(lines):
    return len(lines) == 4


def inserted(env, timeout=30):
    """The frame's title marks its movie changed ("*" after the file name) once the double click's
    insertion is done; the list has the focus from then on."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if any(xdo(env, "getwindowname", w).stdout.strip().endswith("*") for w in windows(env, "^Movanto")):
            return True
        time.sleep(0.1)
    return False


def check_path_box(env, root, media, window, failures):
    day = lines_until(env, window, root, "day", one_line)
    print("the kept folder's lines:", day)
    if not day or len(day) != 1:
        failures.append(f"the kept folder shows {day}, not its one line")
        return None
    greyed = button_face(env, window, root, "back-greyed")

    # A double click on the file: it is inserted and its folder kept; the list has the focus.
    y = window[1] + day[0][0] + day[0][1] // 2
    xdotool(env, "mousemove", str(window[0] + LIST_LEFT + 30), str(y), "click", "--repeat", "2", "--delay", "80", "1")
    if not inserted(env):
        failures.append("the double click on the file changed no movie (the frame's title has no \"*\")")
    xdotool(env, "key", "BackSpace")
    up = lines_until(env, window, root, "backspace", four_lines)
    print("after Backspace in the list:", up)
    if len(up) != 4:
        failures.append(f"Backspace in the list shows {len(up)} lines, not the outer folder's four")
    if button_face(env, window, root, "back-enabled") == greyed:
        failures.append("the back button looks the same greyed at the start and after a step")

    type_into_path_box(env, window, os.path.join(media, "Day"))
    typed = lines_until(env, window, root, "typed", one_line)
    print("after typing the kept folder:", typed)
    if len(typed) != 1:
        failures.append(f"the typed folder \"Day\" shows {len(typed)} lines, not its one")

    missing = os.path.join(media, "Nowhere")
    type_into_path_box(env, window, missing)

    def answered():
        said = PROGRAMS[0].err() if PROGRAMS else ""
        return "introuvable" in said and missing in said

    kept = lines_until(env, window, root, "missing", lambda lines: one_line(lines) and answered())
    said = PROGRAMS[0].err() if PROGRAMS else ""
    print("after typing a missing folder:", kept, "answered:", "introuvable" in said and missing in said)
    if len(kept) != 1:
        failures.append(f"a missing folder typed left {len(kept)} lines, not the one shown before")
    if "introuvable" not in said or missing not in said:
        failures.append("a missing folder typed was not answered with its path")

    click(env, window, UP)
    outer = lines_until(env, window, root, "up", four_lines)
    if len(outer) != 4:
        failures.append(f"the up button shows {len(outer)} lines, not the outer folder's four")
    click(env, window, (window[2] - window[0] - ARROW_FROM_RIGHT, 15))
    deadline = time.monotonic() + 10
    offered = offered_rows(env, window, root)
    while len(offered) != 1 and time.monotonic() < deadline:
        time.sleep(0.5)
        offered = offered_rows(env, window, root)
    print("the path box offers rows at:", offered)
    if len(offered) != 1:
        failures.append(f"the path box offers {len(offered)} locations, not the one kept (\"Day\")")
    if offered:
        click(env, window, (PATH_TEXT[0], offered[0][0] + offered[0][1] // 2 - VIEW_TOP))
    chosen = lines_until(env, window, root, "chosen", one_line)
    print("after the up button and the recent location chosen:", chosen)
    if len(chosen) != 1:
        failures.append(f"the recent location chosen shows {len(chosen)} lines, not the one of \"Day\"")
    answer_save_question(env)
    return None


def start_and_keep(program, env, media):
    """The kept folder "Day" holds a short wave file (one the program can insert)."""
    day = os.path.join(media, "Day")
    os.mkdir(day)
    with wave.open(os.path.join(day, "morning.wav"), "wb") as sound:
        sound.setnchannels(1)
        sound.setsampwidth(2)
        sound.setframerate(44100)
        sound.writeframes(b"\0\0" * 44100)
    demo, frame = start_with_kept_folder(program, env, day)
    PROGRAMS.append(demo)
    return demo, frame


def main(program):
    return run_with_media_pool(program, start_and_keep, check_path_box)


if __name__ == "__main__":
    if len(sys.argv) != 2:
        print(__doc__)
        sys.exit(2)
    sys.exit(main(sys.argv[1]))
