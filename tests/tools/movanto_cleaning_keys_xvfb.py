#!/usr/bin/python3
"""Runs movanto on an X server of its own on a movie that movanto-edit made from an ffmpeg testsrc
picture, and opens the video cleaning dialog as a person does: a click into the movie's tracks,
Ctrl+A, then Shift+X (the movie document's command 33370) shows "Nettoyage vidéo", which xdotool
finds; Escape closes it, and Alt+F4 ends the program with 0.

Usage: movanto_cleaning_keys_xvfb.py MOVANTO MOVANTO_EDIT   (exits 0 with "SKIP" when a tool is
missing)
"""

import os
import shutil
import subprocess
import sys
import tempfile
import time

from movanto_mainframe_xvfb import close_with_alt_f4, focus, geometry, start_on_edit_screen, wait_windows, xdo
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
        run = os.path.join(root, "run")
        os.mkdir(run, 0o700)
        picture, film = os.path.join(root, "testsrc.bmp"), os.path.join(root, "Film.OVQ")
        subprocess.run(["ffmpeg", "-loglevel", "error", "-f", "lavfi", "-i", "testsrc=size=320x240", "-frames:v", "1",
                        picture], check=True)
        made = subprocess.run([edit, "new:2", "-", "--save", film], input=f"place-picture {picture} 0 0\n", text=True,
                              capture_output=True, env=dict(os.environ, MOVANTO_HEADLESS="1"), timeout=120)
        if made.returncode:
            failures.append(f"movanto-edit: {made.stderr}")
            return report(failures)
        xvfb, env = start_display(screen="1280x1024x24")
        if not env:
            return 0
        env.update(HOME=os.path.join(root, "home"), XDG_CONFIG_HOME=os.path.join(root, "config"),
                   MOVANTO_SHARED_DIR=os.path.join(root, "shared"), XDG_RUNTIME_DIR=run)
        try:
            demo, frame = start_on_edit_screen(program, env, [film])
            if not frame:
                failures.append("xdotool found no main frame within 10 s")
                return report(failures)
            time.sleep(2.0)
            focus(env, frame)
            left, top, width, height = geometry(env, frame, size=True)
            xdo(env, "mousemove", str(left + width // 2), str(top + height // 2))
            xdo(env, "click", "1")
            time.sleep(0.5)
            xdo(env, "key", "ctrl+a")
            time.sleep(0.3)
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
