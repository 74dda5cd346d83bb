#!/usr/bin/python3
"""Runs movanto on an X server of its own with the composer's style fixture installed below the
shared content folder: on the editing screen Shift+M opens the window "Cadenzo", a second Shift+M
keeps one, Escape ("Annuler") closes it, and the program ends cleanly on Alt+F4.

Usage: movanto_composer_xvfb.py MOVANTO   (exits 0 with "SKIP" when a tool is missing)
"""

import os
import shutil
import subprocess
import sys
import tempfile
import time

from movanto_mainframe_xvfb import close_with_alt_f4, own_folders, start_on_edit_screen
from xvfb_support import report, start_display

TOOLS = ("Xvfb", "xdotool", "xwininfo", "crudini")
HERE = os.path.dirname(os.path.abspath(__file__))


def composer_windows(env):
    out = subprocess.run(["xdotool", "search", "--name", "^Cadenzo$"], env=env, capture_output=True, text=True)
    return [w for w in out.stdout.split() if w]


def wait_for(env, count, timeout=10):
    end = time.time() + timeout
    while time.time() < end:
        if len(composer_windows(env)) == count:
            return True
        time.sleep(0.3)
    return False


def main(program):
    for tool in TOOLS:
        if not shutil.which(tool):
            print("SKIP:", tool, "is not installed")
            return 0
    failures = []
    with tempfile.TemporaryDirectory() as root:
        xvfb, env = start_display(screen="1280x1024x24")
        if not env:
            return 0
        own_folders(env, root)
        styles = os.path.join(root, "shared", "ORVEL", "movanto", "Cadenzo Styles")
        subprocess.run([sys.executable, os.path.join(HERE, "..", "movanto", "wizards", "composer",
                                                     "make_style_inf.py"), styles], check=True)
        demo = None
        try:
            demo, frame = start_on_edit_screen(program, env)
            if not frame:
                return report(["xdotool found no main frame within 60 s"])
            subprocess.run(["xdotool", "windowactivate", "--sync", frame], env=env)
            subprocess.run(["xdotool", "key", "shift+m"], env=env)
            if not wait_for(env, 1):
                failures.append("Shift+M opened no window Cadenzo")
            else:
                subprocess.run(["xdotool", "windowactivate", "--sync", frame], env=env)
                subprocess.run(["xdotool", "key", "shift+m"], env=env)
                time.sleep(1.5)
                if len(composer_windows(env)) != 1:
                    failures.append("a second Shift+M opened a second composer")
                dialog = composer_windows(env)[0]
                subprocess.run(["xdotool", "windowactivate", "--sync", dialog], env=env)
                subprocess.run(["xdotool", "key", "Escape"], env=env)
                if not wait_for(env, 0):
                    failures.append("Annuler (Escape) left the composer open")
            close_with_alt_f4(env, demo, frame, failures, "the program")
        finally:
            if demo and demo.poll() is None:
                demo.kill()
            xvfb.terminate()
            xvfb.wait()
    return report(failures)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
