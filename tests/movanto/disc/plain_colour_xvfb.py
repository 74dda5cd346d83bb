#!/usr/bin/python3
"""The plain coloured dialog base on an X server of its own: movanto-dialog shows a dialog of a
static text, an edit field, a list box and a button on it; ImageMagick's import captures the
screen and Pillow reads each control's rectangle: the static text and the button are drawn black
on 0xA19894 (red 0x94, green 0x98, blue 0xA1), the edit field and the list box white on 0x585351.
Usage: plain_colour_xvfb.py MOVANTO_DIALOG   (exits 0 with "SKIP" when a tool is missing)"""
import os
import subprocess
import sys
import tempfile
import time
from collections import Counter

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))
from xvfb_support import report, start_display  # noqa: E402

GROUND, CONTROL = (0x94, 0x98, 0xA1), (0x51, 0x53, 0x58)
# id: what the control's inside must show (its most common colour, and its ink: dark or light)
EXPECTED = {1001: (GROUND, "dark"), 1002: (CONTROL, "light"), 1003: (CONTROL, "light"), 1: (GROUND, "dark")}


def wait_for(path, seconds=60):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        if os.path.exists(path):
            return True
        time.sleep(0.1)
    return False


def check(shot, controls):
    from PIL import Image
    failures = []
    image = Image.open(shot).convert("RGB")
    for cid, (left, top, right, bottom) in controls.items():
        ground, ink = EXPECTED[cid]
        # Inside the border of the framed controls.
        box = (left + 3, top + 3, right - 3, bottom - 3) if cid in (1002, 1003) else (left, top, right, bottom)
        pixels = list(image.crop(box).getdata())
        common, count = Counter(pixels).most_common(1)[0]
        lightness = [sum(p) / 3 for p in pixels]
        print(f"control {cid}: {common} in {count} of {len(pixels)} pixels, ink from {min(lightness):.0f} "
              f"to {max(lightness):.0f}")
        if common != ground:
            failures.append(f"control {cid}: ground {common}, not {ground}")
        if cid == 1:
            continue  # the button's face is drawn by the button itself
        if ink == "dark" and min(lightness) > 40:
            failures.append(f"control {cid}: no black text (darkest {min(lightness):.0f})")
        if ink == "light" and max(lightness) < 215:
            failures.append(f"control {cid}: no white text (lightest {max(lightness):.0f})")
    return failures


def main(tool):
    try:
        import PIL  # noqa: F401
    except ImportError:
        print("SKIP: python3-pil is not installed")
        return 0
    xvfb, env = start_display(tools=("Xvfb", "import"), screen="800x600x24")
    if not env:
        return 0
    failures = []
    with tempfile.TemporaryDirectory() as work:
        control = os.path.join(work, "control")
        program = subprocess.Popen([tool, "plaincolour", "--control-dir", control], env=env,
                                   stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        try:
            if not wait_for(os.path.join(control, "ready")):
                failures.append("the dialog did not come up")
            else:
                controls = {}
                for line in open(os.path.join(control, "controls")):
                    words = line.split()
                    controls[int(words[1])] = tuple(int(w) for w in words[2:6])
                shot = os.path.join(work, "screen.png")
                # The first capture can come before the server has drawn everything: try again.
                for _ in range(20):
                    subprocess.run(["import", "-window", "root", shot], env=env, check=True, timeout=60)
                    failures = check(shot, controls)
                    if not failures:
                        break
                    time.sleep(0.25)
        finally:
            open(os.path.join(control, "quit"), "w").close()
            try:
                out, err = program.communicate(timeout=60)
            except subprocess.TimeoutExpired:
                program.kill()
                out, err = program.communicate()
            xvfb.terminate()
            xvfb.wait()
        if program.returncode != 0:
            failures.append(f"movanto-dialog ended with {program.returncode}: {err[-600:]}")
    return report(failures)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
