#!/usr/bin/python3
"""Runs movanto on an X server of its own and presses the movie document's zoom keys with xdotool:
the keys go through the main frame's accelerator table to the active movie's document. Ctrl+Up
zooms the arranger in (the frame's own capture changes: the ruler's divisions and the scroll
thumb), Ctrl+Down zooms it out again (the capture equals the first one pixel for pixel). Alt+F4
ends the program with 0.

Usage: movanto_doc_keys_xvfb.py MOVANTO   (exits 0 with "SKIP" when a tool is missing)
"""

import os
import shutil
import sys
import tempfile
import time

from movanto_mainframe_xvfb import close_with_alt_f4, focus, start, start_on_edit_screen, xdo
from xvfb_support import differing_pixels, report, start_display


def capture(control, into):
    """The program's picture of its frame, asked for through its capture folder; None when none
    came within 5 s."""
    captured = os.path.join(control, "capture.png")
    if os.path.exists(captured):
        os.remove(captured)
    open(os.path.join(control, "capture-request"), "w").close()
    deadline = time.monotonic() + 5
    while time.monotonic() < deadline and not os.path.exists(captured):
        time.sleep(0.05)
    if not os.path.exists(captured):
        return None
    time.sleep(0.2)
    shutil.copy(captured, into)
    return into


def settled_capture(control, into):
    """A capture taken once two in a row agree (the views draw fast first, then completely)."""
    previous = None
    for attempt in range(10):
        shot = capture(control, f"{into}.{attempt}.png")
        if not shot:
            return None
        if previous and differing_pixels(previous, shot) == 0:
            return shot
        previous = shot
        time.sleep(0.4)
    return previous


def main():
    program = sys.argv[1]
    failures = []
    if not shutil.which("compare"):
        print("SKIP: compare is not installed")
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
            time.sleep(2.0)
            focus(env, frame)
            time.sleep(1.0)
            first = settled_capture(control, os.path.join(root, "first"))
            xdo(env, "key", "--clearmodifiers", "ctrl+Up")
            zoomed = settled_capture(control, os.path.join(root, "zoomed"))
            xdo(env, "key", "--clearmodifiers", "ctrl+Down")
            back = settled_capture(control, os.path.join(root, "back"))
            if not (first and zoomed and back):
                failures.append("the program gave no capture of its frame")
            else:
                changed, restored = differing_pixels(first, zoomed), differing_pixels(first, back)
                print(f"Ctrl+Up changed {changed} pixels; after Ctrl+Down {restored} differ")
                if changed < 200:
                    failures.append(f"Ctrl+Up did not zoom the arranger ({changed} pixels changed)")
                if restored != 0:
                    failures.append(f"Ctrl+Down did not zoom back ({restored} pixels differ)")
            close_with_alt_f4(env, demo, frame, failures, "zoom keys")
        finally:
            xvfb.terminate()
    return report(failures)


if __name__ == "__main__":
    sys.exit(main())
