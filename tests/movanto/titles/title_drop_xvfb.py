#!/usr/bin/python3
"""Runs movanto on an X server of its own on a movie that movanto-edit made from an ffmpeg testsrc
picture, and drops the shipped ticker template "ticker1.tfx" from the desktop (xdnd_source.py, an
XDND drag source) onto the movie's tracks, as a person drops it from a file manager: the title
editor "Éditeur de titres" opens on the new title, Return (OK) closes it and Ctrl+S writes the
movie. The saved movie, walked chunk by chunk with struct, holds one title object whose "ttxt"
unrtf reads as the template's "Bandeau défilant" and whose object record ("objc", 324 bytes)
carries the template's movement word 0x10 (running across) at offset 156. Alt+F4 ends the
program with 0.

Usage: title_drop_xvfb.py MOVANTO MOVANTO_EDIT   (exits 0 with "SKIP" when a tool is missing)
"""

import os
import shutil
import struct
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
TOOLS = os.path.join(HERE, "..", "..", "tools")
sys.path.insert(0, TOOLS)

from movanto_layout_start_xvfb import layout_windows  # noqa: E402
from movanto_mainframe_xvfb import (close_with_alt_f4, focus, own_folders, start_on_edit_screen,  # noqa: E402
                                    testsrc_movie, wait_windows, xdo)
from movanto_title_command_xvfb import walk  # noqa: E402
from xvfb_support import report, start_display  # noqa: E402

TEMPLATE = os.path.join(HERE, "..", "..", "..", "resources", "Titles", "standard", "ticker1.tfx")
EDITOR = "diteur de titres$"  # xdotool matches the title's bytes: the accented letter is left out
MOVES_ACROSS = 0x10
MOTION_OFFSET = 156  # of the movement word in the 324-byte object record


def saved_titles(path):
    """[(movement word, text as unrtf reads it)] of the title objects of the saved movie."""
    data = open(path, "rb").read()
    titles = []
    for ckid, kind, payload, size in walk(data, 0, len(data), []):
        if ckid != b"LIST" or kind != b"objs":
            continue
        inner = walk(data, payload + 4, payload + size, [])
        ids = [c[0] for c in inner]
        if b"titl" not in ids or b"ttxt" not in ids or ids[0] != b"objc" or inner[0][3] != 324:
            continue
        (motion,) = struct.unpack_from("<I", data, inner[0][2] + MOTION_OFFSET)
        _, _, at, n = inner[ids.index(b"ttxt")]
        with tempfile.NamedTemporaryFile(suffix=".rtf") as f:
            f.write(data[at:at + n])
            f.flush()
            shown = subprocess.run(["unrtf", "--text", f.name], capture_output=True, check=True).stdout
        lines = [l.strip() for l in shown.decode("cp1252", "replace").splitlines()
                 if l.strip() and not l.startswith(("###", "---"))]
        titles.append((motion, " ".join(lines)))
    return titles


def main():
    program, edit = sys.argv[1], sys.argv[2]
    for tool in ("ffmpeg", "unrtf", "xdotool", "Xvfb"):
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
        try:
            demo, frame = start_on_edit_screen(program, env, [film])
            if not frame:
                return report(["xdotool found no main frame within 60 s"])
            time.sleep(2.0)
            answer = layout_windows(env, env["MOVANTO_CAPTURE_DIR"], frame)
            if not answer or not answer[1]:
                failures.append(f"the program showed no movie window: {answer}")
                close_with_alt_f4(env, demo, frame, failures, "title drop")
                return report(failures)
            left, top, right, bottom = answer[1][0][1]
            # Beside the picture at the start, on a track below the first.
            drop = subprocess.run(["/usr/bin/python3", os.path.join(TOOLS, "xdnd_source.py"),
                                   str((left + right) // 2), str(top + (bottom - top) // 2),
                                   os.path.abspath(TEMPLATE)],
                                  env=env, capture_output=True, text=True, timeout=60)
            if drop.returncode != 0:
                failures.append(f"the drop did not finish: {drop.stderr[-400:]}")
                close_with_alt_f4(env, demo, frame, failures, "title drop")
                return report(failures)
            found = wait_windows(env, EDITOR, timeout=20)
            if not found:
                failures.append("the dropped title template opened no title editor within 20 s")
                close_with_alt_f4(env, demo, frame, failures, "title drop")
                return report(failures)
            print(f"the drop opened the title editor (window {found[0]}) on the new title")
            xdo(env, "windowfocus", found[0])
            time.sleep(0.5)
            xdo(env, "key", "Return")
            deadline = time.monotonic() + 10
            while time.monotonic() < deadline and wait_windows(env, EDITOR, timeout=0.1):
                time.sleep(0.1)
            if wait_windows(env, EDITOR, timeout=0.1):
                failures.append("Return (OK) did not close the title editor")
            stamp = os.stat(film).st_mtime_ns
            focus(env, frame)
            xdo(env, "key", "ctrl+s")
            deadline = time.monotonic() + 15
            while os.stat(film).st_mtime_ns == stamp and time.monotonic() < deadline:
                time.sleep(0.2)
            if os.stat(film).st_mtime_ns == stamp:
                failures.append("Ctrl+S did not write the movie file")
            else:
                time.sleep(1.0)
                titles = saved_titles(film)
                if titles != [(MOVES_ACROSS, "Bandeau défilant")]:
                    failures.append(f"the saved movie's titles are {titles}, not one running "
                                    "'Bandeau défilant'")
                else:
                    print("the saved movie holds the dropped ticker, its text and its movement")
            close_with_alt_f4(env, demo, frame, failures, "title drop")
        finally:
            xvfb.terminate()
    return report(failures)


if __name__ == "__main__":
    sys.exit(main())
