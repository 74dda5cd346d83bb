#!/usr/bin/python3
"""Runs movanto on an X server of its own and drops two sox tones from the desktop (xdnd_source.py)
on its empty movie, the second further right and lower than the first: the log tells of each
drop's track and position, and the second's are the place it was dropped on, not the first's (no
motion reaches the program during a drag; the drop point is asked of the X server).

Usage: movanto_drop_places_xvfb.py MOVANTO   (exits 0 with "SKIP" when a tool is missing)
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
from movanto_mainframe_xvfb import start_on_edit_screen
from xvfb_support import report, start_display

HERE = os.path.dirname(os.path.abspath(__file__))
TOOLS = ("Xvfb", "xdotool", "xwininfo", "crudini", "sox")
DROP_LINE = re.compile(r"file drop: 1 paths on track (\d+) at (\d+): 1 objects")


def drop_lines(root, count, timeout=20):
    """The log's drop lines as (track, position), once there are count of them (or the timeout)."""
    deadline = time.monotonic() + timeout
    while True:
        logs = glob.glob(os.path.join(root, "shared", "**", "movanto.log"), recursive=True)
        text = open(logs[0], errors="replace").read() if logs else ""
        found = [(int(t), int(p)) for t, p in DROP_LINE.findall(text)]
        if len(found) >= count or time.monotonic() > deadline:
            return found
        time.sleep(0.3)


def main(program):
    for tool in TOOLS:
        if not shutil.which(tool):
            print("SKIP:", tool, "is not installed")
            return 0
    failures = []
    with tempfile.TemporaryDirectory() as root:
        base, control = program_folders(root)
        tones = []
        for n, hz in ((1, 440), (2, 660)):
            tone = os.path.join(root, f"tone{n}.wav")
            subprocess.run(["sox", "-n", "-r", "48000", "-c", "2", tone, "synth", "2", "sine", str(hz)],
                           check=True, timeout=60)
            tones.append(tone)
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
            if not answer or len(answer[1]) != 1:
                return report([f"the program did not start with one movie window: {answer}"])
            left, top, right, bottom = answer[1][0][1]
            points = [(left + (right - left) // 3, top + (bottom - top) // 4),
                      (left + 2 * (right - left) // 3, top + (bottom - top) // 2)]
            for n, (point, tone) in enumerate(zip(points, tones), 1):
                drop = subprocess.run(["/usr/bin/python3", os.path.join(HERE, "xdnd_source.py"), str(point[0]),
                                       str(point[1]), tone], env=env, capture_output=True, text=True, timeout=60)
                if drop.returncode != 0:
                    return report([f"drop {n} did not finish: {drop.stderr[-400:]}"])
                drop_lines(root, n)
            found = drop_lines(root, 2)
            print("the log's drops (track, position):", found)
            if len(found) != 2:
                failures.append(f"the log tells of {len(found)} drops with one object each, not 2")
            else:
                (track1, at1), (track2, at2) = found
                if at2 <= at1:
                    failures.append(f"the second drop, further right, is at {at2}, not after the first's {at1}")
                if track2 <= track1:
                    failures.append(f"the second drop, lower, is on track {track2}, not below the first's {track1}")
            if demo.process.poll() is not None:
                failures.append(f"the program ended during the check ({demo.process.returncode})")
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
