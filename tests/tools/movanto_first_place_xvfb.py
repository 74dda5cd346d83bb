#!/usr/bin/python3
"""Runs movanto as a person starts it the first time (fresh home and shared folder, no settings)
on a 1024 x 768 X server with openbox: the main frame, as xwininfo and openbox's frame extents
give it, stands wholly on the screen. Then the frame is dragged by its title bar so that it reaches
over the right edge, the program ends with Alt+F4 and starts again: the frame comes back where the
user put it (a kept place that still stands on the screen is not moved). Alt+F4 ends each run.

Usage: movanto_first_place_xvfb.py MOVANTO   (exits 0 with "SKIP" when a tool is missing)
"""

import os
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

from movanto_mainframe_xvfb import close_with_alt_f4, geometry, own_folders, start, xdo  # noqa: E402
from xvfb_support import report, start_display  # noqa: E402

SCREEN = (1024, 768)


def outer(env, frame):
    """The frame's left, top, width and height with the window manager's decoration, or None."""
    inner = geometry(env, frame, size=True)
    if not inner:
        return None
    left, top, width, height = inner
    extents = subprocess.run(["xprop", "-id", str(frame), "_NET_FRAME_EXTENTS"], env=env, capture_output=True,
                             text=True, timeout=10).stdout
    if "=" in extents:
        l, r, t, b = (int(v) for v in extents.split("=", 1)[1].split(","))
        return left - l, top - t, width + l + r, height + t + b
    return left, top, width, height


def wait_settled(env, frame, seconds=10):
    """The frame's outer place once two readings half a second apart agree."""
    last, deadline = None, time.monotonic() + seconds
    while time.monotonic() < deadline:
        now = outer(env, frame)
        if now and now == last:
            return now
        last = now
        time.sleep(0.5)
    return last


def main():
    program = sys.argv[1]
    for tool in ("Xvfb", "openbox", "xdotool", "xwininfo", "xprop"):
        if not shutil.which(tool):
            print(f"SKIP: {tool} is not installed")
            return 0
    failures = []
    with tempfile.TemporaryDirectory() as root:
        xvfb, env = start_display(screen=f"{SCREEN[0]}x{SCREEN[1]}x24")
        if not env:
            return 0
        own_folders(env, root)
        wm = subprocess.Popen(["openbox"], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            time.sleep(1.0)
            demo, frame = start(program, env)
            if not frame:
                return report(["xdotool found no main frame within 60 s"])
            place = wait_settled(env, frame)
            print("first start: the main frame stands at", place, "on a screen of", SCREEN)
            if not place:
                failures.append("the main frame's place could not be read")
            else:
                left, top, width, height = place
                if left < 0 or top < 0 or left + width > SCREEN[0] or top + height > SCREEN[1]:
                    failures.append(f"the first start's main frame {place} reaches beyond the {SCREEN} screen")
            moved = None
            if place:
                # The title bar dragged 200 pixels to the right: the frame now reaches over the edge.
                left, top = place[0], place[1]
                grab = (left + place[2] // 2, top + 8)
                xdo(env, "mousemove", str(grab[0]), str(grab[1]), "mousedown", "1")
                for step in range(1, 11):
                    xdo(env, "mousemove", str(grab[0] + 20 * step), str(grab[1]))
                    time.sleep(0.05)
                xdo(env, "mouseup", "1")
                moved = wait_settled(env, frame)
                print("after the drag the main frame stands at", moved)
                if not moved or moved[0] <= left:
                    failures.append(f"the title bar's drag did not move the frame: {place} then {moved}")
                    moved = None
            close_with_alt_f4(env, demo, frame, failures, "first start")
            if moved:
                demo, frame = start(program, env)
                if not frame:
                    failures.append("the second start showed no main frame within 60 s")
                else:
                    again = wait_settled(env, frame)
                    print("second start: the main frame stands at", again)
                    if not again or abs(again[0] - moved[0]) > 2 or abs(again[1] - moved[1]) > 2:
                        failures.append(f"the frame put at {moved} came back at {again}")
                    close_with_alt_f4(env, demo, frame, failures, "second start")
        finally:
            wm.terminate()
            xvfb.terminate()
    return report(failures)


if __name__ == "__main__":
    sys.exit(main())
