#!/usr/bin/python3
"""The deletion assistant's result list draws its check boxes with the skin's pictures: on the
cleaner's python-built tree, the headless capture of the results page holds, at the row's check
box, the 13x13 picture that "placementCheckbox" of CHardDiskCleaningDlg.ini cuts from the top-left
of the standard button bitmap (read here by PIL, rows counted from the top) while the row is not
ticked, and the one cut from the pressed bitmap once "Sélectionner tout" ticked it.

Usage: movanto_dialog_cleaner_checkboxes.py MOVANTO_DIALOG
"""

import configparser
import os
import subprocess
import sys
import tempfile

import numpy as np
from PIL import Image
from xvfb_support import run_checked

HERE = os.path.dirname(os.path.abspath(__file__))
MAKER = os.path.join(HERE, "..", "movanto", "dialogs", "cleaner", "make_cleaner_tree.py")
SKIN = os.path.join(HERE, "..", "..", "resources", "skin")
MODE_CHOSEN, MODE_SEARCH, NEXT, SELECT_ALL = 5304, 5305, 5302, 8204


def picture(name, rect):
    left, top, right, bottom = rect
    return np.asarray(Image.open(os.path.join(SKIN, name)).convert("RGB")).astype(int)[top:bottom, left:right]


def places(capture, pic):
    # Where the picture lies in the capture; black is its transparent colour.
    img = np.asarray(Image.open(capture).convert("RGB")).astype(int)
    h, w = pic.shape[:2]
    shown = pic.sum(axis=2) > 0
    found = []
    for y in range(img.shape[0] - h):
        for x in range(0, 120):
            if (img[y:y + h, x:x + w][shown] == pic[shown]).all():
                found.append((x, y))
    return found


def main():
    tool = sys.argv[1]
    skin = configparser.ConfigParser(interpolation=None)
    skin.read(os.path.join(SKIN, "CHardDiskCleaningDlg.ini"))
    rect = [int(v) for v in skin["IDC_HDC_FILELIST_WOXTLC"]["placementCheckbox"].split(",")]
    standard = picture("button_standard.bmp", rect)
    pressed = picture("button_pressed.bmp", rect)
    failures = []
    with tempfile.TemporaryDirectory() as root:
        tree = os.path.join(root, "tree")
        subprocess.run(["/usr/bin/python3", MAKER, tree], check=True)
        settings = os.path.join(root, "settings.ini")
        with open(settings, "w") as f:
            f.write(f"[Paths]\nExportDirectory={tree}/export/\nTempDirectory={tree}/temp/\n"
                    f"[VideoCapture]\nCaptureDirectory={tree}/capture/\n")
        env = dict(os.environ, MOVANTO_HEADLESS="1")
        for ticked in (False, True):
            capture = os.path.join(root, f"results{int(ticked)}.png")
            presses = ["--press", str(NEXT)] + (["--press", str(SELECT_ALL)] if ticked else [])
            r = run_checked([tool, "--settings", settings, "cleaner", "--check", f"{MODE_CHOSEN}=0", "--check",
                             f"{MODE_SEARCH}=1", *presses, "--capture", capture, "--cancel"], env=env, timeout=60)
            if r.returncode != 0:
                failures.append(f"run: {r.returncode} {r.stderr}")
                continue
            want, other = (pressed, standard) if ticked else (standard, pressed)
            if len(places(capture, want)) != 1:
                failures.append(f"ticked={ticked}: the box's picture is not shown once")
            if places(capture, other):
                failures.append(f"ticked={ticked}: the other picture is shown")
    for f in failures:
        print("FAIL:", f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
