#!/usr/bin/python3
"""The effect curves dialog's categories as a person sees them: easyfxdemo (an X server of its own)
opens the dialog for the picture and for the sound of a movie that movanto-edit makes of ffmpeg's
testsrc picture and a sox tone; ImageMagick's `import` takes the screen and tesseract reads the
category tree off it. The picture shows "Vidéo" with its four groups, the sound "Audio" alone:
between them the six categories, each where it belongs and in the table's order.

The tree's selected line is light text on a dark bar; the bar is turned into dark text on a light
ground (its dotted focus frame cleared) before the picture goes to tesseract, which otherwise
misreads it.

Usage: easyfx_curve_categories_xvfb.py EASYFXDEMO MOVANTO_EDIT   (SKIP without Xvfb, xdotool,
import or tesseract's French data)
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unicodedata

import numpy as np
from PIL import Image
from xvfb_support import Demo, end_demos, make_movie, start_display, verdict, wait_for

DEMO, EDIT = sys.argv[1], sys.argv[2]
VIDEO = ["Vidéo", "Taille/Position", "Contrôle des couleurs", "Effets 2D", "Fusion"]
AUDIO = ["Audio"]
failures = []


def check(ok, what):
    if not ok:
        failures.append(what)
        print("FAIL:", what)


def folded(text):
    """Lower case letters and digits only: tesseract's reading of dashes, tree lines and spacing
    is not what is checked."""
    text = unicodedata.normalize("NFC", text).lower()
    return "".join(c for c in text if c.isalnum())


def read_tree(shot, box, work, name):
    """The lines tesseract reads in the box (left, top, right, bottom) of the screen shot."""
    left, top, right, bottom = box
    rgb = np.asarray(Image.open(shot).convert("RGB")).astype(int)[top:bottom, left:right]
    grey = rgb.mean(axis=2)
    bar = (rgb[:, :, 2] > rgb[:, :, 0] + 60) & (rgb[:, :, 0] < 80)
    if bar.any():
        ys, xs = np.nonzero(bar)
        y0, y1, x0, x1 = ys.min(), ys.max(), xs.min(), xs.max()
        grey[y0:y1 + 1, x0:x1 + 1] = 255 - grey[y0:y1 + 1, x0:x1 + 1]
        grey[y0:y0 + 2, x0:x1 + 1] = grey[y1 - 1:y1 + 1, x0:x1 + 1] = 255
        grey[y0:y1 + 1, x0:x0 + 2] = grey[y0:y1 + 1, x1 - 1:x1 + 1] = 255
    grey = np.where(grey < 128, 0, 255).astype(np.uint8)
    page = os.path.join(work, name + "-tree.png")
    Image.fromarray(grey).resize(((right - left) * 3, (bottom - top) * 3), Image.LANCZOS).save(page)
    done = subprocess.run(["tesseract", page, "-", "-l", "fra", "--psm", "4"], capture_output=True, text=True)
    return [line for line in done.stdout.splitlines() if line.strip()]


def matches(lines, wanted):
    """Each line read ends with its category (a tree's box or line may be read as letters before
    it), and nothing more is read."""
    return len(lines) == len(wanted) and all(folded(line).endswith(folded(w)) for line, w in zip(lines, wanted))


def read_dialog(work, env, demos, movie, option, wanted):
    """easyfxdemo with the curves dialog open (option picks the object); the tree's lines as
    tesseract reads them off screen shots taken until they match or ten seconds went by (on a
    loaded machine the dialog's first paint can follow its ready file), or None."""
    control = os.path.join(work, "control" + option)
    demo = Demo([DEMO, option, "--control-dir", control, movie], env)
    demos.append(demo)
    if not wait_for(os.path.join(control, "ready"), 20):
        demo.stop()
        check(False, f"{option}: easyfxdemo never showed the dialog: " + demo.err()[-500:])
        return None
    box = None
    for line in open(os.path.join(control, "ready")):
        f = line.split()
        if f[0] == "curvetree":
            box = tuple(int(v) for v in f[1:5])
    check(box is not None, f"{option}: the tree's place is listed")
    lines = None
    end = time.monotonic() + 10
    while box:
        shot = os.path.join(work, option.strip("-") + ".png")
        subprocess.run(["import", "-window", "root", shot], env=env, check=True)
        lines = read_tree(shot, box, work, option.strip("-"))
        if matches(lines, wanted) or time.monotonic() > end:
            break
        time.sleep(0.3)
    open(os.path.join(control, "quit"), "w").close()
    try:
        demo.wait(30)
    except subprocess.TimeoutExpired:
        demo.stop()
        check(False, f"{option}: easyfxdemo did not end")
    return lines


def main():
    for tool in ("import", "tesseract"):
        if not shutil.which(tool):
            print("SKIP:", tool, "is not installed")
            return 0
    if "fra" not in subprocess.run(["tesseract", "--list-langs"], capture_output=True, text=True).stdout.split():
        print("SKIP: tesseract has no French data")
        return 0
    xvfb, env = start_display(screen="1280x700x24")
    if not env:
        return 0
    demos = []
    try:
        with tempfile.TemporaryDirectory() as work:
            subprocess.run(["ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                            "testsrc=s=720x576", "-frames:v", "1", "-pix_fmt", "bgr24",
                            os.path.join(work, "pic.bmp")], check=True)
            movie = make_movie(EDIT, work, dict(os.environ, MOVANTO_HEADLESS="1"), 3,
                               f"place-picture {os.path.join(work, 'pic.bmp')} 0 0\nplace {{wave}} 1 0\n", 2)
            check(movie is not None, "movanto-edit made the movie")
            if not movie:
                return 1
            for option, wanted in (("--curves", VIDEO), ("--curves-on-sound", AUDIO)):
                lines = read_dialog(work, env, demos, movie, option, wanted)
                if lines is None:
                    continue
                print(f"{option}: tesseract reads {lines}")
                check(matches(lines, wanted), f"{option}: the tree shows {wanted}, tesseract reads {lines}")
    finally:
        end_demos(demos, xvfb)
    return verdict(failures, demos)


if __name__ == "__main__":
    sys.exit(main())
