#!/usr/bin/python3
"""Runs movanto on an X server of its own and opens the model dump with Ctrl and F2 in the movie's
view: xdotool then finds the window "Play list entries in the first track and Sample Base
Structure". Alt+F4 closes the active dump window, then ends the program with 0.

Usage: movanto_model_dump_xvfb.py MOVANTO   (exits 0 with "SKIP" when a tool is missing)
"""

import os
import sys
import tempfile
import time

from movanto_mainframe_xvfb import close_with_alt_f4, focus, geometry, start, start_on_edit_screen, wait_windows, xdo
from xvfb_support import report, start_display

DUMP = "^Play list entries in the first track and Sample Base Structure$"


def main():
    program = sys.argv[1]
    failures = []
    with tempfile.TemporaryDirectory() as root:
        run = os.path.join(root, "run")
        os.mkdir(run, 0o700)
        xvfb, env = start_display(screen="1280x1024x24")
        if not env:
            return 0
        env.update(HOME=os.path.join(root, "home"), XDG_CONFIG_HOME=os.path.join(root, "config"),
                   MOVANTO_SHARED_DIR=os.path.join(root, "shared"), XDG_RUNTIME_DIR=run)
        try:
            demo, frame = start_on_edit_screen(program, env)
            if not frame:
                failures.append("xdotool found no main frame within 60 s")
                return report(failures)
            time.sleep(2.0)
            if wait_windows(env, DUMP, timeout=0.5):
                failures.append("the model dump was open before the keys")
            focus(env, frame)
            left, top, width, height = geometry(env, frame, size=True)
            # A click into the movie's track area gives its view the keys.
            xdo(env, "mousemove", str(left + width // 2), str(top + height // 2))
            xdo(env, "click", "1")
            time.sleep(0.5)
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
