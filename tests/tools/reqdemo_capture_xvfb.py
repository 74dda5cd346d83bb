#!/usr/bin/python3
"""The requesters' pictures on an X server and headless: reqdemo captures its requester once run
headless and once on an X server of its own (Xvfb, SDL's X11 driver); the two captures are equal
pixel for pixel (ImageMagick's compare -metric AE says 0), the X screen under the window (xwd) is
the capture, and Return then gives the answer of the focused first button.

Usage: reqdemo_capture_xvfb.py REQDEMO   (exits 0 with "SKIP" when Xvfb, xdotool, xwd or
ImageMagick is missing)
"""

import os
import shutil
import subprocess
import sys
import tempfile
import time

from PIL import Image
import xvfb_support
from xvfb_support import X_DISPLAY_ENV, Demo, run_tool, start_xvfb, wait_for

NO_DISPLAY = "the display could not be opened"

# A message box and a requester dialog with its check box, long enough to be wrapped.
CASES = [
    ("message box", ["box", "0x31", "Le fichier existe déjà. Voulez-vous le remplacer par la nouvelle version ?"],
     "answer 1"),
    ("requester with check box", ["flex", "0x402500", "DONT_SHOW_AGAIN_CAPTURE",
                                  "Le projet a été modifié. Enregistrer les modifications avant de fermer ?",
                                  "Enregistrer", "Ne pas enregistrer"], "answer 0"),
]


def differing_pixels(first, second):
    """ImageMagick's count of differing pixels, or None when the sizes differ."""
    if Image.open(first).size != Image.open(second).size:
        return None
    return xvfb_support.differing_pixels(first, second)


def run_on_display(program, env, args, capture):
    """Runs one case on the X server; the capture made, the screen is taken and Return pressed.
    A demo that could not reach the X server (a busy machine can refuse a client) said so and is
    run again."""
    for attempt in range(3):
        for stale in (capture, capture + ".rect"):
            if os.path.exists(stale):
                os.remove(stale)
        demo = Demo([program, "--capture", capture] + args, env)
        if not wait_for(capture + ".rect", 30):
            demo.stop()
            out, err = demo.out(), demo.err()
            if demo.problem() and NO_DISPLAY not in err:
                return None, None, demo.problem()
            if NO_DISPLAY in err and attempt < 2:
                continue
            return None, None, f"no capture (out {out!r}, err {err.strip()!r})"
        time.sleep(0.5)
        screen = capture + ".screen.png"
        xwd = subprocess.run(["xwd", "-root", "-silent"], env=env, capture_output=True, check=True).stdout
        subprocess.run(["convert", "xwd:-", "png:" + screen], input=xwd, check=True)
        subprocess.run(["xdotool", "mousemove", "400", "300"], env=env, capture_output=True)
        window = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "Movanto"], env=env,
                                capture_output=True, text=True).stdout.split()
        if window:
            subprocess.run(["xdotool", "key", "--window", window[0], "Return"], env=env, capture_output=True)
            # The requester closes on the press and leaves xdotool no window for the release: the
            # server would keep Return down for the next requester to take as pressed.
            subprocess.run(["xdotool", "keyup", "Return"], env=env, capture_output=True)
        try:
            out, _ = demo.communicate(timeout=15)
        except subprocess.TimeoutExpired:
            demo.stop()
            return None, None, "the requester did not close"
        if demo.problem():
            return None, None, demo.problem()
        rect = [int(v) for v in open(capture + ".rect").read().split()]
        return out, (screen, rect), None
    return None, None, "the display could not be opened"


def main(program):
    for tool in ("Xvfb", "xdotool", "xwd", "convert", "compare"):
        if not shutil.which(tool):
            print("SKIP:", tool, "is not installed")
            return 0
    failures = []
    with tempfile.TemporaryDirectory() as work:
        headless_env = dict(os.environ, MOVANTO_HEADLESS="1")
        headless_env.pop("DISPLAY", None)
        xvfb, display = start_xvfb()
        if not display:
            print("SKIP: Xvfb did not start")
            xvfb.wait()
            return 0
        env = dict(os.environ, DISPLAY=display, **X_DISPLAY_ENV)
        env.pop("MOVANTO_HEADLESS", None)
        # The pointer away from where the requesters open: no button shows its mouse-over look.
        subprocess.run(["xdotool", "mousemove", "0", "0"], env=env, capture_output=True)
        try:
            for number, (name, args, want) in enumerate(CASES):
                settings = os.path.join(work, f"settings{number}.ini")
                headless = os.path.join(work, f"headless{number}.png")
                done, problem = run_tool([program, "--settings", settings, "--capture", headless] + args,
                                         headless_env, timeout=30)
                if problem:
                    failures.append(f"{name}: headless run: {problem}")
                    continue
                out = done.stdout
                if not os.path.exists(headless) or want not in out.split("\n"):
                    failures.append(f"{name}: headless run gave {out!r}")
                    continue
                shown = os.path.join(work, f"shown{number}.png")
                out, screen, error = run_on_display(program, env, ["--settings", settings] + args, shown)
                if error:
                    failures.append(f"{name}: {error}")
                    continue
                subprocess.run(["xdotool", "mousemove", "0", "0"], env=env, capture_output=True)
                if want not in out.split("\n"):
                    failures.append(f"{name}: Return on the X server gave {out!r}")
                differing = differing_pixels(headless, shown)
                if differing != 0:
                    failures.append(f"{name}: the X server's capture differs from the headless one "
                                    f"({'another size' if differing is None else differing} pixels)")
                # The screen under the window is what the window captured.
                picture, (left, top, right, bottom) = screen
                part = os.path.join(work, f"part{number}.png")
                Image.open(picture).convert("RGB").crop((left, top, right, bottom)).save(part)
                differing = differing_pixels(part, shown)
                if differing != 0:
                    failures.append(f"{name}: the screen differs from the capture "
                                    f"({'another size' if differing is None else differing} pixels)")
        finally:
            xvfb.terminate()
            xvfb.wait()
    if failures:
        print("FAIL:\n" + "\n".join(failures))
        return 1
    print("headless and X server captures equal, the screen is the capture")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
