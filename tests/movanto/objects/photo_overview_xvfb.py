#!/usr/bin/python3
"""Runs movanto on an X server of its own on a movie of two ImageMagick pictures that movanto-edit
made, turns its movie window into the multi-line storyboard with the "Scènes" command (34734) and
drags the second slide onto the left part of the first with xdotool. While the button is held the
list marks where the slide would go in the skin's destination-marker colour: the program's skin
names none, so it is pure red, RGB(255, 0, 0), and never the tree-list's own default
RGB(255, 100, 100). ImageMagick's screenshot is read with numpy. The slide is let go outside
the program's windows, so the movie stays unchanged. Then the first picture is rewritten on disc
(pure red, a later time): the slide shows it once the frame is activated again after the about
box was closed over it (the overview is docked: the activation is its top-level window's), and
Alt+F4 ends the program.

Usage: photo_overview_xvfb.py MOVANTO MOVANTO_EDIT   (exits 0 with "SKIP" when a tool is missing)
"""

import os
import shutil
import subprocess
import sys
import tempfile
import time

import numpy as np

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))

from movanto_mainframe_xvfb import close_with_alt_f4, own_folders, start_on_edit_screen  # noqa: E402
from movanto_monitor_xvfb import send_commands  # noqa: E402
from storyboard_xvfb import SCENES, TIMELINE, colourful_boxes, movie_rect, screen_part  # noqa: E402
import xvfb_support  # noqa: E402

MARKER = (255, 0, 0)
CONTROL_DEFAULT = (255, 100, 100)


def count(picture, colour):
    data = np.asarray(picture).astype(int)
    return int(np.all(data == colour, axis=2).sum())


def picture_film(work, edit_program):
    """A movie of two ImageMagick pictures (0 s and 5 s on the first track) that movanto-edit makes
    in the folder: its path, and what went wrong (None when nothing did)."""
    pictures = []
    for name, look in (("swirl.bmp", ["gradient:navy-orange", "-swirl", "120"]),
                       ("leaves.bmp", ["gradient:green-navy"])):
        path = os.path.join(work, name)
        subprocess.run(["convert", "-size", "320x240", *look, path], check=True, timeout=60)
        pictures.append(path)
    film = os.path.join(work, "Film.OVQ")
    made = subprocess.run([edit_program, "new:2", "-", "--save", film],
                          input=f"place-picture {pictures[0]} 0 0\nplace-picture {pictures[1]} 0 5s\n",
                          text=True, capture_output=True, env=dict(os.environ, MOVANTO_HEADLESS="1"), timeout=120)
    return film, (f"movanto-edit: {made.stderr}" if made.returncode else None)


def on_storyboard(program, edit_program, name, check):
    """Runs the program on an X server of its own on the picture film with its movie window turned
    into the multi-line storyboard ("Scènes"); check(env, work, rect, failures) looks and acts, then
    the timeline comes back and Alt+F4 ends the program. The failures' report."""
    for tool in ("Xvfb", "import", "xdotool", "xwininfo", "crudini", "convert"):
        if not shutil.which(tool):
            print("SKIP:", tool, "is not installed")
            return 0
    failures = []
    with tempfile.TemporaryDirectory() as work:
        film, problem = picture_film(work, edit_program)
        if problem:
            return xvfb_support.report([problem])
        xvfb, env = xvfb_support.start_display(screen="1280x1024x24")
        if not env:
            return 0
        own_folders(env, work)
        control = env["MOVANTO_CAPTURE_DIR"]
        try:
            demo, frame = start_on_edit_screen(program, env, [film])
            if not frame:
                return xvfb_support.report(["xdotool found no main frame within 60 s"])
            time.sleep(2.0)
            rect = movie_rect(env, control, frame)
            if not rect:
                return xvfb_support.report(["the program shows no movie window"])
            if not send_commands(env, control, frame, SCENES):
                failures.append("the program did not take the Scènes command within 10 s")
            else:
                check(env, work, rect, failures)
            if not send_commands(env, control, frame, TIMELINE):
                failures.append("the program did not take the Timeline command within 10 s")
            time.sleep(1.0)
            close_with_alt_f4(env, demo, frame, failures, name)
        finally:
            xvfb.terminate()
            xvfb.wait()
    return xvfb_support.report(failures)


