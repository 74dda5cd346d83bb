#!/usr/bin/python3
"""Runs arrangerdemo --multiline (the multi-line storyboard's draw-mode window) on an X server of its
own (Xvfb) on an empty movie file that movanto-edit made. The dump the demo writes on SIGUSR1 names
the slides with their window rectangles: an empty arrangement has exactly the hint cell. On
ImageMagick's screenshot (PIL) that cell is filled with RGB(255, 250, 250) and carries a text whose
ink is centred in it both ways (within 3 pixels); the list's background beside it is not the hint
colour, and the grid lines run along the cell's right and bottom edges. SIGTERM ends the demo with
status 0.

Usage: storyboard_xvfb.py ARRANGERDEMO MOVANTO_EDIT   (exits 0 with "SKIP" when a tool is missing)
"""

import os
import shlex
import shutil
import signal
import subprocess
import sys
import tempfile
import time

from PIL import Image
import xvfb_support
from xvfb_support import Demo

HINT = (255, 250, 250)


def slides(text):
    out = []
    for line in text.splitlines():
        words = shlex.split(line)
        if words and words[0] == "slide":
            out.append({"name": words[2], "rect": tuple(int(v) for v in words[3:7]), "selected": words[8] == "1"})
    return out


def check_hint(shot, origin, rect, failures):
    picture = Image.open(shot).convert("RGB")
    ox, oy = origin
    left, top, right, bottom = rect
    ink = []
    hint = 0
    for y in range(top + 1, bottom - 1):
        for x in range(left + 1, right - 1):
            p = picture.getpixel((ox + x, oy + y))
            if p == HINT:
                hint += 1
            else:
                ink.append((x, y))
    area = (right - left - 2) * (bottom - top - 2)
    if hint < area * 0.8:
        failures.append(f"only {hint} of {area} pixels of the hint cell are {HINT}")
    if not ink:
        failures.append("the hint cell carries no text")
        return
    ix = (min(p[0] for p in ink) + max(p[0] for p in ink)) / 2
    iy = (min(p[1] for p in ink) + max(p[1] for p in ink)) / 2
    cx, cy = (left + right - 1) / 2, (top + bottom - 1) / 2
    if abs(ix - cx) > 3 or abs(iy - cy) > 3:
        failures.append(f"the hint text's centre ({ix}, {iy}) is not the cell's ({cx}, {cy})")
    beside = picture.getpixel((ox + right + 10, oy + (top + bottom) // 2))
    if beside == HINT:
        failures.append("the list beside the hint cell has the hint colour too")
    # A grid line one pixel right of and below the cell (the cell size is the slide size + 1).
    lines = [picture.getpixel((ox + right, oy + (top + bottom) // 2)), picture.getpixel((ox + (left + right) // 2, oy + bottom))]
    background = picture.getpixel((ox + right + 10, oy + bottom + 10))
    if any(line == background for line in lines):
        failures.append(f"no grid line along the cell's edges: {lines} on background {background}")


def main(demo_program, edit_program):
    for tool in ("import", "xdotool"):
        if not shutil.which(tool):
            print("SKIP:", tool, "is not installed")
            return 0
    xvfb, env = xvfb_support.start_display(screen="1024x600x24")
    if not env:
        return 0
    failures = []
    demos = []
    with tempfile.TemporaryDirectory() as work:
        film = os.path.join(work, "empty.ovq")
        script = os.path.join(work, "script.txt")
        dump = os.path.join(work, "dump.txt")
        shot = os.path.join(work, "screen.png")
        open(script, "w").close()
        done, problem = xvfb_support.run_tool([edit_program, "--save", film, "new:2", script], env)
        if problem:
            print("FAIL:", problem)
            return 1
        demo = Demo([demo_program, film, "--multiline", "--dump", dump, "--size", "800x480"], env)
        demos.append(demo)
        try:
            deadline = time.monotonic() + 60
            window = None
            while time.monotonic() < deadline and not window and demo.poll() is None:
                found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "arrangerdemo"], env=env,
                                       capture_output=True, text=True).stdout.split()
                window = found[0] if found else None
                time.sleep(0.2)
            if not window:
                raise RuntimeError("no storyboard window on the X server")
            geometry = subprocess.run(["xdotool", "getwindowgeometry", "--shell", window], env=env,
                                      capture_output=True, text=True).stdout
            values = dict(line.split("=", 1) for line in geometry.split())
            origin = (int(values["X"]), int(values["Y"]))
            time.sleep(0.5)
            text = xvfb_support.request_dump(demo, dump)
            if text is None:
                raise RuntimeError("no dump after SIGUSR1")
            shown = slides(text)
            if [s["name"] for s in shown] != ["EMPTY_VIP_HINT"]:
                failures.append(f"an empty arrangement shows the slides {shown}, not the one hint cell")
            else:
                subprocess.run(["import", "-window", "root", shot], env=env, check=True)
                check_hint(shot, origin, shown[0]["rect"], failures)
            demo.process.send_signal(signal.SIGTERM)
            demo.wait(30)
        except (RuntimeError, subprocess.TimeoutExpired, KeyError, ValueError) as e:
            failures.append(str(e))
            demo.stop()
        finally:
            if demo.poll() is None:
                demo.stop()
            xvfb.terminate()
            xvfb.wait()
    return xvfb_support.judge(xvfb_support.report(failures), demos)


if __name__ == "__main__":
    if len(sys.argv) != 3:
        print(__doc__)
        sys.exit(2)
    sys.exit(main(sys.argv[1], sys.argv[2]))
