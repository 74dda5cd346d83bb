#!/usr/bin/python3
"""Runs movanto as a person starts it (fresh home, openbox) and drives a question by the keys the
shipped remote-control definition (resources/RemoteControl) gives the cursor commands: a sox tone
dropped into the movie, Alt+F4 asks whether to save it, and each cursor key moves the question's focus to the button a
nearest-neighbour rule picks from the buttons' rectangles as the program lists them (the nearest
overlapping button on that side, centre to centre); the Exit key (Escape) answers « Annuler » and
the program stays; Alt+F4 and "Non" then end it.

Usage: remote_control_xvfb.py MOVANTO   (exits 0 with "SKIP" when a tool is missing)"""
import os
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
TESTS = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(TESTS, "tools"))

from movanto_mainframe_xvfb import ask_program, focus, windows, xdo  # noqa: E402
from movanto_modified_close_xvfb import close_answering_non, drop_wave, question, start_on_edit_screen  # noqa: E402
from xvfb_support import report, start_display  # noqa: E402

TOOLS = ("Xvfb", "openbox", "xdotool", "xwininfo", "sox")
BUTTONS = (197, 399, 834, 401, 208)  # the requester's four buttons and its help
# The cursor keys of the shipped definition and the sides they move to.
KEYS = {"Right": "right", "Left": "left"}
SIDES = {"left": (0, -1), "right": (0, 1)}


def listing(env, control, window):
    """The question's buttons {id: (rect, handle)} and the handle holding the keys."""
    answer = ask_program(env, control, "windows-request", "windows.txt", window=window)
    buttons, focus_handle = {}, None
    for line in open(answer, encoding="utf-8", errors="replace").read().splitlines() if answer else []:
        f = line.split()
        if f and f[0] == "control" and len(f) >= 8 and f[2] == "1" and int(f[1]) in BUTTONS:
            buttons[int(f[1])] = (tuple(int(v) for v in f[3:7]), int(f[7], 16))
        elif f and f[0] == "keys" and len(f) > 1 and f[1] != "-":
            focus_handle = int(f[1].split(":")[0], 16)
    return buttons, focus_handle


def neighbour(buttons, start, side):
    """The nearest button on the side whose rectangle overlaps the start's across it."""
    rect = buttons[start][0]
    cx, cy = (rect[0] + rect[2]) / 2, (rect[1] + rect[3]) / 2
    best, best_d = None, None
    for bid, (r, _) in buttons.items():
        if bid == start:
            continue
        x, y = (r[0] + r[2]) / 2, (r[1] + r[3]) / 2
        on_side = x > cx if side == "right" else x < cx
        overlaps = r[1] < rect[3] and rect[1] < r[3]
        if on_side and overlaps:
            d = (x - cx) ** 2 + (y - cy) ** 2
            if best_d is None or d < best_d:
                best, best_d = bid, d
    return best


def main():
    program = sys.argv[1]
    for tool in TOOLS:
        if not shutil.which(tool):
            print("SKIP:", tool, "is not installed")
            return 0
    failures = []
    with tempfile.TemporaryDirectory() as root:
        xvfb, env = start_display(screen="1280x1024x24")
        if not env:
            return 0
        for name in ("XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "MOVANTO_AUDIO"):
            env.pop(name, None)
        control = os.path.join(root, "control")
        os.makedirs(control)
        env.update(HOME=os.path.join(root, "home"), MOVANTO_SHARED_DIR=os.path.join(root, "shared"),
                   XDG_RUNTIME_DIR=os.path.join(root, "run"), MOVANTO_CAPTURE_DIR=control)
        os.makedirs(env["XDG_RUNTIME_DIR"], 0o700)
        wm = subprocess.Popen(["openbox"], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        demo = None
        try:
            wave = os.path.join(root, "tone.wav")
            subprocess.run(["sox", "-q", "-n", "-r", "48000", "-c", "2", "-b", "16", wave, "synth", "2", "sine",
                            "440", "vol", "0.5"], check=True, timeout=30)
            demo, frame = start_on_edit_screen(program, env)
            if not frame:
                failures.append("no main frame within 60 s")
                return report(failures)
            problem = drop_wave(env, control, frame, wave, -150)
            if problem:
                failures.append(problem)
                return report(failures)
            before = windows(env, ".")
            focus(env, frame)
            xdo(env, "click", "1")
            xdo(env, "key", "alt+F4")
            asked = question(env, before)
            if not asked:
                failures.append("Alt+F4 asked nothing")
                return report(failures)
            buttons, held = {}, None
            deadline = time.monotonic() + 15
            while time.monotonic() < deadline and (len(buttons) < 2 or held is None):
                buttons, held = listing(env, control, asked)
                time.sleep(0.2)
            current = next((b for b, (_, h) in buttons.items() if h == held), None)
            if current is None:
                failures.append(f"no button of the question holds the keys ({buttons}, 0x{held or 0:x})")
                return report(failures)
            print("the question's buttons:", sorted(buttons), "the keys on", current)
            # Right as far as a button lies there, then Left back: each move as the rule says.
            moves = 0
            for key in ("Right", "Right", "Right", "Left", "Left", "Left"):
                expected = neighbour(buttons, current, KEYS[key])
                if expected is None:
                    continue
                xdo(env, "key", "--window", asked, key)
                deadline, now = time.monotonic() + 10, None
                while time.monotonic() < deadline and now != expected:
                    _, held = listing(env, control, asked)
                    now = next((b for b, (_, h) in buttons.items() if h == held), None)
                    time.sleep(0.1)
                if now != expected:
                    failures.append(f"{key} from {current} moved the keys to {now}, not {expected}")
                    break
                print(f"{key}: {current} -> {now}")
                current, moves = now, moves + 1
            if not failures and moves < 2:
                failures.append(f"the question had no two buttons side by side to move between ({buttons})")
            # Exit: the question is cancelled, the program stays.
            xdo(env, "key", "--window", asked, "Escape")
            deadline = time.monotonic() + 10
            while time.monotonic() < deadline and asked in windows(env, "."):
                time.sleep(0.2)
            if asked in windows(env, "."):
                failures.append("Escape left the question open")
            elif demo.poll() is not None:
                failures.append("Escape ended the program")
            code = close_answering_non(env, demo, frame)
            if code != 0:
                failures.append(f"the program ended with {code}")
        finally:
            if demo:
                demo.stop()
            wm.kill()
            xvfb.kill()
    return report(failures)


if __name__ == "__main__":
    sys.exit(main())
