#!/usr/bin/python3
"""Runs movanto on an X server of its own with an audio-CD image in MOVANTO_CD_IMAGES (a cue sheet
with a BIN of three sox tones, tests/support/make_cd_image.py): the disc's "Track02.cda" dropped
from the desktop (xdnd_source.py) onto the movie is grabbed into a WAVE whose samples equal the
bin's slice of the track (numpy) and whose ".H0" overview lies beside it, one record of two peaks
per 128 frames recomputed by numpy.

Usage: cd_grab_xvfb.py MOVANTO   (exits 0 with "SKIP" when a tool is missing)
"""

import glob
import os
import shutil
import subprocess
import sys
import tempfile
import time

import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
TESTS = os.path.dirname(os.path.dirname(os.path.dirname(HERE)))
sys.path.insert(0, os.path.join(TESTS, "tools"))
sys.path.insert(0, os.path.join(TESTS, "menus"))
sys.path.insert(0, os.path.join(TESTS, "road"))

from movanto_layout_start_xvfb import layout_windows, program_folders  # noqa: E402
from movanto_mainframe_xvfb import start_on_edit_screen  # noqa: E402
from movanto_stretch_tool_xvfb import drop_lines, wait_box  # noqa: E402
from xvfb_support import report, start_display  # noqa: E402

TOOLS = ("Xvfb", "xdotool", "xwininfo", "sox")


def starts(cue):
    """The start sectors of the cue sheet's tracks."""
    import re
    found = []
    for line in open(cue):
        m = re.search(r"INDEX 01 (\d\d):(\d\d):(\d\d)", line)
        if m:
            found.append((int(m.group(1)) * 60 + int(m.group(2))) * 75 + int(m.group(3)))
    return found


def main(program):
    for tool in TOOLS:
        if not shutil.which(tool):
            print("SKIP:", tool, "is not installed")
            return 0
    failures = []
    with tempfile.TemporaryDirectory() as root:
        base, control = program_folders(root)
        disc = os.path.join(root, "cd")
        os.mkdir(disc)
        subprocess.run(["/usr/bin/python3", os.path.join(TESTS, "support", "make_cd_image.py"), disc,
                        "1.2 sine 330 vol 0.3", "1.7 sine 550 vol 0.9", "0.6 sine 770 vol 0.5"], check=True,
                       timeout=60)
        cue = os.path.join(disc, "disc.cue")
        xvfb, env = start_display(screen="1280x1024x24")
        if not env:
            return 0
        env.update(base, MOVANTO_CAPTURE_DIR=control, MOVANTO_CD_IMAGES=cue)
        demo = None
        try:
            demo, frame = start_on_edit_screen(program, env)
            if not frame:
                return report(["xdotool found no main frame within 60 s"])
            answer, deadline = None, time.monotonic() + 20
            while time.monotonic() < deadline and not (answer and len(answer[1]) == 1):
                answer = layout_windows(env, control, frame)
                time.sleep(0.3)
            if not answer or len(answer[1]) != 1:
                return report([f"the program did not start with one movie window: {answer}"])
            left, top, right, bottom = answer[1][0][1]
            point = (left + (right - left) // 5, top + (bottom - top) // 4)
            track = os.path.join(cue, "Track02.cda")
            drop = subprocess.run(["/usr/bin/python3", os.path.join(TESTS, "tools", "xdnd_source.py"),
                                   str(point[0]), str(point[1]), track], env=env, capture_output=True, text=True,
                                  timeout=60)
            if drop.returncode != 0 or len(drop_lines(root, 1)) != 1:
                return report([f"the track's drop did not make an object: {drop.stderr[-400:]}"])
            if not wait_box(env, control, frame, root, "dropped"):
                failures.append("the grabbed track is not drawn")
            deadline = time.monotonic() + 30
            waves = []
            while time.monotonic() < deadline and not waves:
                waves = [p for p in glob.glob(os.path.join(root, "**", "Track02.*"), recursive=True)
                         if p.lower().endswith(".wav")]
                time.sleep(0.3)
            demo.stop()
            demo = None
            if len(waves) != 1:
                return report(failures + [f"not one grabbed Track02 WAVE: {waves}"])
            wave = waves[0]
            overview = os.path.splitext(wave)[0] + ".H0"
            s = starts(cue)
            data = open(os.path.join(disc, "disc.bin"), "rb").read()
            want = np.frombuffer(data[s[1] * 2352:s[2] * 2352], "<i2").reshape(-1, 2)
            raw = open(wave, "rb").read()
            at = raw.find(b"data")
            got = np.frombuffer(raw[at + 8:], "<i2").reshape(-1, 2) if at >= 0 else np.zeros((0, 2))
            print(f"{wave}: {len(got)} frames, the slice {len(want)}")
            if at != 38 or not np.array_equal(got, want):
                failures.append(f"the grabbed WAVE is not the bin's slice (data at {at}, {len(got)} frames)")
            if not os.path.exists(overview):
                failures.append(f"no overview {overview} beside the WAVE")
            else:
                records = np.fromfile(overview, "<i2").reshape(-1, 2)
                groups = (len(want) + 127) // 128
                peaks = []
                for g in range(groups):
                    part = want[g * 128:(g + 1) * 128].astype(int)
                    low, high = part.min(0), part.max(0)
                    peaks.append(np.where(low == -32768, 32767, np.maximum(high, -low)))
                if len(records) != groups or not np.array_equal(np.array(peaks), records):
                    failures.append(f"the overview's {len(records)} records are not the {groups} peaks of the slice")
        finally:
            if demo:
                demo.stop()
            xvfb.terminate()
    return report(failures)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
