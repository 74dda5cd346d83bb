#!/usr/bin/python3
"""Runs skindemo on an X server of its own (Xvfb, SDL's X11 driver) and clicks its marker check
button with xdotool: the event lines arrive in order (down, checked, up, the command), and the
X screen under the dialog equals the dialog's own capture (but for the animated icon button,
whose strip moves on between the two pictures).

Usage: skindemo_xvfb.py SKINDEMO   (exits 0 with "SKIP" when Xvfb or xdotool is missing)
"""

import os
import shutil
import subprocess
import sys
import tempfile
import time

import numpy as np
from PIL import Image
from xvfb_support import X_DISPLAY_ENV, Demo, judge, start_xvfb, wait_for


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
        demo = Demo([program, "--control-dir", control], env)
        demos.append(demo)
        try:
            if not wait_for(os.path.join(control, "ready"), 20):
                print("FAIL: skindemo never wrote ready")
                return 1
            rects = {}
            for line in open(os.path.join(control, "ready")):
                name, ident, left, top, right, bottom = line.split()
                rects[name] = (int(left), int(top), int(right), int(bottom))
            left, top, right, bottom = rects["IDC_MARKER"]
            x, y = (left + right) // 2, (top + bottom) // 2
            xdo = ["xdotool"]
            events = os.path.join(control, "events")
            want = ["button 1001 down", "button 1001 checked", "button 1001 up", "command 1001 0"]
            got = []
            for attempt in range(3):  # input the loaded machine lost on the way is given again
                subprocess.run(xdo + ["mousemove", str(x), str(y)], env=env, check=True)
                time.sleep(0.3)
                subprocess.run(xdo + ["mousedown", "1"], env=env, check=True)
                time.sleep(0.2)
                subprocess.run(xdo + ["mouseup", "1"], env=env, check=True)
                end = time.time() + 5
                while time.time() < end:
                    lines = open(events).read().splitlines() if os.path.exists(events) else []
                    got = [" ".join(l.split()[:3]) if l.startswith("button") else l for l in lines]
                    if "command 1001 0" in got:
                        break
                    time.sleep(0.1)
                if "command 1001 0" in got:
                    break
            if got[:4] != want:
                print("FAIL: events", got)
                return 1
            # Move away so no hover look changes between the two pictures, then compare.
            subprocess.run(xdo + ["mousemove", "700", "550"], env=env, check=True)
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
            ox, oy = rects["IDC_MARKER"][0] - 20, rects["IDC_MARKER"][1] - 60
            h, w = capture.shape[:2]
            part = screen[oy:oy + h, ox:ox + w]
            same = np.all(part == capture, axis=2)
            # The icon button's strip runs on its own timer: the two pictures are taken apart.
            il, it, ir, ib = rects["IDC_ICON"]
            same[it - oy:ib - oy, il - ox:ir - ox] = True
            differing = int(np.count_nonzero(~same))
            if differing:
                ys, xs = np.nonzero(~same)
                print("FAIL: %d pixels of the screen differ from the capture, at %r" %
                      (differing, list(zip(xs.tolist(), ys.tolist()))[:8]))
                return 1
            print("events", got[:4], "screen_equals_capture", True)
            return 0
        finally:
            open(os.path.join(control, "quit"), "w").close()
            try:
                demo.wait(timeout=10)
            except subprocess.TimeoutExpired:
                demo.stop()
            xvfb.terminate()
            xvfb.wait()


def main(program):
    demos = []
    return judge(check(program, demos), demos)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
