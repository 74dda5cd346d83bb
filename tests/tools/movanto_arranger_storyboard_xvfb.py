#!/usr/bin/python3
"""Runs movanto on an X server of its own on a movie that movanto-edit made from an ffmpeg colour
clip followed by an ImageMagick picture, and reads the movie window's pixels (ImageMagick's
screenshot, numpy):
- in the timeline the clips show no storyboard buttons;
- after the "Storyboard" command (34735, the main screen's button) each clip shows its buttons as
  framed squares: both clips their two transition buttons halfway down, along their bottom the
  clip its title and sound buttons, the picture its edit, length and title buttons;
- a click on the picture's drawn length button opens the object length dialog "Durée d'affichage
  de la photo actuelle" (the mouse finds the button where it is drawn); "Annuler" closes it, and
  opened again, one Escape does;
- the "Timeline" command (34736) takes the buttons away again. Alt+F4 ends the program.

Usage: movanto_arranger_storyboard_xvfb.py MOVANTO MOVANTO_EDIT   (exits 0 with "SKIP" when a tool
is missing)
"""

import os
import shutil
import subprocess
import sys
import tempfile
import time

import numpy as np
from PIL import Image

from movanto_mainframe_xvfb import close_with_alt_f4, own_folders, start_on_edit_screen, wait_windows, xdo
from movanto_monitor_xvfb import send_commands
from storyboard_xvfb import movie_rect
from xvfb_support import report, start_display

TOOLS = ("Xvfb", "xdotool", "xwininfo", "import", "convert", "ffmpeg", "crudini")
BUTTON_FACE = (236, 236, 240)  # the face of a storyboard clip's buttons
STORYBOARD, TIMELINE = 34735, 34736
LENGTH_DIALOG = "affichage de la photo"  # xdotool matches the caption's bytes: no accented letter


def face_boxes(picture):
    """The boxes (left, top, right, bottom) of the connected runs of the button face colour that
    are the size of a button's inside (6 to 20 pixels wide, 6 to 12 high)."""
    data = np.asarray(picture).astype(int)
    mask = np.all(data == BUTTON_FACE, axis=2)
    seen = np.zeros_like(mask)
    boxes = []
    for y, x in zip(*np.nonzero(mask)):
        if seen[y, x]:
            continue
        stack, xs, ys = [(y, x)], [], []
        seen[y, x] = True
        while stack:
            cy, cx = stack.pop()
            xs.append(cx)
            ys.append(cy)
            for ny, nx in ((cy + 1, cx), (cy - 1, cx), (cy, cx + 1), (cy, cx - 1)):
                if 0 <= ny < mask.shape[0] and 0 <= nx < mask.shape[1] and mask[ny, nx] and not seen[ny, nx]:
                    seen[ny, nx] = True
                    stack.append((ny, nx))
        box = (min(xs), min(ys), max(xs) + 1, max(ys) + 1)
        if 6 <= box[2] - box[0] <= 20 and 6 <= box[3] - box[1] <= 12:
            boxes.append(box)
    return sorted(boxes, key=lambda b: (b[1], b[0]))


def rows_of(boxes):
    """The boxes in rows of equal top (within 2 pixels), top to bottom, each left to right."""
    rows = []
    for b in boxes:
        if rows and abs(rows[-1][0][1] - b[1]) <= 2:
            rows[-1].append(b)
        else:
            rows.append([b])
    return [sorted(r) for r in rows]


def shot(env, root, name, rect):
    path = os.path.join(root, name + ".png")
    subprocess.run(["import", "-window", "root", path], env=env, check=True, timeout=30)
    keep = os.environ.get("MOVANTO_KEEP_CAPTURES")
    if keep:
        shutil.copy(path, os.path.join(keep, "arranger-storyboard-" + name + ".png"))
    return Image.open(path).convert("RGB").crop(rect)


