#!/usr/bin/python3
"""Runs skindemo's value-controls dialog on an X server of its own (Xvfb, SDL's X11 driver) and
works its fader and knob with xdotool: a drag of the fader's thumb 60 pixels to the right ends
at the value python's PixelToValue gives for the layout (clamped), a click right of the thumb
adds one page, clicks right and left of the knob's middle log +1 and -1, and after a press and a
one-pixel move of the angular knob the pointer sits on the rim point of its value (within 1
pixel), a double-click in the knob's middle gives its default. Last, the screen equals the dialog's capture.

Usage: skindemo_values_xvfb.py SKINDEMO   (exits 0 with "SKIP" when Xvfb or xdotool is missing)
"""

import math
import os
import shutil
import subprocess
import sys
import tempfile
import time

import numpy as np
from PIL import Image
from xvfb_support import X_DISPLAY_ENV, Demo, judge, start_xvfb, wait_for


def pixel_to_value(x, track_start, track_end, lo, hi):
    if track_end == track_start:
        return hi
    return max(lo, min(hi, int((x - track_start) * (hi - lo) / (track_end - track_start) + lo)))


def rim_point(left, top, size, fraction):
    r = size // 2
    pi = 3.1415927
    phi = (4 - 5 * fraction) * pi * 0.3333333333333333
    return left + int((r - 1) * math.cos(phi)) + r, top + r - int((r - 1) * math.sin(phi))


