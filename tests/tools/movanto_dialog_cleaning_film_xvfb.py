#!/usr/bin/python3
"""The film effect dialog in the assembled program: movanto runs on an X server of its own on a
movie that movanto-edit made from an ffmpeg testsrc picture (10 s) with a play range of 1 s to 2 s
marked by markers 1 and 2 (the range command 33111);
M in the movie's tracks opens "Paramètres d'effets du film". Fast forward held 1 s with xdotool
moves the main transport 2 s ahead, within two frames; after OK, and again after Cancel, the play
range and markers 1 and 2 are as before the dialog. The transport, the range, the markers and the
dialog's buttons are read from the program's own state file (its check folder's "windows.txt").

Usage: movanto_dialog_cleaning_film_xvfb.py MOVANTO MOVANTO_EDIT   (exits 0 with "SKIP" when a
tool is missing)
"""

import os
import shutil
import subprocess
import sys
import tempfile
import time

from movanto_mainframe_xvfb import (ask_program, click_into_tracks, close_with_alt_f4, own_folders,
                                    start_on_edit_screen, wait_windows, xdo)
from xvfb_support import report, start_display

# xdotool matches the title's bytes: the accented letter is left to ".".
FILM = "^Param.*tres d.effets du film"
FFORWARD, OK, CANCEL = 1129, 1, 2
FPS = 25


def state(env, control, frame):
    """The program's transport line (position, rate, range left and right, markers 1 and 2) and
    its dialog controls {id: (left, top, right, bottom)} of the visible ones; None without an
    answer."""
    answer = ask_program(env, control, "windows-request", "windows.txt", window=frame)
    if not answer:
        return None
    transport, controls = None, {}
    for line in open(answer, encoding="utf-8", errors="replace").read().splitlines():
        fields = line.split()
        if fields[0] == "transport":
            transport = tuple(int(v) for v in fields[1:7])
        elif fields[0] == "control" and fields[2] == "1":
            controls[int(fields[1])] = tuple(int(v) for v in fields[3:7])
    return transport, controls


def middle(rect):
    return str((rect[0] + rect[2]) // 2), str((rect[1] + rect[3]) // 2)


def film_dialog_round(env, control, frame, closing, failures):
    """Opens the film dialog with M, holds fast forward 1 s, closes it with the button `closing`;
    the range and markers are to be as they were before M."""
    what = "OK" if closing == OK else "Cancel"
    if not click_into_tracks(env, frame):
        failures.append("the program did not say where the movie's tracks are")
        return
    shown = state(env, control, frame)
    if not shown or not shown[0]:
        failures.append(f"the program reported no transport for the movie: {shown}")
        return
    before = shown[0]
    print(f"before the dialog closed by {what}: transport {before}")
    xdo(env, "key", "m")
    found = wait_windows(env, FILM, timeout=10)
    if not found:
        failures.append(f"M opened no film dialog within 10 s (round closed by {what})")
        return
    time.sleep(1.0)
    shown = state(env, control, found[0])
    if not shown or not shown[0] or FFORWARD not in shown[1] or closing not in shown[1]:
        failures.append(f"the program did not report the film dialog's transport and buttons: {shown}")
        return
    (start, rate, *_), buttons = shown
    xdo(env, "mousemove", *middle(buttons[FFORWARD]))
    time.sleep(0.3)
    # One xdotool run: the press and the release are a second apart, as the X server sees them.
    xdo(env, "mousedown", "1", "sleep", "1", "mouseup", "1")
    time.sleep(0.5)
    held = state(env, control, found[0])
    if not held or not held[0]:
        failures.append("the program did not report its transport after fast forward")
        return
    # Two frames; a sanitized build handles the release that much later that the shuttle steps
    # on for up to a fifth of a second more (its own timing is checked by the plain build).
    instrumented = "TSAN_OPTIONS" in os.environ or "LSAN_OPTIONS" in os.environ
    moved, want, tolerance = held[0][0] - start, 2 * rate, (rate // 5 if instrumented else 2 * rate // FPS)
    print(f"fast forward held 1 s moved the transport {moved} samples ({moved / rate:.3f} s) from {start}")
    if abs(moved - want) > tolerance:
        failures.append(f"fast forward held 1 s moved the transport {moved} samples, not {want} within {tolerance}")
    xdo(env, "mousemove", *middle(buttons[closing]))
    xdo(env, "click", "1")
    deadline = time.monotonic() + 10
    while time.monotonic() < deadline and wait_windows(env, FILM, timeout=0.1):
        time.sleep(0.1)
    if wait_windows(env, FILM, timeout=0.1):
        failures.append(f"{what} did not close the film dialog")
        return
    after = state(env, control, frame)
    if not after or not after[0] or after[0][2:] != before[2:]:
        failures.append(f"after {what} the range and markers are {after and after[0] and after[0][2:]}, "
                        f"not {before[2:]} as before the dialog")
    else:
        print(f"after {what} the range and markers are as before: {before[2:]}")


def main():
    program, edit = sys.argv[1], sys.argv[2]
    for needed in ("ffmpeg", "crudini"):
        if not shutil.which(needed):
            print("SKIP:", needed, "is not installed")
            return 0
    failures = []
    with tempfile.TemporaryDirectory() as root:
        picture, film = os.path.join(root, "testsrc.bmp"), os.path.join(root, "Film.OVQ")
        subprocess.run(["ffmpeg", "-loglevel", "error", "-f", "lavfi", "-i", "testsrc=size=320x240", "-frames:v",
                        "1", picture], check=True)
        made = subprocess.run([edit, "new:2", "-", "--save", film], input=f"place-picture {picture} 0 0\n"
                              "range 48000 96000\ncommand 33111\n", text=True, capture_output=True,
                              env=dict(os.environ, MOVANTO_HEADLESS="1"), timeout=120)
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
                failures.append("xdotool found no main frame within 60 s")
                return report(failures)
            time.sleep(2.0)
            for closing in (OK, CANCEL):
                film_dialog_round(env, control, frame, closing, failures)
            close_with_alt_f4(env, demo, frame, failures, "film dialog")
        finally:
            xvfb.terminate()
    return report(failures)


if __name__ == "__main__":
    sys.exit(main())
