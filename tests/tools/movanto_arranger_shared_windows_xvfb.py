#!/usr/bin/python3
"""Runs movanto on an X server of its own on a movie that movanto-edit made from an ffmpeg colour
clip followed by an ImageMagick picture, and follows the track area from movie to movie: one
arranger window and one storyboard window serve every movie, and the active movie's window holds
them (ImageMagick's screenshots, numpy):
- the "Storyboard" command (34735) shows the film's clips with their buttons (four transition
  buttons over five along the bottom);
- Ctrl+Alt+N, its question whether to close the film first answered with Escape ("Annuler"),
  opens a new empty movie beside the film: the new movie's window, now active, shows
  the track rows, of the new movie (no clip buttons); the film's window shows none;
- a click into the film's window makes it active again: its window shows its rows with its
  clip's pixels again (in the timeline, which the new movie chose for every movie), the new
  movie's window none;
- Alt+F4 ends the program with 0.

Usage: movanto_arranger_shared_windows_xvfb.py MOVANTO MOVANTO_EDIT   (exits 0 with "SKIP" when a
tool is missing)
"""

import os
import shutil
import subprocess
import sys
import tempfile
import time

import numpy as np

from movanto_arranger_storyboard_xvfb import STORYBOARD, face_boxes, rows_of, shot
from movanto_layout_start_xvfb import layout_windows
from movanto_mainframe_xvfb import close_with_alt_f4, focus, own_folders, start_on_edit_screen, windows, xdo
from movanto_monitor_xvfb import send_commands
from xvfb_support import key_to_closing_window, report, start_display

TOOLS = ("Xvfb", "xdotool", "xwininfo", "import", "convert", "ffmpeg", "crudini")
ROW = (200, 200, 208)  # the face of a track row
CLIP = (0x30, 0x70, 0xC0)  # the film's colour clip


def row_pixels(picture):
    return int(np.all(np.asarray(picture).astype(int) == ROW, axis=2).sum())


def movies(env, control, frame):
    """The shown movie windows {title: rectangle}, or None when the program gave no list."""
    answer = layout_windows(env, control, frame)
    return {m[2]: m[1] for m in answer[1] if m[0]} if answer else None


def clip_pixels(picture):
    """Pixels of the film's colour clip (its tiles on the rows), within 12 of each channel."""
    data = np.asarray(picture).astype(int)
    return int(np.all(np.abs(data - CLIP) <= 12, axis=2).sum())


def looks(env, root, rect, name):
    """The window's row pixels, its clip button rows (their lengths) and its clip pixels."""
    picture = shot(env, root, name, rect)
    return row_pixels(picture), [len(r) for r in rows_of(face_boxes(picture))], clip_pixels(picture)


def settle(env, root, control, frame, name, wanted, seconds=15):
    """The shown movies' looks {title: (row pixels, button rows)} once wanted(looks) holds or the
    time is up."""
    deadline = time.monotonic() + seconds
    seen = {}
    while time.monotonic() < deadline:
        time.sleep(0.5)
        shown = movies(env, control, frame) or {}
        seen = {title: looks(env, root, rect, f"{name}-{n}") for n, (title, rect) in enumerate(sorted(shown.items()))}
        if wanted(seen):
            break
    return seen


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
            if not send_commands(env, control, frame, STORYBOARD):
                failures.append("the program did not take the Storyboard command within 10 s")
            seen = settle(env, root, control, frame, "film", lambda l: [b for r, b, c in l.values()] == [[4, 5]])
            print("the film alone:", seen)
            if [b for r, b, c in seen.values()] != [[4, 5]]:
                failures.append(f"the film's storyboard does not show four buttons over five: {seen}")
            film = next(iter(seen), None)

            # A new movie opens beside the film ("Annuler" to the question whether to close the
            # film first) and takes the track area.
            shown = set(windows(env, ".*"))
            focus(env, frame)
            xdo(env, "key", "--clearmodifiers", "ctrl+alt+n")
            asked = []
            deadline = time.monotonic() + 20
            while not asked and time.monotonic() < deadline:
                time.sleep(0.2)
                asked = [w for w in windows(env, ".*") if w not in shown]
            if asked:
                time.sleep(0.5)
                key_to_closing_window(env, asked[0], "Escape")
            else:
                failures.append("Ctrl+Alt+N did not ask whether to close the film")

            def holds(title):
                return lambda l: len(l) == 2 and all((r > 0) == (t == title) for t, (r, b, c) in l.items())
            seen = settle(env, root, control, frame, "two", lambda l: len(l) == 2 and film in l and
                          holds(next(t for t in l if t != film))(l))
            print("after Ctrl+Alt+N:", seen)
            other = next((t for t in seen if t != film), None)
            if len(seen) != 2 or not film or not other:
                failures.append(f"Ctrl+Alt+N did not open a second movie beside the film: {seen}")
            else:
                if not seen[other][0] or seen[other][1] or seen[other][2]:
                    failures.append(f"the new movie's window does not show its own empty rows: {seen[other]}")
                if seen[film][0]:
                    failures.append(f"the film's window still shows rows beside the active new movie: {seen[film]}")
                # A click into the film's window (its lower part: the layout's windows cover its
                # top) makes it the active one, which takes the rows back.
                rect = movies(env, control, frame)[film]
                xdo(env, "mousemove", str((rect[0] + rect[2]) // 2), str(rect[3] - 60), "click", "1")
                seen = settle(env, root, control, frame, "back", lambda l: holds(film)(l) and l[film][2] > 50)
                print("after a click into the film's window:", seen)
                if film not in seen or seen[film][2] <= 50 or not holds(film)(seen):
                    failures.append(f"the film, made active again, does not hold the rows with its clips: {seen}")
            close_with_alt_f4(env, demo, frame, failures, "shared draw-mode windows")
        finally:
            xvfb.terminate()
            xvfb.wait()
    return report(failures)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2]))