def check(program, demos):
    for tool in ("Xvfb", "xdotool", "xwd", "convert"):
        if not shutil.which(tool):
            print("SKIP:", tool, "is not installed")
            return 0
    with tempfile.TemporaryDirectory() as work:
        xvfb, display = start_xvfb()
        if not display:
            print("SKIP: Xvfb did not start")
            xvfb.wait()
            return 0
        control = os.path.join(work, "control")
        env = dict(os.environ, DISPLAY=display, **X_DISPLAY_ENV)
        env.pop("MOVANTO_HEADLESS", None)
        demo = Demo([program, "--description", "CWOXValueControlsDialog.ini", "--control-dir", control], env)
        demos.append(demo)
        events = os.path.join(control, "events")

        def xdo(*args):
            subprocess.run(["xdotool", *map(str, args)], env=env, check=True)

        def lines():
            return open(events).read().splitlines() if os.path.exists(events) else []

        def wait_line(line, seconds=5):
            end = time.time() + seconds
            while time.time() < end:
                if line in lines():
                    return True
                time.sleep(0.1)
            return False

        try:
            if not wait_for(os.path.join(control, "ready"), 20):
                print("FAIL: skindemo never wrote ready")
                return 1
            rects, ids = {}, {}
            for line in open(os.path.join(control, "ready")):
                name, ident, left, top, right, bottom = line.split()
                rects[name] = (int(left), int(top), int(right), int(bottom))
                ids[name] = int(ident)

            # The fader: 320 pixels, a 12-pixel thumb, range 0..100 at 0: the track runs from
            # 12 / 2 = 6 to 320 - 13 / 2 = 314 and the thumb's centre is at the track's start.
            left, top, right, bottom = rects["IDC_VALUE_SLIDER"]
            fader = ids["IDC_VALUE_SLIDER"]
            start, end = 6, (right - left) - 13 // 2
            x, y = left + start, (top + bottom) // 2
            want = pixel_to_value(start + 60, start, end, 0, 100)
            dragged = "fader %d position %d" % (fader, want)
            for attempt in range(3):  # input the loaded machine lost on the way is given again
                xdo("mousemove", x, y)
                time.sleep(0.3)
                xdo("mousedown", "1")
                time.sleep(0.2)
                xdo("mousemove", x + 30, y)
                time.sleep(0.2)
                xdo("mousemove", x + 60, y)
                time.sleep(0.2)
                xdo("mouseup", "1")
                if wait_line(dragged):
                    break
            if not wait_line(dragged, 1):
                print("FAIL: no", repr(dragged), "in", lines())
                return 1
            positions = [l for l in lines() if l.startswith("fader %d position" % fader)]
            if positions[-1] != dragged:
                print("FAIL: the drag ended at", positions[-1], "not", dragged)
                return 1
            # A click right of the thumb adds a page (10).
            xdo("mousemove", right - 4, y)
            time.sleep(0.2)
            xdo("click", "1")
            paged = "fader %d set %d" % (fader, want + 10)
            if not wait_line(paged):
                print("FAIL: no", repr(paged), "in", lines())
                return 1

            # The knob: right of the middle +1, left of it -1 (from 0: 1, then 0).
            left, top, right, bottom = rects["IDC_VALUE_KNOB"]
            knob = ids["IDC_VALUE_KNOB"]
            ky = (top + bottom) // 2
            xdo("mousemove", right - 6, ky)
            time.sleep(0.2)
            xdo("click", "1")
            if not wait_line("knob %d value 1" % knob):
                print("FAIL: the right click did not give 1:", lines())
                return 1
            xdo("mousemove", left + 6, ky)
            time.sleep(0.2)
            before = len(lines())
            xdo("click", "1")
            end_time = time.time() + 5
            while time.time() < end_time and "knob %d value 0" % knob not in lines()[before:]:
                time.sleep(0.1)
            if "knob %d value 0" % knob not in lines()[before:]:
                print("FAIL: the left click did not give 0:", lines())
                return 1

            # Angular: a press right of the middle (value 1), a one-pixel move, and the pointer
            # is on the rim point of 1 / 100.
            ax = right - 10
            xdo("mousemove", ax, ky)
            time.sleep(0.2)
            xdo("mousedown", "1")
            time.sleep(0.3)
            xdo("mousemove", ax + 1, ky)
            time.sleep(0.5)
            where = subprocess.run(["xdotool", "getmouselocation"], env=env, capture_output=True, text=True).stdout
            mx, my = (int(p.split(":")[1]) for p in where.split()[:2])
            rx, ry = rim_point(left, top, bottom - top, 1 / 100)
            xdo("mouseup", "1")
            if abs(mx - rx) > 1 or abs(my - ry) > 1:
                print("FAIL: the pointer is at", (mx, my), "not on the rim point", (rx, ry))
                return 1

            # A double-click in the middle of the knob gives its template's default, 50: the
            # press of the first click must not count as a drag (a drag moves the pointer to the
            # rim, and the second click would land away from the first).
            for attempt in range(3):  # a loaded machine can stretch the pair past the double-click time
                xdo("mousemove", (left + right) // 2, ky)
                time.sleep(0.3)
                before = len(lines())
                xdo("click", "--repeat", "2", "--delay", "80", "1")
                if wait_line("knob %d value 50" % knob, 3):
                    break
            if "knob %d value 50" % knob not in lines():
                print("FAIL: the double-click did not give the default 50:", lines()[before:])
                return 1

            # The screen equals the dialog's capture.
            xdo("mousemove", "700", "550")
            time.sleep(0.5)
            open(os.path.join(control, "capture-request"), "w").close()
            if not wait_for(os.path.join(control, "captured"), 10):
                print("FAIL: no capture")
                return 1
            time.sleep(0.3)
            xwd = os.path.join(work, "screen.xwd")
            with open(xwd, "wb") as f:
                subprocess.run(["xwd", "-root", "-silent", "-display", display], stdout=f, check=True)
            screen_png = os.path.join(work, "screen.png")
            subprocess.run(["convert", "xwd:" + xwd, "png:" + screen_png], check=True)
            capture = np.asarray(Image.open(os.path.join(control, "capture.png")).convert("RGB")).astype(int)
            screen = np.asarray(Image.open(screen_png).convert("RGB")).astype(int)
            ox, oy = rects["IDC_VALUE_SLIDER"][0] - 16, rects["IDC_VALUE_SLIDER"][1] - 24
            h, w = capture.shape[:2]
            differing = int(np.count_nonzero(~np.all(screen[oy:oy + h, ox:ox + w] == capture, axis=2)))
            if differing:
                print("FAIL: %d pixels of the screen differ from the capture" % differing)
                return 1
            print("fader", want, "page", want + 10, "knob clicks and rim", (mx, my), "screen_equals_capture", True)
            return 0
        finally:
            open(os.path.join(control, "quit"), "w").close() if os.path.isdir(control) else None
            try:
                demo.wait(timeout=5)
            except subprocess.TimeoutExpired:
                demo.stop()
            xvfb.terminate()
            xvfb.wait()


def main(program):
    demos = []
    return judge(check(program, demos), demos)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