def check_drop_mark(env, work, rect, failures):
    boxes = []
    deadline = time.monotonic() + 20
    while time.monotonic() < deadline:
        time.sleep(0.5)
        shot = screen_part(env, work, "slides", rect)
        boxes = [b for b in colourful_boxes(shot) if b[2] - b[0] > 8 and b[3] - b[1] > 8]
        if len(boxes) == 2:
            break
    print("slides:", boxes)
    if len(boxes) != 2:
        failures.append(f"the storyboard shows the slides {boxes}, not the two pictures")
        return
    if count(shot, MARKER):
        failures.append("the marker colour shows before any drag")
    second, first = boxes[1], boxes[0]
    start = (rect[0] + (second[0] + second[2]) // 2, rect[1] + (second[1] + second[3]) // 2)
    end = (rect[0] + first[0] + 4, rect[1] + (first[1] + first[3]) // 2)
    xdo = lambda *args: subprocess.run(["xdotool", *map(str, args)], env=env, check=True, timeout=20)
    xdo("mousemove", *start)
    time.sleep(0.2)
    xdo("mousedown", 1)
    for step in range(1, 11):
        xdo("mousemove", start[0] + (end[0] - start[0]) * step // 10,
            start[1] + (end[1] - start[1]) * step // 10)
        time.sleep(0.05)
    marked, other = 0, 0
    deadline = time.monotonic() + 5
    while time.monotonic() < deadline and not marked:
        time.sleep(0.3)
        held = screen_part(env, work, "dragging", rect)
        marked, other = count(held, MARKER), count(held, CONTROL_DEFAULT)
    # Let go outside the program's windows: nothing moves, so the movie stays unchanged.
    xdo("mousemove", 1200, 1000)
    time.sleep(0.2)
    xdo("mouseup", 1)
    print(f"while dragging: {marked} pixels in the marker colour, {other} in the control's default")
    if marked < 10:
        failures.append(f"while dragging the insertion mark shows {marked} pixels of RGB{MARKER}")
    if other:
        failures.append(f"while dragging {other} pixels show the control's own RGB{CONTROL_DEFAULT}")


def slide_means(env, work, rect, name):
    """The slides the storyboard shows and the mean colour of each, left to right."""
    shot = screen_part(env, work, name, rect)
    boxes = sorted((b for b in colourful_boxes(shot) if b[2] - b[0] > 8 and b[3] - b[1] > 8), key=lambda b: b[0])
    data = np.asarray(shot).astype(float)
    return [tuple(data[b[1]:b[3], b[0]:b[2]].reshape(-1, 3).mean(axis=0)) for b in boxes]


def reddish(mean):
    return mean[0] > 180 and mean[1] < 80 and mean[2] < 80


def check_reload(env, work, rect, failures):
    """The first slide's picture rewritten (pure red, a later time) while the program runs: the
    slide keeps the old picture until the frame is activated again (the about box 57664 opened
    and closed over it), then shows the new one."""
    before = slide_means(env, work, rect, "before-reload")
    if len(before) != 2 or reddish(before[0]):
        failures.append(f"before the reload the slides show {before}")
        return
    picture = os.path.join(work, "swirl.bmp")
    read_at = os.stat(picture).st_mtime
    subprocess.run(["convert", "-size", "320x240", "xc:red", picture], check=True, timeout=60)
    os.utime(picture, (read_at + 5, read_at + 5))
    xdo = lambda *args: subprocess.run(["xdotool", *map(str, args)], env=env, capture_output=True, text=True,
                                       timeout=20)
    frame = xdo("search", "--onlyvisible", "--name", "^Movanto").stdout.split()
    shown = set(xdo("search", "--onlyvisible", "--name", ".").stdout.split())
    if not frame or not send_commands(env, env["MOVANTO_CAPTURE_DIR"], frame[0], 57664):
        failures.append("the program did not take the about box's command within 10 s")
        return
    box, deadline = None, time.monotonic() + 10
    while not box and time.monotonic() < deadline:
        new = [w for w in xdo("search", "--onlyvisible", "--name", ".").stdout.split() if w not in shown]
        box = new[0] if new else None
        time.sleep(0.2)
    if not box:
        failures.append("the about box did not open")
        return
    if reddish(slide_means(env, work, rect, "under-box")[0]):
        failures.append("the slide showed the rewritten picture before any activation")
    xdo("windowfocus", box)
    xdo("key", "Return")
    after, deadline = [], time.monotonic() + 10
    while time.monotonic() < deadline:
        after = slide_means(env, work, rect, "after-reload")
        if after and reddish(after[0]):
            break
        time.sleep(0.3)
    print("slides before and after the activation:", before, after)
    if not after or not reddish(after[0]):
        failures.append(f"after the frame's activation the first slide does not show the rewritten picture: {after}")


def check_drop_mark_and_reload(env, work, rect, failures):
    check_drop_mark(env, work, rect, failures)
    if not failures:
        check_reload(env, work, rect, failures)


def main(program, edit_program):
    return on_storyboard(program, edit_program, "photo overview", check_drop_mark_and_reload)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2]))
