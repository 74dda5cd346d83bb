#!/usr/bin/python3
"""Runs movanto on an X server of its own on a movie that movanto-edit made from an ffmpeg testsrc
picture, and opens the video cleaning dialog as a person does: a click into the movie's tracks,
Ctrl+A, then Shift+X (the movie document's command 33370) shows "Nettoyage vidéo", which xdotool
finds; Escape closes it, and Alt+F4 ends the program with 0.

Usage: movanto_cleaning_keys_xvfb.py MOVANTO MOVANTO_EDIT   (exits 0 with "SKIP" when a tool is
missing)
"""

import shutil
import sys
import tempfile
import time

from movanto_mainframe_xvfb import (close_with_alt_f4, own_folders, select_all_in_tracks, start_on_edit_screen,
                                    testsrc_movie, wait_windows, xdo)
from xvfb_support import report, start_display

# xdotool matches the title's bytes: the accented letter is left to ".".
CLEANING = "^Nettoyage vid.*o$"


def main():
    program, edit = sys.argv[1], sys.argv[2]
    if not shutil.which("ffmpeg"):
        print("SKIP: ffmpeg is not installed")
        return 0
    failures = []
    with tempfile.TemporaryDirectory() as root:
        film, problem = testsrc_movie(edit, root, 2)
        if problem:
            failures.append(problem)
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
            select_all_in_tracks(env, frame, failures)
            xdo(env, "key", "shift+x")
            found = wait_windows(env, CLEANING, timeout=10)
            if found:
                print(f"Shift+X opened the video cleaning dialog (window {found[0]})")
                xdo(env, "key", "Escape")
                deadline = time.monotonic() + 5
                while time.monotonic() < deadline and wait_windows(env, CLEANING, timeout=0.1):
                    time.sleep(0.1)
                if wait_windows(env, CLEANING, timeout=0.1):
                    failures.append("Escape did not close the video cleaning dialog")
            else:
                failures.append("Shift+X after Ctrl+A opened no video cleaning dialog within 10 s")
            close_with_alt_f4(env, demo, frame, failures, "video cleaning")
        finally:
            xvfb.terminate()
    return report(failures)


if __name__ == "__main__":
    sys.exit(main())
