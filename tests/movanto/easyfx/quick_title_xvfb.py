#!/usr/bin/python3
"""Runs movanto on an X server of its own on a movie that movanto-edit made from an ffmpeg testsrc
picture, the Media Pool's third tab ("Titre") kept on the title host of a folder, and writes a
title through the quick title line as a person does: a click on that tab shows the host with the
line below its list, a click on the picture in the first track makes it the line's object, a
click into the line and "Salut" typed. Half a second after the last key the text is the title's: Ctrl+S writes the movie, whose
struct walk finds one title object that unrtf reads as "Salut". Emptying the line (End and
BackSpace) removes the title: the movie saved again holds none. "Noël Été Ça" typed with Shift for
the capitals is saved with its case. Alt+F4 ends the program with 0.

Usage: quick_title_xvfb.py MOVANTO MOVANTO_EDIT   (exits 0 with "SKIP" when a tool is missing)
"""

import os
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tools"))

from movanto_layout_start_xvfb import layout_windows  # noqa: E402
from movanto_mainframe_xvfb import (close_with_alt_f4, focus, own_folders, settings_file, start,  # noqa: E402
                                    testsrc_movie, xdo)
from movanto_title_command_xvfb import saved_titles  # noqa: E402
from xvfb_support import report, start_display  # noqa: E402

EXPLORER = 0x4
MOVIE = 0x8  # the movie's arrangement window
FIRST_TRACK_Y = 70  # the first track's row, from the arrangement window's top (below its ruler)
TITLE_TAB = (5 + 105 * 2 + 52, 15)  # the third tab's middle, from the explorer's corner
# The line's text field, from the explorer's bottom left corner: the title host's line stands at
# the host's bottom (54 pixels high), the field at (64..300, 5..25) in it.
LINE_FIELD = (140 + 181, -43)


def save(env, frame, film, failures, what):
    stamp = os.stat(film).st_mtime_ns
    focus(env, frame)
    xdo(env, "key", "ctrl+s")
    deadline = time.monotonic() + 15
    while os.stat(film).st_mtime_ns == stamp and time.monotonic() < deadline:
        time.sleep(0.2)
    if os.stat(film).st_mtime_ns == stamp:
        failures.append(f"Ctrl+S did not write the movie file {what}")
        return None
    time.sleep(1.0)
    return saved_titles(film)[0]


def main():
    program, edit = sys.argv[1], sys.argv[2]
    for tool in ("ffmpeg", "unrtf", "xdotool", "xwininfo", "crudini"):
        if not shutil.which(tool):
            print(f"SKIP: {tool} is not installed")
            return 0
    failures = []
    with tempfile.TemporaryDirectory() as root:
        film, problem = testsrc_movie(edit, root, 4)
        if problem:
            return report([problem])
        xvfb, env = start_display(screen="1280x1024x24")
        if not env:
            return 0
        own_folders(env, root)
        control = env["MOVANTO_CAPTURE_DIR"]
        try:
            # The editing screen, the title tab kept on the title host of a folder of its own.
            subprocess.run([program], env=dict(env, MOVANTO_HEADLESS="1"), capture_output=True, timeout=20)
            ini = settings_file(env["MOVANTO_SHARED_DIR"])
            if ini:
                for section, key, value in (("SaveLayout", "initialTab", "1"),
                                            ("ExplorerV3_Tab2", "lastActiveDirectory",
                                             "cl::IDC_DIALOG_TITLES(fs::" + root + "/)")):
                    subprocess.run(["crudini", "--set", ini, section, key, value], check=True, timeout=20)
            demo, frame = start(program, env, [film])
            if not frame:
                return report(["xdotool found no main frame within 60 s"])
            time.sleep(2.0)
            answer = None
            for _ in range(10):
                answer = layout_windows(env, control, frame)
                if answer and answer[0].get(EXPLORER, (False,))[0]:
                    break
            shown = answer[0].get(EXPLORER) if answer else None
            if not shown or not shown[0]:
                failures.append(f"the editing screen shows no explorer window: {answer}")
            else:
                left, top, bottom = shown[1][0], shown[1][1], shown[1][3]
                xdo(env, "mousemove", str(left + TITLE_TAB[0]), str(top + TITLE_TAB[1]), "click", "1")
                time.sleep(1.0)
                # A click on the picture in the first track makes it the line's object.
                movie = answer[0].get(MOVIE)
                if not movie or not movie[0]:
                    failures.append(f"the program shows no movie window: {answer}")
                else:
                    m = movie[1]
                    xdo(env, "mousemove", str(m[0] + (m[2] - m[0]) // 3), str(m[1] + FIRST_TRACK_Y), "click", "1")
                    time.sleep(0.8)
                xdo(env, "mousemove", str(left + LINE_FIELD[0]), str(bottom + LINE_FIELD[1]), "click", "1")
                time.sleep(0.5)
                xdo(env, "type", "--delay", "40", "Salut")
                time.sleep(1.5)
                texts = save(env, frame, film, failures, "after typing")
                print("after typing 'Salut' into the quick title line the saved movie's titles read", texts)
                if texts is not None and texts != ["Salut"]:
                    failures.append(f"the saved movie's titles read {texts}, not one 'Salut'")
                if texts == ["Salut"]:
                    xdo(env, "mousemove", str(left + LINE_FIELD[0]), str(bottom + LINE_FIELD[1]), "click", "1")
                    time.sleep(0.3)
                    xdo(env, "key", "End", *["BackSpace"] * 6)
                    time.sleep(1.5)
                    texts = save(env, frame, film, failures, "after emptying the line")
                    print("after emptying the line the saved movie's titles read", texts)
                    if texts is not None and texts:
                        failures.append(f"the emptied line left the titles {texts}")
                    # Capitals with accents keep their case. xdotool types a character its keymap
                    # lacks through a scratch key without Shift, so "Ç" arrives as "ç" (xev shows
                    # it): the capitals are pressed as a person presses them, with Shift.
                    xdo(env, "mousemove", str(left + LINE_FIELD[0]), str(bottom + LINE_FIELD[1]), "click", "1")
                    time.sleep(0.3)
                    xdo(env, "type", "--delay", "40", "Noël ")
                    xdo(env, "key", "shift+eacute")
                    xdo(env, "type", "--delay", "40", "té ")
                    xdo(env, "key", "shift+ccedilla")
                    xdo(env, "type", "--delay", "40", "a")
                    time.sleep(1.5)
                    texts = save(env, frame, film, failures, "after typing accented capitals")
                    print("after typing 'Noël Été Ça' the saved movie's titles read", texts)
                    if texts is not None and texts != ["Noël Été Ça"]:
                        failures.append(f"the saved movie's titles read {texts}, not one 'Noël Été Ça'")
            close_with_alt_f4(env, demo, frame, failures, "quick title line")
        finally:
            xvfb.terminate()
    return report(failures)


if __name__ == "__main__":
    sys.exit(main())
