#!/usr/bin/python3
"""Runs movanto on an X server of its own on a movie that movanto-edit made from two sox tones one
after the other on the clip track, shows it as the storyboard (command 34735) and reads the movie
window's pixels (ImageMagick's screenshot, numpy). A click selects the first clip (a selected clip
keeps its selection colour when switched off; the command wants a current object), then:
- with the mouse outside the movie window, "switch off" (35147) leaves the second clip alone: no
  grey of a switched-off object appears;
- with the mouse resting on the second clip (found between its two transition buttons), the same
  command switches it off too: its body turns grey though it is not selected;
- with the mouse gone again, the command leaves it as it is. Alt+F4 and "Non" end the program.

Usage: movanto_storyboard_hover_xvfb.py MOVANTO MOVANTO_EDIT   (exits 0 with "SKIP" when a tool is
missing)
"""

import os
import shutil
import subprocess
import sys
import tempfile
import time

import numpy as np

from movanto_arranger_storyboard_xvfb import face_boxes, rows_of, shot
from movanto_mainframe_xvfb import focus, own_folders, start_on_edit_screen, windows, xdo
from movanto_modified_close_xvfb import NON, click_button, question
from movanto_monitor_xvfb import send_commands
from storyboard_xvfb import movie_rect
from xvfb_support import make_movie, report, start_display

TOOLS = ("Xvfb", "xdotool", "xwininfo", "import", "sox", "crudini")
OFF_GREY = (150, 150, 150)  # the body of a switched-off object
STORYBOARD, SWITCH_OFF = 34735, 35147


def grey_pixels(picture):
    return int(np.count_nonzero(np.all(np.asarray(picture).astype(int) == OFF_GREY, axis=2)))


def command_with_mouse_at(env, control, point, command):
    """Moves the pointer to the point, then leaves the command for the program and waits until it
    took it, the pointer trembling by a pixel there meanwhile (a move wakes the program's idle
    time); False when it did not within 10 s."""
    xdo(env, "mousemove", str(point[0]), str(point[1]))
    time.sleep(0.5)
    request = os.path.join(control, "command-request")
    with open(request + ".part", "w") as f:
        f.write(str(command))
    os.rename(request + ".part", request)
    deadline, step = time.monotonic() + 10, 0
    while os.path.exists(request) and time.monotonic() < deadline:
        step += 1
        xdo(env, "mousemove", str(point[0] + step % 2), str(point[1]))
        time.sleep(0.1)
    return not os.path.exists(request)


def grey_after(env, root, name, rect):
    """The grey pixel count of the movie window once it has settled (the slow drawing included)."""
    time.sleep(1.5)
    return grey_pixels(shot(env, root, name, rect))


def main(program, edit_program):
    for tool in TOOLS:
        if not shutil.which(tool):
            print("SKIP:", tool, "is not installed")
            return 0
    failures = []
    with tempfile.TemporaryDirectory() as root:
        film = make_movie(edit_program, root, dict(os.environ, MOVANTO_HEADLESS="1"), 2,
                          "place {wave} 0 0\nplace {wave} 0 96000\ndeselect-all\n", 2)
        if not film:
            return report(["movanto-edit made no movie"])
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
            if not send_commands(env, control, frame, STORYBOARD):
                return report(["the program did not take the Storyboard command within 10 s"])
            rows = []
            deadline = time.monotonic() + 15
            while time.monotonic() < deadline:
                time.sleep(0.5)
                rows = rows_of(face_boxes(shot(env, root, "storyboard", rect)))
                if rows and len(rows[0]) == 4:
                    break
            print("storyboard button rows:", rows)
            if not rows or len(rows[0]) != 4:
                return report([f"the storyboard shows the button rows {rows}, not the two clips' four "
                               f"transition buttons"])
            buttons = rows[0]
            first = (rect[0] + (buttons[0][2] + buttons[1][0]) // 2, rect[1] + (buttons[0][1] + buttons[0][3]) // 2)
            on_clip = (rect[0] + (buttons[2][2] + buttons[3][0]) // 2, first[1])
            away = (rect[0] + (rect[2] - rect[0]) // 2, max(rect[1] - 40, 5))
            if rect[1] - 40 < 5:
                away = (rect[0] + (rect[2] - rect[0]) // 2, rect[3] + 40)

            xdo(env, "mousemove", str(first[0]), str(first[1]), "click", "1")
            grey = grey_after(env, root, "before", rect)
            if not command_with_mouse_at(env, control, away, SWITCH_OFF):
                failures.append("the program did not take the switch-off command within 10 s")
            untouched = grey_after(env, root, "away", rect)
            print(f"grey pixels: {grey} at first, {untouched} after the command with the mouse away")
            if untouched > grey + 50:
                failures.append(f"with the mouse away the command switched a clip off ({grey} -> {untouched} grey "
                                f"pixels)")

            if not command_with_mouse_at(env, control, on_clip, SWITCH_OFF):
                failures.append("the program did not take the switch-off command within 10 s")
            switched = grey_after(env, root, "hovered", rect)
            print(f"grey pixels with the mouse resting on the clip at {on_clip}: {switched}")
            if switched < untouched + 500:
                failures.append(f"the command with the mouse on the clip did not switch it off ({untouched} -> "
                                f"{switched} grey pixels)")

            if not command_with_mouse_at(env, control, away, SWITCH_OFF):
                failures.append("the program did not take the switch-off command within 10 s")
            kept = grey_after(env, root, "left", rect)
            print(f"grey pixels after the mouse left and the command came again: {kept}")
            if kept < switched - 100:
                failures.append(f"the command with the mouse gone switched the clip on again ({switched} -> {kept})")
            # The switched clips changed the movie: closing asks, and "Non" ends the program.
            before = windows(env, ".")
            focus(env, frame)
            xdo(env, "key", "alt+F4")
            asked = question(env, before)
            if not asked:
                failures.append("closing the changed movie asked nothing")
            else:
                click_button(env, asked, NON)
                try:
                    code = demo.wait(timeout=30)
                    if code != 0:
                        failures.append(f"Non ended the program with {code}")
                except subprocess.TimeoutExpired:
                    failures.append("Non did not end the program within 30 s")
            demo.stop()
        finally:
            xvfb.terminate()
            xvfb.wait()
    return report(failures)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2]))
