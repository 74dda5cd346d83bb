#!/usr/bin/python3
"""Runs movanto on an X server of its own on a movie of two tracks that movanto-edit made of a blue
ImageMagick picture, and chooses the film overview (33314, as the transport bar's overview button
sends it) on the editing screen: the video monitor then shows the whole movie, a strip per track,
with the red frame of the range (START and END at the movie's start) on the current, first track's
strip: the top strip of the monitor, from its left edge (numpy on ImageMagick's screenshots; the
monitor's rectangle from the program's own window list). The program's tools that are there then
open their windows: the frame cache settings (34258, closed with Escape) and the frame cache
window (34259, closed with Alt+F4).

Usage: film_overview_xvfb.py MOVANTO MOVANTO_EDIT   (exits 0 with "SKIP" when a tool is missing)
"""

import os
import shutil
import subprocess
import sys
import tempfile
import time

import numpy as np
from PIL import Image

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))

from movanto_layout_start_xvfb import layout_windows  # noqa: E402
from movanto_mainframe_xvfb import close_with_alt_f4, own_folders, start_on_edit_screen, windows, xdo  # noqa: E402
from xvfb_support import key_to_closing_window, report, start_display  # noqa: E402

TOOLS = ("Xvfb", "xdotool", "import", "convert")
MONITOR = 0x2


def shot(env, root, name):
    path = os.path.join(root, name + ".png")
    subprocess.run(["import", "-window", "root", path], env=env, check=True, timeout=30)
    keep = os.environ.get("MOVANTO_KEEP_CAPTURES")
    if keep:
        shutil.copy(path, os.path.join(keep, "overview-" + name + ".png"))
    return np.asarray(Image.open(path).convert("RGB")).astype(int)


def red_columns(picture, rect):
    """The columns of the monitor's client area (relative to its left) that hold a red run of at
    least 12 pixels, with the run's top and bottom."""
    left, top, right, bottom = rect
    part = picture[top:bottom, left:right]
    red = (part[:, :, 0] > 230) & (part[:, :, 1] < 25) & (part[:, :, 2] < 25)
    found = {}
    for x in range(red.shape[1]):
        ys = np.flatnonzero(red[:, x])
        if len(ys) >= 12:
            found[x] = (int(ys[0]), int(ys[-1]))
    return found


def main(program, edit):
    for tool in TOOLS:
        if not shutil.which(tool):
            print("SKIP:", tool, "is not installed")
            return 0
    failures = []
    with tempfile.TemporaryDirectory() as root:
        picture, film = os.path.join(root, "bleu.bmp"), os.path.join(root, "Film.OVQ")
        subprocess.run(["convert", "-size", "320x240", "xc:blue", picture], check=True, timeout=30)
        made = subprocess.run([edit, "new:2", "-", "--save", film], input=f"place-picture {picture} 0 0\n",
                              text=True, capture_output=True, timeout=120, env=dict(os.environ, MOVANTO_HEADLESS="1"))
        if made.returncode:
            return report([f"movanto-edit made no movie: {made.stderr}"])
        xvfb, env = start_display(screen="1280x1024x24")
        if not env:
            return 0
        own_folders(env, root)
        control = env["MOVANTO_CAPTURE_DIR"]
        demo = None
        try:
            demo, frame = start_on_edit_screen(program, env, [film])
            if not frame:
                return report(["xdotool found no main frame within 60 s"])
            deadline, listed = time.monotonic() + 30, None
            while time.monotonic() < deadline:
                listed = layout_windows(env, control, frame)
                if listed and MONITOR in listed[0] and listed[0][MONITOR][0]:
                    break
                time.sleep(0.3)
            if not listed or MONITOR not in listed[0] or not listed[0][MONITOR][0]:
                return report(["the editing screen shows no video monitor"])
            rect = listed[0][MONITOR][1]
            print("the video monitor", rect)
            before = red_columns(shot(env, root, "before"), rect)
            if before:
                failures.append(f"the monitor shows red before the overview: {sorted(before)[:8]}")
            # Written aside and renamed: the program would read a request caught half made as empty.
            with open(os.path.join(control, "command-request.part"), "w") as f:
                f.write("33314\n")
            os.rename(os.path.join(control, "command-request.part"), os.path.join(control, "command-request"))
            deadline, after, step = time.monotonic() + 30, {}, 0
            while time.monotonic() < deadline:
                step += 1
                xdo(env, "mousemove", str(rect[0] - 20 - step % 5), str(rect[1] + 5))
                after = red_columns(shot(env, root, "after"), rect)
                if after:
                    break
                time.sleep(0.3)
            print("red columns of the monitor after the overview:", sorted(after)[:12])
            if not after:
                failures.append("the film overview drew no red frame in the video monitor")
            else:
                # The movie's START and END are at its start: the frame's left side is at the
                # monitor's left edge, on the current, first track's strip: the top one of the
                # even strips of the movie's tracks, not the whole height.
                height = rect[3] - rect[1]
                xs = sorted(after)
                top, bottom = min(after[x][0] for x in xs), max(after[x][1] for x in xs)
                print(f"frame columns {xs[0]}..{xs[-1]}, rows {top}..{bottom} of {height}")
                if xs[0] > 12:
                    failures.append(f"the frame's left side stands at {xs[0]}, not at the movie's start")
                if top > 12 or bottom > height // 2:
                    failures.append(f"the frame spans rows {top}..{bottom} of {height}, not the first track's strip")
            # The program's tools that are there open their windows: the frame cache settings
            # (34258, modal, closed with Escape) and the frame cache window (34259).
            for command, what in ((34258, "frame cache settings"), (34259, "frame cache window")):
                shown = set(windows(env, ".*"))
                # Written aside and renamed: the program would read a request caught half made as empty.
                with open(os.path.join(control, "command-request.part"), "w") as f:
                    f.write(f"{command}\n")
                os.rename(os.path.join(control, "command-request.part"), os.path.join(control, "command-request"))
                deadline, new, step = time.monotonic() + 20, [], 0
                while time.monotonic() < deadline and not new:
                    step += 1
                    xdo(env, "mousemove", str(rect[0] - 20 - step % 5), str(rect[1] + 5))
                    new = [w for w in windows(env, ".*") if w not in shown]
                    time.sleep(0.3)
                print(f"{command} showed the windows {new}")
                if not new:
                    failures.append(f"{command} showed no {what}")
                else:
                    key_to_closing_window(env, new[0], "Escape" if command == 34258 else "alt+F4")
                    deadline = time.monotonic() + 10
                    while new[0] in windows(env, ".*") and time.monotonic() < deadline:
                        time.sleep(0.2)
                    if new[0] in windows(env, ".*"):
                        failures.append(f"the {what} did not close")
            close_with_alt_f4(env, demo, frame, failures, "film overview")
        finally:
            if demo and demo.process.poll() is None:
                demo.stop()
            xvfb.terminate()
            xvfb.wait()
    return report(failures)


if __name__ == "__main__":
    if len(sys.argv) != 3:
        print(__doc__)
        sys.exit(2)
    sys.exit(main(sys.argv[1], sys.argv[2]))
