#!/usr/bin/python3
"""Runs movanto on an X server of its own on the editing screen, its media pool's first tab at a
kept folder of two sox-made waves, beside another program's window right of the main frame: an
XDND drop target of python3-xlib (xdnd_target.py), as a file manager's. Both lines are selected
and dragged with xdotool out of the main window onto it: the target is offered text/uri-list and
receives both waves' paths, and the program logs the drop with the copy the target made. A second
drag onto it that Escape ends before the release leaves the target without a drop (its "leave")
and the program logs it as cancelled; nothing was put into the movie by either.

Usage: explorer_drag_out_xvfb.py MOVANTO   (exits 0 with "SKIP" when a tool is missing)
"""

import glob
import os
import re
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
TOOLS = os.path.join(HERE, "..", "..", "tools")
sys.path.insert(0, TOOLS)

from movanto_mainframe_xvfb import xdo  # noqa: E402

from explorer_drag_xvfb import drag  # noqa: E402
from explorer_drop_series_xvfb import select_lines  # noqa: E402
from explorer_used_marks_xvfb import run_with_waves_in_pool  # noqa: E402

TARGET = (1090, 120, 180, 300)  # right of the main frame on the 1280 x 1024 screen
OUT_LINE = re.compile(r"explorer drag: (\d+) paths dragged out of the program: (\w+), effect (\d+)")


def log_text(root):
    logs = glob.glob(os.path.join(root, "shared", "**", "movanto.log"), recursive=True)
    return open(logs[0], errors="replace").read() if logs else ""


def wait_log(root, pattern, count, timeout=20):
    deadline = time.monotonic() + timeout
    while True:
        found = pattern.findall(log_text(root))
        if len(found) >= count or time.monotonic() > deadline:
            return found
        time.sleep(0.3)


def start_target(env):
    target = subprocess.Popen(["/usr/bin/python3", os.path.join(TOOLS, "xdnd_target.py"), *map(str, TARGET), "60"],
                              env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    line = target.stdout.readline()
    if not line.startswith("ready"):
        target.kill()
        return None
    return target


def target_lines(target, timeout=20):
    try:
        out, _ = target.communicate(timeout=timeout)
    except subprocess.TimeoutExpired:
        target.kill()
        out, _ = target.communicate()
    return out.splitlines()


def check_drag_out(env, root, pool, movie, before, lines, failures):
    media = os.path.join(root, "media")
    wanted = sorted(os.path.join(media, n) for n in ("another.wav", "song.wav"))
    x = pool[0] + 160
    if not select_lines(env, pool, lines, x, root):
        failures.append("a click on the first line and Shift with a click on the last did not select both")
        return
    centre = (TARGET[0] + TARGET[2] // 2, TARGET[1] + TARGET[3] // 2)
    start = (x, pool[1] + lines[-1][0] + lines[-1][1] // 2)

    target = start_target(env)
    if not target:
        failures.append("the XDND target window did not start")
        return
    drag(env, start, centre, steps=20)
    seen = target_lines(target)
    print("the target saw:", seen)
    files = sorted(line[len("file "):] for line in seen if line.startswith("file "))
    if not any(line.startswith("enter 5") and "text/uri-list" in line for line in seen):
        failures.append(f"the target was not entered with version 5 and text/uri-list: {seen}")
    if files != wanted or "finished" not in seen:
        failures.append(f"the target received {files}, not the two waves {wanted}")
    found = wait_log(root, OUT_LINE, 1)
    print("the log's drags out:", found)
    if found[:1] != [("2", "dropped", "1")]:
        failures.append(f"the log tells of the drags out {found}, not one of two paths dropped as a copy")

    # Escape over the target ends the drag before the release: no drop there.
    target = start_target(env)
    if not target:
        failures.append("the XDND target window did not start again")
        return
    xdo(env, "mousemove", str(start[0]), str(start[1]))
    time.sleep(0.3)
    xdo(env, "mousedown", "1")
    for i in range(1, 21):
        xdo(env, "mousemove", str(start[0] + (centre[0] - start[0]) * i // 20),
            str(start[1] + (centre[1] - start[1]) * i // 20))
        time.sleep(0.08)
    time.sleep(0.5)
    xdo(env, "key", "Escape")
    time.sleep(0.5)
    xdo(env, "mouseup", "1")
    target.terminate()
    seen = target_lines(target, timeout=10)
    print("the target saw, with Escape:", seen)
    if "drop" in seen or "leave" not in seen:
        failures.append(f"Escape did not leave the target without a drop: {seen}")
    found = wait_log(root, OUT_LINE, 2)
    if len(found) != 2 or found[1][1] != "cancelled":
        failures.append(f"the log tells of the drags out {found}, the second not cancelled")
    if os.environ.get("EXPLORER_LOG"):
        print("\n".join(line for line in log_text(root).splitlines() if "explorer" in line))
    if "explorer drop:" in log_text(root):
        failures.append("a drag out of the program also put files into the movie")


def main(program):
    return run_with_waves_in_pool(program, check_drag_out)


if __name__ == "__main__":
    if len(sys.argv) != 2:
        print(__doc__)
        sys.exit(2)
    sys.exit(main(sys.argv[1]))