def main(program, edit_program):
    for tool in TOOLS:
        if not shutil.which(tool):
            print("SKIP:", tool, "is not installed")
            return 0
    failures = []
    with tempfile.TemporaryDirectory() as root:
        picture = os.path.join(root, "swirl.bmp")
        subprocess.run(["convert", "-size", "320x240", "gradient:navy-orange", "-swirl", "120", picture], check=True,
                       timeout=60)
        # The clip is long enough that its own buttons fit along its bottom in the movie window.
        clip = os.path.join(root, "colour.avi")
        subprocess.run(["ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                        "color=c=0x3070c0:d=3:r=25:s=320x240", "-c:v", "rawvideo", "-pix_fmt", "bgr24", clip],
                       check=True, timeout=60)
        film = os.path.join(root, "Film.OVQ")
        made = subprocess.run([edit_program, "new:2", "-", "--save", film],
                              input=f"place {clip} 0 0\nsource 0 2s\nplace-picture {picture} 0 2s\n",
                              text=True, capture_output=True, env=dict(os.environ, MOVANTO_HEADLESS="1"), timeout=120)
        if made.returncode:
            return report([f"movanto-edit: {made.stderr}"])
        xvfb, env = start_display(screen="1280x1024x24")
        if not env:
            return 0
        own_folders(env, root)
        control = env["MOVANTO_CAPTURE_DIR"]
        try:
            demo, frame = start_on_edit_screen(program, env, [film])
            if not frame:
                return report(["xdotool found no main frame within 60 s"])
            time.sleep(2.0)
            rect = movie_rect(env, control, frame)
            if not rect:
                return report(["the program shows no movie window"])
            timeline = face_boxes(shot(env, root, "timeline", rect))
            if timeline:
                failures.append(f"the timeline shows storyboard buttons: {timeline}")
            if not send_commands(env, control, frame, STORYBOARD):
                failures.append("the program did not take the Storyboard command within 10 s")
            rows = []
            deadline = time.monotonic() + 15
            while time.monotonic() < deadline:
                time.sleep(0.5)
                rows = rows_of(face_boxes(shot(env, root, "storyboard", rect)))
                if len(rows) == 2 and [len(r) for r in rows] == [4, 5]:
                    break
            print("storyboard button rows:", rows)
            if [len(r) for r in rows] != [4, 5]:
                failures.append(f"the storyboard shows the button rows {rows}, not four transition buttons over "
                                f"five along the bottom")
            else:
                # Along the bottom: the clip's title and sound buttons, then the picture's edit,
                # length and title buttons, each 12 pixels on from the last.
                bottom = rows[1]
                steps = [bottom[i + 1][0] - bottom[i][0] for i in (2, 3)]
                if steps != [12, 12]:
                    failures.append(f"the picture's buttons stand {steps} apart, not 12")
                length = bottom[3]
                point = (rect[0] + (length[0] + length[2]) // 2, rect[1] + (length[1] + length[3]) // 2)
                xdo(env, "mousemove", str(point[0]), str(point[1]), "click", "1")
                found = wait_windows(env, LENGTH_DIALOG, timeout=15)
                if not found:
                    failures.append("a click on the picture's length button opened no length dialog within 15 s")
                else:
                    print(f"the picture's length button at {point} opened the object length dialog")
                    # "Annuler" closes it: the button's middle stands 40 dialog units left of the
                    # dialog's right edge and 15 above its bottom (230 units wide).
                    geometry = subprocess.run(["xdotool", "getwindowgeometry", "--shell", found[0]], env=env,
                                              capture_output=True, text=True, timeout=20).stdout
                    g = dict(line.split("=", 1) for line in geometry.split() if "=" in line)
                    x, y, w, h = (int(g[k]) for k in ("X", "Y", "WIDTH", "HEIGHT"))
                    unit = w / 230
                    xdo(env, "mousemove", str(x + w - round(40 * unit)), str(y + h - round(15 * unit * 1.15)),
                        "click", "1")
                    deadline = time.monotonic() + 10
                    while time.monotonic() < deadline and wait_windows(env, LENGTH_DIALOG, timeout=0.1):
                        time.sleep(0.1)
                    if wait_windows(env, LENGTH_DIALOG, timeout=0.1):
                        failures.append("Annuler did not close the length dialog")
                    # Opened again, Escape closes it at once (the length field leaves it to the
                    # dialog).
                    # (The first click after the dialog may only bring the frame forward.)
                    for _ in range(2):
                        xdo(env, "mousemove", str(point[0] + 40), str(point[1]), "mousemove", str(point[0]),
                            str(point[1]), "click", "1")
                        if wait_windows(env, LENGTH_DIALOG, timeout=5):
                            break
                    if not wait_windows(env, LENGTH_DIALOG, timeout=10):
                        failures.append("the length button opened no length dialog the second time")
                    else:
                        time.sleep(1.0)
                        xdo(env, "key", "Escape")
                        deadline = time.monotonic() + 10
                        while time.monotonic() < deadline and wait_windows(env, LENGTH_DIALOG, timeout=0.1):
                            time.sleep(0.1)
                        if wait_windows(env, LENGTH_DIALOG, timeout=0.1):
                            failures.append("Escape did not close the length dialog")
            if not send_commands(env, control, frame, TIMELINE):
                failures.append("the program did not take the Timeline command within 10 s")
            left = []
            deadline = time.monotonic() + 10
            while time.monotonic() < deadline:
                time.sleep(0.5)
                left = face_boxes(shot(env, root, "timeline-again", rect))
                if not left:
                    break
            if left:
                failures.append(f"the timeline still shows storyboard buttons: {left}")
            close_with_alt_f4(env, demo, frame, failures, "storyboard buttons")
        finally:
            xvfb.terminate()
            xvfb.wait()
    return report(failures)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2]))
