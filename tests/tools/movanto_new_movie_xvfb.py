#!/usr/bin/python3
"""Runs movanto on an X server of its own and presses Ctrl+Alt+N ("Nouveau film") with xdotool: the
program starts with one empty movie, which the new movie replaces without a question. In the
frame's own capture (read with ImageMagick's convert) there is then still exactly one active movie
caption, as wide as before and along the same sides (where the editing screen's layout puts
movies), the program's list of its windows names one movie, and the picture changed. Ctrl+F4 then
asks whether to delete that movie: Return takes "Supprimer le film" and no movie caption is left. Alt+F4 still ends the program with 0.

Usage: movanto_new_movie_xvfb.py MOVANTO   (exits 0 with "SKIP" when a tool is missing)
"""

import os
import shutil
import subprocess
import sys
import tempfile
import time

from movanto_doc_keys_xvfb import settled_capture
from movanto_layout_start_xvfb import layout_windows
from movanto_mainframe_xvfb import close_with_alt_f4, focus, start, start_on_edit_screen, windows, xdo
from xvfb_support import differing_pixels, key_to_closing_window, report, start_display

ACTIVE_CAPTION = (10, 36, 106)


def captions(picture):
    """The active captions of the picture as (left, top, width): rows holding runs of at least 100
    pixels of the active caption colour, one below the other, make a caption band; within a band
    runs starting less than 40 pixels apart, or within a caption's widest run, belong to one caption
    (its text splits the runs)."""
    width = int(subprocess.run(["identify", "-format", "%w", picture], capture_output=True, text=True,
                               timeout=20).stdout)
    data = subprocess.run(["convert", picture, "-depth", "8", "rgb:-"], capture_output=True,
                          timeout=20).stdout
    height = len(data) // 3 // width
    colour = bytes(ACTIVE_CAPTION)
    found, band = [], None
    for y in range(height + 1):
        runs, x = [], 0
        row = data[y * width * 3:(y + 1) * width * 3] if y < height else b""
        while x < len(row) // 3:
            if row[x * 3:x * 3 + 3] == colour:
                begin = x
                while x < width and row[x * 3:x * 3 + 3] == colour:
                    x += 1
                if x - begin >= 100:
                    runs.append((begin, x - begin))
            x += 1
        if runs:
            band = band or {}
            for left, length in runs:
                key = next((k for k in band if abs(k - left) < 40 or k <= left < k + band[k][1]), left)
                top, widest = band.get(key, (y, 0))
                band[key] = (top, max(widest, length))
        elif band:
            found.extend((left, top, widest) for left, (top, widest) in sorted(band.items()))
            band = None
    return found


def focus_frame(env, frame, timeout=15):
    """focus() until the X server says the frame has the keyboard focus."""
    deadline = time.monotonic() + timeout
    while True:
        focus(env, frame)
        if xdo(env, "getwindowfocus").stdout.strip() == frame or time.monotonic() > deadline:
            return
        time.sleep(0.1)


def main():
    program = sys.argv[1]
    failures = []
    for tool in ("compare", "convert", "identify"):
        if not shutil.which(tool):
            print(f"SKIP: {tool} is not installed")
            return 0
    with tempfile.TemporaryDirectory() as root:
        run = os.path.join(root, "run")
        os.mkdir(run, 0o700)
        control = os.path.join(root, "control")
        os.mkdir(control)
        xvfb, env = start_display(screen="1280x1024x24")
        if not env:
            return 0
        env.update(HOME=os.path.join(root, "home"), XDG_CONFIG_HOME=os.path.join(root, "config"),
                   MOVANTO_SHARED_DIR=os.path.join(root, "shared"), XDG_RUNTIME_DIR=run,
                   MOVANTO_CAPTURE_DIR=control)
        try:
            demo, frame = start_on_edit_screen(program, env)
            if not frame:
                failures.append("xdotool found no main frame within 60 s")
                return report(failures)
            focus_frame(env, frame)
            first = settled_capture(control, os.path.join(root, "first"))
            movies_before = layout_windows(env, control, frame)
            xdo(env, "key", "--clearmodifiers", "ctrl+alt+n")
            # The new movie's window is another picture: the frame's capture is read until it
            # changed and settled.
            second = None
            deadline = time.monotonic() + 20
            for attempt in range(100):
                second = settled_capture(control, os.path.join(root, f"second{attempt}"))
                if not first or not second or differing_pixels(first, second) or time.monotonic() > deadline:
                    break
            movies_after = layout_windows(env, control, frame)
            if not (first and second and movies_before and movies_after):
                failures.append("the program gave no capture of its frame or no list of its windows")
            else:
                before, after = captions(first), captions(second)
                titles = [[m[2] for m in movies[1] if m[0]] for movies in (movies_before, movies_after)]
                print(f"captions before {before}, after Ctrl+Alt+N {after}; "
                      f"{differing_pixels(first, second)} pixels changed; movies {titles[0]} then {titles[1]}")
                if len(before) != 1:
                    failures.append(f"the program did not start with one active movie: {before}")
                elif len(after) != 1:
                    failures.append(f"Ctrl+Alt+N left {len(after)} active movie captions: {after}")
                elif (after[0][0], after[0][2]) != (before[0][0], before[0][2]):
                    # The screen's layout places every movie's frame along the same sides.
                    failures.append("the new movie's window is not where the layout puts movies "
                                    f"(caption {before[0]} then {after[0]})")
                # The new movie takes the name the empty one leaves: its window is another picture.
                if len(titles[0]) != 1 or len(titles[1]) != 1 or not differing_pixels(first, second):
                    failures.append(f"Ctrl+Alt+N did not replace the one movie by a new one: {titles}")
                # Ctrl+F4 asks whether to delete the movie (a window of its own, waited for);
                # Return takes the first button; the movie's window goes once it is answered.
                shown = set(windows(env, ".*"))
                asked = []
                focus_frame(env, frame)
                xdo(env, "key", "--clearmodifiers", "ctrl+F4")
                deadline = time.monotonic() + 60
                while not asked and time.monotonic() < deadline:
                    time.sleep(0.2)
                    asked = [w for w in windows(env, ".*") if w not in shown]
                # The question takes the keys once its window has the X server's focus; it closes
                # on the key's press: its release goes to the server itself.
                deadline = time.monotonic() + 15
                while asked and xdo(env, "getwindowfocus").stdout.strip() != asked[0] and \
                        time.monotonic() < deadline:
                    time.sleep(0.1)
                if asked:
                    key_to_closing_window(env, asked[0], "Return")
                else:
                    failures.append("Ctrl+F4 showed no question within 60 s")
                left = None
                for attempt in range(25):
                    time.sleep(0.4)
                    third = settled_capture(control, os.path.join(root, f"third{attempt}"))
                    left = captions(third) if third else None
                    if left == []:
                        break
                print(f"captions after Ctrl+F4 and Return {left}")
                if left != []:
                    failures.append(f"Ctrl+F4 and Return left the movie: {left}")
            close_with_alt_f4(env, demo, frame, failures, "new movie")
        finally:
            xvfb.terminate()
    return report(failures)


if __name__ == "__main__":
    sys.exit(main())
