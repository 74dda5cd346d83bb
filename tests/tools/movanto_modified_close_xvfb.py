#!/usr/bin/python3
"""Runs movanto on an X server of its own, drops a sox-made WAVE file on its empty movie from the
desktop (xdnd_source.py, an XDND drag source) and closes the program with Alt+F4: a question
window asks to save the modified movie; a click on its "Annuler" keeps the program running with
the movie still open (the program's own list of its windows). Alt+F4 again and "Non" end it with 0.

Usage: movanto_modified_close_xvfb.py MOVANTO   (exits 0 with "SKIP" when a tool is missing)
"""

import glob
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

from movanto_layout_start_xvfb import layout_windows, program_folders
from movanto_mainframe_xvfb import focus, start, start_on_edit_screen, windows, xdo
from xvfb_support import report, start_display

HERE = os.path.dirname(os.path.abspath(__file__))
TOOLS = ("Xvfb", "xdotool", "xwininfo", "sox")
# The question's buttons Oui, Non, Annuler along its bottom, from its bottom-right corner.
NON, ANNULER = (-115, -17), (-40, -17)


def question(env, before, timeout=10):
    """The window that came beside those shown before, or None."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        new = [w for w in windows(env, ".") if w not in before]
        if new:
            return new[0]
        time.sleep(0.1)
    return None


def click_button(env, window, button):
    text = subprocess.run(["xwininfo", "-id", window], env=env, capture_output=True, text=True, timeout=20).stdout
    left = int(re.search(r"Absolute upper-left X:\s+(-?\d+)", text).group(1))
    top = int(re.search(r"Absolute upper-left Y:\s+(-?\d+)", text).group(1))
    width = int(re.search(r"Width:\s+(\d+)", text).group(1))
    height = int(re.search(r"Height:\s+(\d+)", text).group(1))
    xdo(env, "mousemove", str(left + width + button[0]), str(top + height + button[1]), "click", "1")


def close_and_answer(env, frame, button):
    """Alt+F4 to the frame, then a click on the question's button; the question window, or None
    when none came."""
    before = windows(env, ".")
    # After a question the keyboard focus is on no window of the program: a click gives it back
    # to the frame.
    focus(env, frame)
    xdo(env, "click", "1")
    xdo(env, "key", "alt+F4")
    asked = question(env, before)
    if asked:
        click_button(env, asked, button)
    return asked


def close_answering_non(env, demo, frame, timeout=30):
    """Alt+F4 to the frame and "Non" to each save question that follows: the program's exit code,
    or None when it did not end within the time-out."""
    shown = windows(env, ".")
    asked = close_and_answer(env, frame, NON)
    code = None
    deadline = time.monotonic() + timeout
    while asked and code is None and time.monotonic() < deadline:
        try:
            code = demo.wait(timeout=2)
        except subprocess.TimeoutExpired:
            again = question(env, shown, timeout=1)
            if again:
                click_button(env, again, NON)
    return code


def gone(env, window, timeout=5):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if window not in windows(env, "."):
            return True
        time.sleep(0.1)
    return False


def main(program):
    for tool in TOOLS:
        if not shutil.which(tool):
            print("SKIP:", tool, "is not installed")
            return 0
    failures = []
    with tempfile.TemporaryDirectory() as root:
        base, control = program_folders(root)
        wave = os.path.join(root, "tone.wav")
        subprocess.run(["sox", "-q", "-n", "-r", "48000", "-c", "2", "-b", "16", wave, "synth", "2", "sine", "440",
                        "vol", "0.5"], check=True, timeout=30)
        xvfb, env = start_display(screen="1280x1024x24")
        if not env:
            return 0
        env.update(base, MOVANTO_CAPTURE_DIR=control)
        demo = None
        try:
            demo, frame = start_on_edit_screen(program, env)
            if not frame:
                return report(["xdotool found no main frame within 60 s"])
            time.sleep(1.0)
            answer = layout_windows(env, control, frame)
            movies = answer[1] if answer else []
            if len(movies) != 1:
                return report([f"the program did not start with one movie window: {movies}"])
            left, top, right, bottom = movies[0][1]
            # The drop lands in the movie's tracks, right of the screen's panel.
            drop = subprocess.run(["/usr/bin/python3", os.path.join(HERE, "xdnd_source.py"),
                                   str((left + right) // 2 + 100), str(top + (bottom - top) // 4), wave],
                                  env=env, capture_output=True, text=True, timeout=60)
            if drop.returncode != 0:
                return report([f"the drop did not finish: {drop.stderr[-400:]}"])
            time.sleep(0.5)

            asked = close_and_answer(env, frame, ANNULER)
            if not asked:
                failures.append("closing the modified movie asked nothing")
                return report(failures)
            if not gone(env, asked):
                failures.append("Annuler did not close the question")
            time.sleep(0.5)
            answer = layout_windows(env, control, frame)
            if demo.process.poll() is not None:
                failures.append(f"Annuler ended the program ({demo.process.returncode})")
                return report(failures)
            if not answer or len(answer[1]) != 1:
                failures.append(f"after Annuler the movie is not open: {answer}")
            else:
                print("Annuler kept the program and its movie:", answer[1][0][2])

            if not close_and_answer(env, frame, NON):
                failures.append("the second close asked nothing")
                return report(failures)
            try:
                code = demo.wait(timeout=10)
                if code != 0:
                    failures.append(f"the program ended with {code}")
                else:
                    print("Non ended the program with 0")
            except subprocess.TimeoutExpired:
                failures.append("Non did not end the program within 10 s")
            logs = glob.glob(os.path.join(root, "shared", "**", "movanto.log"), recursive=True)
            text = open(logs[0], errors="replace").read() if logs else ""
            if not re.search(r"file drop: 1 paths on track \d+ at \d+: 1 objects", text):
                failures.append("the log does not tell of the dropped file")
        finally:
            if demo:
                demo.stop()
            xvfb.terminate()
            xvfb.wait()
    return report(failures)


if __name__ == "__main__":
    if len(sys.argv) != 2:
        print(__doc__)
        sys.exit(2)
    sys.exit(main(sys.argv[1]))
