#!/usr/bin/env python3
"""A capture graph holds the screen saver off while it runs and lets it go when stopped: under
Xvfb with "xset s 1" the MIT-SCREEN-SAVER query never shows the saver on while the graph (run
twice) runs, and shows it on within a few seconds after the stop."""
import os
import subprocess
import sys
import time

from Xlib import display as xdisplay
from Xlib.ext import screensaver

ON = 1  # ScreenSaverOn


def free_display():
    for n in range(140, 240):
        if not os.path.exists("/tmp/.X11-unix/X%d" % n) and not os.path.exists("/tmp/.X%d-lock" % n):
            return ":%d" % n
    raise RuntimeError("no free display number")


def wait_for(predicate, seconds):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        if predicate():
            return True
        time.sleep(0.05)
    return predicate()


def main():
    tool = sys.argv[1]
    name = free_display()
    xvfb = subprocess.Popen(["Xvfb", name, "-screen", "0", "800x600x24", "-nolisten", "tcp"],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    child = None
    try:
        d = None
        def connected():
            nonlocal d
            try:
                d = xdisplay.Display(name)
                return True
            except Exception:
                return False
        if not wait_for(connected, 20):
            print("FAIL: Xvfb did not start")
            return 1
        root = d.screen().root
        env = dict(os.environ, DISPLAY=name, MOVANTO_TEST_CAPTURE="1")
        env.pop("MOVANTO_HEADLESS", None)
        subprocess.run(["xset", "-display", name, "s", "1", "0"], check=True, env=env)
        state = lambda: root.screensaver_query_info().state
        # The saver works on this server at all: idle, it comes on after its second.
        if not wait_for(lambda: state() == ON, 10):
            print("FAIL: the screen saver never comes on under xset s 1; state", state())
            return 1
        child = subprocess.Popen([tool, "awake"], env=env, stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        line = child.stdout.readline().split()
        if line[:1] != ["running"] or line[1:] != ["1"]:
            print("FAIL: the graph did not run with one hold:", line)
            return 1
        # Held off: within the saver's second it goes off, then stays off for three of them.
        if not wait_for(lambda: state() != ON, 5):
            print("FAIL: the saver stays on while the graph runs")
            return 1
        end = time.monotonic() + 3
        while time.monotonic() < end:
            if state() == ON:
                print("FAIL: the saver came on while the graph runs")
                return 1
            time.sleep(0.1)
        child.stdin.write("stop\n")
        child.stdin.flush()
        line = child.stdout.readline().split()
        if line != ["stopped", "0"]:
            print("FAIL: the graph did not stop and release its hold:", line)
            return 1
        if not wait_for(lambda: state() == ON, 10):
            print("FAIL: the saver does not come on after the graph stopped; state", state())
            return 1
        child.stdin.write("end\n")
        child.stdin.flush()
        child.wait(timeout=30)
        print("awake: held while running, free after")
        return 0
    finally:
        if child and child.poll() is None:
            child.kill()
            child.wait()
        xvfb.terminate()
        xvfb.wait()


if __name__ == "__main__":
    sys.exit(main())
