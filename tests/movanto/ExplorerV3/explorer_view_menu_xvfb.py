#!/usr/bin/python3
"""Runs movanto on an X server of its own on the editing screen, the "Media Pool"'s first tab on a
kept folder of three files: its list shows three lines; a click on the view button beside the path
box opens the view menu, whose second item ("Détails", chosen by the keys Down, Down, Return) puts the list into the
details view: its column titles stand above the three lines (PIL on ImageMagick's captures: the
text rows of the list before and after). The program ends with 0 (Alt+F4).

Usage: explorer_view_menu_xvfb.py MOVANTO   (exits 0 with "SKIP" when a tool is missing)
"""

import os
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tools"))

from movanto_layout_start_xvfb import layout_windows, program_folders  # noqa: E402
from movanto_mainframe_xvfb import close_with_alt_f4  # noqa: E402
from xvfb_support import end_demos, report, start_display  # noqa: E402

from explorer_window_xvfb import start_with_kept_folder, text_rows  # noqa: E402

TOOLS = ("Xvfb", "xdotool", "xwininfo", "crudini", "import")
EXPLORER = 0x4
VIEW_TOP = 30       # the views below the strip of tabs
VIEW_BUTTON = 18    # the middle of the view button from the right edge, right of the path box


def list_rows(env, window, shot):
    left, top, right, bottom = window
    subprocess.run(["import", "-window", "root", "-crop", f"{right - left}x{bottom - top}+{left}+{top}", "+repage",
                    shot], env=env, timeout=30)
    return text_rows(shot, (150, VIEW_TOP + 34, right - left - 30, min(bottom - top - 8, VIEW_TOP + 34 + 120))) \
        if os.path.exists(shot) else None


def main(program):
    for tool in TOOLS:
        if not shutil.which(tool):
            print("SKIP:", tool, "is not installed")
            return 0
    failures = []
    with tempfile.TemporaryDirectory() as root:
        base, control = program_folders(root)
        xvfb, env = start_display(screen="1280x1024x24")
        if not env:
            return 0
        env.update(base, MOVANTO_CAPTURE_DIR=control)
        media = os.path.join(root, "media")
        os.mkdir(media)
        for name in ("beach.jpg", "holiday.mp4", "song.wav"):
            open(os.path.join(media, name), "wb").write(b"x")
        demo = None
        try:
            demo, frame = start_with_kept_folder(program, env, media)
            if not frame:
                return report(["xdotool found no main frame within 30 s"])
            answer = None
            for _ in range(10):
                answer = layout_windows(env, control, frame)
                if answer and answer[0].get(EXPLORER, (False,))[0]:
                    break
            shown = answer[0].get(EXPLORER) if answer else None
            if not shown or not shown[0]:
                failures.append(f"the editing screen shows no explorer window: {answer}")
            else:
                window = shown[1]
                time.sleep(1)
                before = list_rows(env, window, os.path.join(root, "before.png"))
                print("list rows before:", before)
                if not before or len(before) != 3:
                    failures.append(f"the list shows {before}, not the folder's three lines")
                subprocess.run(["xdotool", "mousemove", str(window[2] - VIEW_BUTTON), str(window[1] + VIEW_TOP + 15),
                                "click", "1"], env=env, timeout=20)
                time.sleep(0.8)
                subprocess.run(["xdotool", "key", "--delay", "80", "Down", "Down", "Return"], env=env, timeout=20)
                time.sleep(1.5)
                after = list_rows(env, window, os.path.join(root, "after.png"))
                print("list rows after the view menu:", after)
                if os.environ.get("EXPLORER_SHOT"):
                    shutil.copy(os.path.join(root, "after.png"), os.environ["EXPLORER_SHOT"])
                if before and (not after or len(after) != len(before) + 1 or after[0][0] >= before[0][0]):
                    failures.append(f"after the view menu the list shows {after}, not a title row above the lines "
                                    f"{before}")
            close_with_alt_f4(env, demo, frame, failures, "editing screen")
        finally:
            end_demos([demo] if demo else [], xvfb)
    return report(failures)


if __name__ == "__main__":
    if len(sys.argv) != 2:
        print(__doc__)
        sys.exit(2)
    sys.exit(main(sys.argv[1]))
