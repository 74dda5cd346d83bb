#!/usr/bin/python3
"""The marker check button's mouse-over, pushed and checked looks on an X server equal the
headless pictures of the same states.

skindemo runs headless three times with --mouse (the pointer's move, press and release given as
system input) and captures its dialog in each state. It then runs on an X server of its own
(Xvfb, SDL's X11 driver) where xdotool moves the real pointer onto the button, presses and
releases it: after each step the screen under the dialog (xwd of the root window) must equal the
headless picture of that state, judged by ImageMagick's `compare -metric AE` (0), but for the
icon button, whose strip runs on its own timer. The event lines arrive in order.

Usage: skindemo_states_xvfb.py SKINDEMO   (exits 0 with "SKIP" when Xvfb or xdotool is missing)
"""

import os
import shutil
import subprocess
import sys
import tempfile
import time

import numpy as np
from PIL import Image
from xvfb_support import X_DISPLAY_ENV, Demo, judge, run_tool, start_xvfb, wait_for

STATES = [("hover", "move", "mousemove"), ("pushed", "move,down", "mousedown"),
          ("checked", "move,down,up", "mouseup")]


def read_rects(path):
    rects = {}
    for line in open(path):
        name, _ident, left, top, right, bottom = line.split()
        rects[name] = (int(left), int(top), int(right), int(bottom))
    return rects


def masked(picture, rects, origin):
    """The picture with the icon button's rectangle (screen coordinates) blacked out."""
    out = picture.copy()
    il, it, ir, ib = rects["IDC_ICON"]
    ox, oy = origin
    out[it - oy:ib - oy, il - ox:ir - ox] = 0
    return out


def differing(a, b, work, name):
    """ImageMagick's count of differing pixels of two arrays."""
    pa, pb = os.path.join(work, name + "-a.png"), os.path.join(work, name + "-b.png")
    Image.fromarray(a.astype(np.uint8)).save(pa)
    Image.fromarray(b.astype(np.uint8)).save(pb)
    result = subprocess.run(["compare", "-metric", "AE", pa, pb, "null:"], capture_output=True, text=True)
    said = result.stderr.strip().split()
    return said[0] if said else "?"


def check(program, demos):
    for tool in ("Xvfb", "xdotool", "xwd", "convert", "compare"):
        if not shutil.which(tool):
            print("SKIP:", tool, "is not installed")
            return 0
    with tempfile.TemporaryDirectory() as work:
        # The headless pictures of the three states.
        headless = {}
        env = dict(os.environ, MOVANTO_HEADLESS="1")
        for name, steps, _ in STATES:
            picture = os.path.join(work, name + "-headless.png")
            _, problem = run_tool([program, "--mouse", "IDC_MARKER:" + steps, "--capture", picture, "--exit-after",
                                   "400"], env)
            if problem:
                print("FAIL: the headless %s picture: %s" % (name, problem))
                return 1
            headless[name] = np.asarray(Image.open(picture).convert("RGB")).astype(int)
        if np.array_equal(headless["hover"], headless["pushed"]):
            print("FAIL: the hover and pushed pictures do not differ")
            return 1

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
            rects = read_rects(os.path.join(control, "ready"))
            dl, dt, dr, db = rects["dialog"]
            left, top, right, bottom = rects["IDC_MARKER"]
            x, y = (left + right) // 2, (top + bottom) // 2
            xwd = os.path.join(work, "screen.xwd")
            screen_png = os.path.join(work, "screen.png")
            results = []
            for name, _, action in STATES:
                args = ["mousemove", str(x), str(y)] if action == "mousemove" else [action, "1"]
                subprocess.run(["xdotool"] + args, env=env, check=True)
                expected = masked(headless[name], rects, (dl, dt))
                count = "?"
                end = time.time() + 8  # the loaded machine may take its time to draw the state
                while time.time() < end:
                    time.sleep(0.3)
                    with open(xwd, "wb") as f:
                        subprocess.run(["xwd", "-root", "-silent", "-display", display], stdout=f, check=True)
                    subprocess.run(["convert", "xwd:" + xwd, "png:" + screen_png], check=True)
                    screen = np.asarray(Image.open(screen_png).convert("RGB")).astype(int)[dt:db, dl:dr]
                    if screen.shape != expected.shape:
                        count = "size %r against %r" % (screen.shape, expected.shape)
                        continue
                    count = differing(masked(screen, rects, (dl, dt)), expected, work, name)
                    if count == "0":
                        break
                if count != "0":
                    print("FAIL: the %s look on the X screen differs from its headless picture: %s" % (name, count))
                    return 1
                results.append(name)
            events = os.path.join(control, "events")
            lines = open(events).read().splitlines() if os.path.exists(events) else []
            got = [" ".join(l.split()[:3]) if l.startswith("button") else l for l in lines]
            want = ["button 1001 down", "button 1001 checked", "button 1001 up", "command 1001 0"]
            if got[:4] != want:
                print("FAIL: events", got)
                return 1
            print("equal to the headless pictures:", results, "events", got[:4])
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
