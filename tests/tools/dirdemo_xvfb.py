#!/usr/bin/python3
"""Runs dirdemo on an X server of its own (Xvfb, SDL's X11 driver) and types into the folder
dialog's path line with xdotool: the first folder beginning with the typed text completes the line
in the case of the last typed character; Return enters the folder and a second Return takes it; a
missing folder is made after the question is confirmed with Return. With more rows under the
folder list (file types, extra row, information lines) the window grows by one row for each
beyond two, as xdotool measures it, and Tab leads from the path line to the extra value.

Usage: dirdemo_xvfb.py DIRDEMO   (exits 0 with "SKIP" when Xvfb or xdotool is missing)
"""

import os
import subprocess
import sys
import tempfile
import time
from xvfb_support import Demo, start_display

TITLE = "Choisir un dossier"


def xdo(env, *args):
    done = subprocess.run(["xdotool"] + list(args), env=env, capture_output=True, text=True, timeout=20)
    if args and args[0] == "key":
        # A window that closes on a key's press leaves xdotool none for the release, and the server
        # keeps the key down for the next window to take as pressed: the release goes to the server.
        for name in args[-1].split("+"):
            subprocess.run(["xdotool", "keyup", name], env=env, capture_output=True, timeout=20)
    return done


def run_case(program, env, start, steps, flags=None):
    """steps: ("type", text) into the dialog, ("key", name), ("question", key) for the requester
    that comes up (any window other than the dialog), ("height", list) appends the window's
    height as xdotool gives it."""
    extra = ["--flags", hex(flags)] if flags is not None else []
    demo = Demo([program] + extra + [start, TITLE], env)
    try:
        # Asked again until the dialog shows: a search can fail on a window that goes meanwhile.
        window, deadline = None, time.monotonic() + 30
        while not window and time.monotonic() < deadline and demo.poll() is None:
            found = xdo(env, "search", "--onlyvisible", "--name", TITLE)
            window = found.stdout.split()[0] if found.stdout.split() else None
            if not window:
                time.sleep(0.2)
        if not window:
            demo.stop()
            return None, demo.problem() or "no folder dialog"
        time.sleep(0.5)
        for kind, value in steps:
            if kind == "type":
                # The line holds the start folder: select it back to the start and clear it.
                xdo(env, "key", "--window", window, "End")
                xdo(env, "key", "--window", window, "shift+Home")
                xdo(env, "key", "--window", window, "BackSpace")
                xdo(env, "type", "--window", window, "--delay", "40", value)
            elif kind == "key":
                xdo(env, "key", "--window", window, value)
            elif kind == "height":
                shell = xdo(env, "getwindowgeometry", "--shell", window).stdout
                fields = dict(line.split("=", 1) for line in shell.split() if "=" in line)
                value.append(int(fields.get("HEIGHT", "-1")))
            elif kind == "question":
                deadline = time.monotonic() + 10
                other = None
                while time.monotonic() < deadline and not other:
                    ids = xdo(env, "search", "--onlyvisible", "--name", ".").stdout.split()
                    other = next((i for i in ids if i != window), None)
                    time.sleep(0.2)
                if not other:
                    demo.stop()
                    return None, "no question window"
                time.sleep(0.4)
                xdo(env, "key", "--window", other, value)
            time.sleep(0.5)
        out, _ = demo.communicate(timeout=15)
        return out, demo.problem()
    except subprocess.TimeoutExpired:
        demo.stop()
        return None, "the dialog did not close"


def main(program):
    xvfb, env = start_display(("Xvfb", "xdotool"), "1024x768x24")
    if not xvfb:
        return 0
    failures = []
    try:
        with tempfile.TemporaryDirectory() as work:
            start = os.path.join(work, "start")
            os.makedirs(os.path.join(start, "movies"))
            os.makedirs(os.path.join(start, "Music"))
            cases = [
                # "m": "movies" comes before "Music" (case ignored) and completes in lower case.
                ("completion in lower case", [("type", start + "/m"), ("key", "Return"), ("key", "Return")],
                 start + "/movies/", None),
                # "M": the completion "MOVIES" names no folder here; the question's Return makes it.
                ("completion in upper case, made", [("type", start + "/M"), ("key", "Return"),
                                                    ("question", "Return"), ("key", "Return")],
                 start + "/MOVIES/", os.path.join(start, "MOVIES")),
            ]
            # The extra row's value reached by Tab from the path line, typed, and taken with
            # the folder by two Returns in the path line.
            out, error = run_case(program, env, start, [("key", "Tab"), ("type", "Volume 7"), ("key", "shift+Tab"),
                                                        ("key", "Return"), ("key", "Return")], flags=0x5)
            if error or "answer 1" not in (out or "").split("\n") or "extra Volume 7" not in (out or "").split("\n"):
                failures.append(f"extra value by Tab: {error or repr(out)}")
            # Heights: two rows fit the box, each further one adds a row.
            heights = {}
            for flags in (0x1, 0x3, 0x7, 0x1F):
                seen = []
                out, error = run_case(program, env, start, [("height", seen), ("key", "Escape")], flags=flags)
                if error or not seen or seen[0] <= 0:
                    failures.append(f"height with flags {flags:#x}: {error or seen}")
                else:
                    heights[flags] = seen[0]
            if len(heights) == 4:
                row = heights[0x7] - heights[0x3]
                print("heights by flags:", {hex(k): v for k, v in heights.items()})
                if heights[0x3] != heights[0x1] or row <= 0 or heights[0x1F] - heights[0x1] != 3 * row:
                    failures.append(f"rows: heights {heights}")
            for name, steps, want, made in cases:
                out, error = run_case(program, env, start, steps)
                lines = (out or "").split("\n")
                if error or "answer 1" not in lines or ("folder " + want) not in lines:
                    failures.append(f"{name}: {error or repr(out)}")
                if made and not os.path.isdir(made):
                    failures.append(f"{name}: {made} was not made")
    finally:
        xvfb.terminate()
        xvfb.wait()
    for f in failures:
        print("FAIL:", f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
