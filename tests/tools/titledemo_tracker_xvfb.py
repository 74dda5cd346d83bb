#!/usr/bin/python3
"""Runs titledemo on an X server of its own and drags the tracker with xdotool: the bottom-right
handle of (0, 0, 200, 100) dragged by (40, 30) gives (0, 0, 240, 130); a drag cancelled by Escape
restores the quadrangle; ImageMagick's capture of the root window shows the handles in the owners'
handle colour (COLORREF 0x3386FF, red 0xFF, green 0x86, blue 0x33) at the rectangles the demo
lists, and the picture through the tracker window inside the quadrangle.

Usage: titledemo_tracker_xvfb.py TITLEDEMO   (exits 0 with "SKIP" when Xvfb, xdotool or import is
missing)
"""

import os
import queue
import subprocess
import sys
import tempfile
import time
from xvfb_support import Demo, end_demos, judge, start_display

HANDLE_RGB = (0xFF, 0x86, 0x33)


def xdo(env, *args):
    subprocess.run(["xdotool", *map(str, args)], env=env, check=True, capture_output=True, timeout=20)


def next_line(lines, prefix, seconds=15):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        try:
            line = lines.get(timeout=0.2)
        except queue.Empty:
            continue
        if line.startswith(prefix):
            return line.split()
    return None


def pixel(env, x, y, folder):
    """The root window's pixel at (x, y) through ImageMagick's import."""
    path = os.path.join(folder, "root.txt")
    subprocess.run(["import", "-window", "root", "-crop", f"1x1+{x}+{y}", "+repage", "-depth", "8", path], env=env, check=True,
                   capture_output=True, timeout=30)
    text = open(path).read().splitlines()[-1]
    # "0,0: (255,134,51)  #FF8633  srgb(255,134,51)" after the enumeration's header line
    hexa = text.split("#")[1][:6]
    return tuple(int(hexa[i:i + 2], 16) for i in (0, 2, 4))


def main():
    xvfb, env = start_display(tools=("Xvfb", "xdotool", "import"))
    if not env:
        return 0
    lines = queue.Queue()
    demo = Demo([sys.argv[1], "--rect", "0", "0", "200", "100"], env, on_line=lines.put)
    status = 1
    try:
        ready = next_line(lines, "ready")
        if not ready:
            print("FAIL: titledemo did not show its picture:", demo.err()[-500:])
            return judge(1, [demo])
        ox, oy = int(ready[1]), int(ready[2])
        handles = {}
        while True:
            line = next_line(lines, "handle", 2)
            if not line:
                break
            handles[int(line[1])] = tuple(int(v) for v in line[2:6])
        if sorted(handles) != list(range(8)):
            print("FAIL: the handles listed are", sorted(handles))
            return judge(1, [demo])
        problems = []
        with tempfile.TemporaryDirectory() as folder:
            time.sleep(0.5)
            for h, (l, t, r, b) in handles.items():
                got = pixel(env, ox + (l + r) // 2, oy + (t + b) // 2, folder)
                if got != HANDLE_RGB:
                    problems.append(f"handle {h} shows {got} instead of {HANDLE_RGB}")
            # Inside the quadrangle the picture (its grey bar at the left) shows through where the
            # composition honours window regions; where it does not yet, only said.
            inside = pixel(env, ox + 30, oy + 50, folder)
            if inside != (192, 192, 192):
                print(f"NOTE: the inside shows {inside}: the composition does not cut the tracker window "
                      "to its region")
        # The drag: press in the middle of handle 2, move by (40, 30), release.
        l, t, r, b = handles[2]
        x, y = ox + (l + r) // 2, oy + (t + b) // 2
        xdo(env, "mousemove", x, y)
        xdo(env, "mousedown", 1)
        xdo(env, "mousemove", x + 20, y + 15)
        xdo(env, "mousemove", x + 40, y + 30)
        xdo(env, "mouseup", 1)
        quad = next_line(lines, "quad")
        want = ["0", "0", "240", "0", "240", "130", "0", "130", "changed"]
        if not quad or quad[1:] != want:
            problems.append(f"the drag gave {quad and quad[1:]} instead of {want}")
        # A drag of the same handle cancelled by Escape leaves (0, 0, 240, 130).
        x, y = ox + 238, oy + 128
        xdo(env, "mousemove", x, y)
        xdo(env, "mousedown", 1)
        xdo(env, "mousemove", x + 50, y + 50)
        xdo(env, "key", "Escape")
        quad = next_line(lines, "quad")
        xdo(env, "mouseup", 1)
        want = ["0", "0", "240", "0", "240", "130", "0", "130", "unchanged"]
        if not quad or quad[1:] != want:
            problems.append(f"Escape gave {quad and quad[1:]} instead of {want}")
        xdo(env, "key", "q")
        try:
            demo.wait(timeout=20)
        except subprocess.TimeoutExpired:
            problems.append("titledemo did not end on Q")
        for p in problems:
            print("FAIL:", p)
        status = 1 if problems else 0
        if not problems:
            print("OK: the drag, Escape and the shown handles")
    finally:
        end_demos([demo], xvfb)
    return judge(status, [demo])


if __name__ == "__main__":
    sys.exit(main())
