#!/usr/bin/python3
"""Runs movanto on an X server of its own on a movie that movanto-edit made from an ffmpeg testsrc
picture, on the smallest screen it runs on (1024 x 768) with the main frame at its first size.
The editing screen's tool bar shows the news button "Nouveautés" where the bar's description
puts it, inside the frame (its text pixels in the screenshot); a click on it drops the news centre down
under the button (xdotool finds its new window and its place, kept on the screen), and Escape closes it.

Usage: movanto_news_button_xvfb.py MOVANTO MOVANTO_EDIT   (exits 0 with "SKIP" when a tool is
missing)
"""

import configparser
import os
import shutil
import subprocess
import sys
import tempfile
import time

from movanto_mainframe_xvfb import close_with_alt_f4, own_folders, start_on_edit_screen, testsrc_movie, windows, xdo
from movanto_toolbar_buttons_xvfb import find_bar, skin_folder, text_pixels
from xvfb_support import report, start_display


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
        # The smallest screen the program runs on, the main frame at its first size.
        xvfb, env = start_display(screen="1024x768x24")
        if not env:
            return 0
        own_folders(env, root)
        try:
            demo, frame = start_on_edit_screen(program, env, [film], frame=(0, 0, 1024, 740))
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
                close_with_alt_f4(env, demo, frame, failures, "news button")
                return report(failures)
            ini = configparser.ConfigParser(interpolation=None)
            ini.read(os.path.join(folder, "TopToolbar.ini"), encoding="latin-1")
            left, top, right, bottom = (int(v) for v in ini["ID_MAIN_LED"]["rect"].split(","))
            if bar[0] + right > 1024:
                failures.append(f"the news button ends at x {bar[0] + right}, past the screen's edge")
            elif text_pixels(shot, bar, (left, top, right, bottom)) == 0:
                failures.append("the news button shows no enabled text")
            xdo(env, "mousemove", str(bar[0] + (left + right) // 2), str(bar[1] + (top + bottom) // 2))
            before = set(windows(env, "."))
            xdo(env, "click", "1")
            deadline = time.monotonic() + 10
            found = []
            while not found and time.monotonic() < deadline:
                time.sleep(0.3)
                found = [w for w in windows(env, ".") if w not in before]
            if not found:
                failures.append("a click on the news button dropped no news centre down")
            else:
                place = xdo(env, "getwindowgeometry", found[0]).stdout
                y = [int(w.split(",")[1]) for w in place.split() if "," in w and w.split(",")[0].isdigit()]
                size = [int(v) for w in place.split() if "x" in w and w.split("x")[0].isdigit() for v in w.split("x")]
                x = [int(w.split(",")[0]) for w in place.split() if "," in w and w.split(",")[0].isdigit()]
                if y and y[0] < bar[1] + bottom - 2:
                    failures.append(f"the news centre stands above the button's lower edge: {place!r}")
                if x and size and x[0] + size[0] > 1024:
                    failures.append(f"the news centre leaves the screen: {place!r}")
                xdo(env, "key", "--window", found[0], "Escape")
                time.sleep(1.0)
                if found[0] in windows(env, "."):
                    failures.append("Escape left the news centre open")
            if not failures:
                print("the news button drops the news centre down under it, and Escape closes it")
            close_with_alt_f4(env, demo, frame, failures, "news button")
        finally:
            xvfb.terminate()
    return report(failures)


if __name__ == "__main__":
    sys.exit(main())
