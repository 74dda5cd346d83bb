#!/usr/bin/python3
"""Runs movanto on an X server of its own with the display mode of its first start (the hardware
mixer, type 6): the program's log tells that the mixer of "RegModule" was made for the video
monitor, and nowhere that it could not be made; the
program ends cleanly on Alt+F4. (The monitor's picture through it is judged by the video drop
check, which runs on the same first-start mode.)

Usage: movanto_hardware_mixer_xvfb.py MOVANTO   (exits 0 with "SKIP" when a tool is missing)
"""

import glob
import os
import shutil
import sys
import tempfile
import time

from movanto_mainframe_xvfb import close_with_alt_f4, own_folders, start_on_edit_screen
from xvfb_support import report, start_display

TOOLS = ("Xvfb", "xdotool", "xwininfo", "crudini")
MADE = "WoxVideoMode: the hardware mixer RegModule/Wox3d_HardwareMixer.dll shows the video"
NOT_MADE = "Wox3d_HardwareMixer.dll cannot be made"


def main(program):
    for tool in TOOLS:
        if not shutil.which(tool):
            print("SKIP:", tool, "is not installed")
            return 0
    failures = []
    with tempfile.TemporaryDirectory() as root:
        xvfb, env = start_display(screen="1280x1024x24")
        if not env:
            return 0
        own_folders(env, root)
        demo = None
        try:
            demo, frame = start_on_edit_screen(program, env)
            if not frame:
                return report(["xdotool found no main frame within 60 s"])
            time.sleep(2.0)
            close_with_alt_f4(env, demo, frame, failures, "the program")
            logs = glob.glob(os.path.join(root, "shared", "**", "movanto.log"), recursive=True)
            text = open(logs[0], errors="replace").read() if logs else ""
            if MADE not in text:
                failures.append("the log does not tell of the hardware mixer made for the monitor")
            if NOT_MADE in text:
                failures.append("the log says the hardware mixer could not be made")
        finally:
            if demo and demo.poll() is None:
                demo.kill()
            xvfb.terminate()
            xvfb.wait()
    return report(failures)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
