#!/usr/bin/python3
"""Runs movanto on an X server of its own and opens the model dump with Ctrl and F2 in the movie's
view, which a click into its tracks gives the keys back after a click into the media pool's list
(the places from the program's list of its windows): xdotool then finds the window "Play list
entries in the first track and Sample Base Structure". Alt+F4 closes the active dump window, then
ends the program with 0.

Usage: movanto_model_dump_xvfb.py MOVANTO   (exits 0 with "SKIP" when a tool is missing)
"""

import os
import sys
import tempfile
import time

from movanto_mainframe_xvfb import close_with_alt_f4, click_into_tracks, own_folders, start_on_edit_screen, wait_windows, xdo
from movanto_layout_start_xvfb import layout_windows
from xvfb_support import report, start_display

DUMP = "^Play list entries in the first track and Sample Base Structure$"


def main():
    program = sys.argv[1]
    failures = []
    with tempfile.TemporaryDirectory() as root:
        xvfb, env = start_display(screen="1280x1024x24")
        if not env:
            return 0
        own_folders(env, root)
        try:
            demo, frame = start_on_edit_screen(program, env)
            if not frame:
                failures.append("xdotool found no main frame within 60 s")
                return report(failures)
            time.sleep(2.0)
            if wait_windows(env, DUMP, timeout=0.5):
                failures.append("the model dump was open before the keys")
            # A click into the media pool's list gives the list the keys; a click into the movie's
            # track area then gives them back to the movie's view.
            pool = layout_windows(env, env["MOVANTO_CAPTURE_DIR"], frame)
            pool = pool[0].get(0x4) if pool else None
            if pool and pool[0]:
                left, top, right, bottom = pool[1]
                xdo(env, "mousemove", str((left + right) // 2), str((top + bottom) // 2))
                xdo(env, "click", "1")
                time.sleep(0.3)
            else:
                failures.append(f"the editing screen shows no media pool: {pool}")
            if not click_into_tracks(env, frame):
                failures.append("the program did not say where the movie's tracks are")
            xdo(env, "keydown", "ctrl")
            xdo(env, "key", "F2")
            xdo(env, "keyup", "ctrl")
            found = wait_windows(env, DUMP, timeout=5)
            if found:
                print(f"Ctrl+F2 opened the model dump (window {found[0]})")
                # The open window is the active one: Alt+F4 closes it, then the frame.
                xdo(env, "key", "alt+F4")
                deadline = time.monotonic() + 5
                while time.monotonic() < deadline and wait_windows(env, DUMP, timeout=0.1):
                    time.sleep(0.1)
                if wait_windows(env, DUMP, timeout=0.1):
                    failures.append("Alt+F4 did not close the active model dump window")
            else:
                failures.append("Ctrl+F2 in the view opened no model dump window within 5 s")
            close_with_alt_f4(env, demo, frame, failures, "model dump")
        finally:
            xvfb.terminate()
    return report(failures)


if __name__ == "__main__":
    sys.exit(main())
