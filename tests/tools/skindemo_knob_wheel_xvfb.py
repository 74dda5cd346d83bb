#!/usr/bin/python3
"""Turns the knob of skindemo's value-controls dialog with the wheel on an X server of its own
(Xvfb, SDL's X11 driver): the dialog reflects the wheel to the window under the pointer, which is
the knob although the see-through colour frame lies over it. A wheel step up gives ten more,
with shift held one more, a step down ten less, with shift one less. Each step is judged by the
logged value, waited for.

Usage: skindemo_knob_wheel_xvfb.py SKINDEMO   (exits 0 with "SKIP" when Xvfb or xdotool is missing)
"""

import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from xvfb_support import X_DISPLAY_ENV, Demo, judge, start_xvfb, wait_for  # noqa: E402


def check(program, demos):
    for tool in ("Xvfb", "xdotool"):
        if not shutil.which(tool):
            print("SKIP:", tool, "is not installed")
            return 0
    with tempfile.TemporaryDirectory() as work:
        xvfb, display = start_xvfb()
        if not display:
            print("SKIP: Xvfb did not start")
            xvfb.wait()
            return 0
        env = dict(os.environ, DISPLAY=display, **X_DISPLAY_ENV)
        env.pop("MOVANTO_HEADLESS", None)
        control = os.path.join(work, "control")
        demo = Demo([program, "--description", "CWOXValueControlsDialog.ini", "--control-dir", control], env)
        demos.append(demo)
        events = os.path.join(control, "events")

        def xdo(*args):
            subprocess.run(["xdotool", *map(str, args)], env=env, check=True)

        def knob_values(knob):
            if not os.path.exists(events):
                return []
            prefix = "knob %d value " % knob
            return [int(l[len(prefix):]) for l in open(events).read().splitlines() if l.startswith(prefix)]

        def wait_value(knob, count, seconds=10):
            # The count-th logged value, once the program has logged it.
            end = time.time() + seconds
            while time.time() < end:
                values = knob_values(knob)
                if len(values) >= count:
                    return values[count - 1]
                time.sleep(0.05)
            return None

        try:
            if not wait_for(os.path.join(control, "ready"), 30):
                print("FAIL: skindemo never wrote ready")
                return 1
            rects, ids = {}, {}
            for line in open(os.path.join(control, "ready")):
                name, ident, left, top, right, bottom = line.split()
                rects[name] = (int(left), int(top), int(right), int(bottom))
                ids[name] = int(ident)
            left, top, right, bottom = rects["IDC_VALUE_KNOB"]
            frame = rects["IDC_VALUE_FRAME"]
            if not (frame[0] <= left and frame[1] <= top and right <= frame[2] and bottom <= frame[3]):
                print("FAIL: the layout changed, the frame no longer lies over the knob:", rects)
                return 1
            knob = ids["IDC_VALUE_KNOB"]
            x, y = (left + right) // 2, (top + bottom) // 2
            # The first step up is given again until the window, mapped by now, has taken one.
            for attempt in range(5):
                xdo("mousemove", "--sync", x + attempt % 2, y)
                xdo("click", "4")
                if wait_value(knob, 1, 3) is not None:
                    break
            first = wait_value(knob, 1, 1)
            if first is None or first % 10:
                print("FAIL: the wheel never reached the knob; values", knob_values(knob))
                return 1
            # From there: with shift one up, then ten down, with shift one down.
            steps = [("4", True, first + 1), ("5", False, first - 9), ("5", True, first - 10)]
            for count, (button, shift, want) in enumerate(steps, start=len(knob_values(knob)) + 1):
                if shift:
                    xdo("keydown", "shift")
                xdo("click", button)
                if shift:
                    xdo("keyup", "shift")
                got = wait_value(knob, count)
                if got != want:
                    print("FAIL: wheel button", button, "shift" if shift else "", "gave", got, "not", want,
                          "; values", knob_values(knob))
                    return 1
            print("knob wheel steps", [first] + [s[2] for s in steps])
            return 0
        finally:
            if os.path.isdir(control):
                open(os.path.join(control, "quit"), "w").close()
            try:
                demo.wait(timeout=10)
            except subprocess.TimeoutExpired:
                demo.stop()
            xvfb.terminate()
            xvfb.wait()


def main(program):
    demos = []
    return judge(check(program, demos), demos)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
