#!/usr/bin/python3
"""Runs movanto as a person starts it (fresh home and shared folder, openbox) on an X server of its
own: Ctrl+S saves the new movie under a name typed into the save dialog, Alt+F4 ends the program;
a second start, a fresh process with the same home and shared folder, lists the movie in the
file menu (read by tesseract) and opens it from there (the movie's name in the frame's title).

Usage: movanto_recent_movie_xvfb.py MOVANTO   (exits 0 with "SKIP" when a tool is missing)
"""

import os
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(os.path.dirname(HERE), "road"))

import road_screen as rs  # noqa: E402
import road_test as rt  # noqa: E402
from movanto_mainframe_xvfb import close_with_alt_f4, xdo  # noqa: E402
from xvfb_support import report, start_display, wait_for  # noqa: E402

TOOLS = ("Xvfb", "openbox", "xdotool", "xwininfo", "import", "tesseract")
NAME = "souvenir.OVQ"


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
        for name in ("XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "MOVANTO_CAPTURE_DIR", "MOVANTO_AUDIO"):
            env.pop(name, None)
        env.update(HOME=os.path.join(root, "home"), MOVANTO_SHARED_DIR=os.path.join(root, "shared"),
                   XDG_RUNTIME_DIR=os.path.join(root, "run"))
        os.makedirs(env["XDG_RUNTIME_DIR"], 0o700)
        road = rt.Road(program, root, env)
        os.makedirs(road.films)
        path = os.path.join(road.films, NAME)
        wm = subprocess.Popen(["openbox"], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            if not rt.start_program(road, failures, "the first start"):
                return report(failures)
            road.focus()
            xdo(env, "key", "ctrl+s")
            if not rt.type_into_file_dialog(road, "^Enregistrer", path, failures, "Ctrl+S"):
                return report(failures)
            # The file dialog closes before the save has written the movie.
            if not wait_for(path, 30):
                return report([f"Ctrl+S wrote no {path}"])
            close_with_alt_f4(env, road.demo, road.frame, failures, "Alt+F4")
            road.demo.stop()
            road.demo = None
            if not rt.start_program(road, failures, "the second start"):
                return report(failures)
            if rs.choose(env, root, road.frame, "Fichier", os.path.splitext(NAME)[0], failures, "the recent files"):
                deadline = time.monotonic() + 15
                title = ""
                while time.monotonic() < deadline and "souvenir" not in title.lower():
                    time.sleep(1.0)
                    found = xdo(env, "search", "--onlyvisible", "--name", "souvenir").stdout.split()
                    title = " ".join(xdo(env, "getwindowname", w).stdout.strip() for w in found)
                print(f"after the recent file: windows {title!r}")
                if "souvenir" not in title.lower():
                    failures.append("the recent file's entry opened no window of the movie")
        finally:
            if road.demo:
                road.demo.stop()
            wm.terminate()
            wm.wait()
            xvfb.terminate()
            xvfb.wait()
    return report(failures)


if __name__ == "__main__":
    if len(sys.argv) != 2:
        print(__doc__)
        sys.exit(2)
    sys.exit(main(sys.argv[1]))
