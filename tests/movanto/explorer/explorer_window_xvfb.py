#!/usr/bin/python3
"""explorerdemo --window --view 2 on an X server of its own, over a folder of files made by ffmpeg,
sox and ImageMagick:
- the window's own capture equals ImageMagick's `import -window` of it (`compare -metric AE` 0);
- in that picture each line of the file list shows, in its icon cell, the small strip's picture at
  the index of its key (PIL, the strip's magenta key left out);
- xdotool: a press on a file line and a move of 5 pixels start no drag, 6 pixels do;
- a double click on a folder line opens the folder; the browse buttons go back, forward and up.

Usage: explorer_window_xvfb.py EXPLORERDEMO SMALL_STRIP_BMP   (exits 0 with "SKIP" when a tool is missing)
"""

import os
import re
import subprocess
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tools"))

from xvfb_support import Demo, end_demos, start_display, verdict  # noqa: E402

TOOLS = ("Xvfb", "xdotool", "import", "compare", "ffmpeg", "sox", "convert")
KEY = (255, 0, 255)


def make_tree(root):
    """Clips/ (with inner/) and Photos/ beside a video, a sound and a picture."""
    for folder in ("Clips/inner", "Photos"):
        os.makedirs(os.path.join(root, folder))
    quiet = dict(stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
    subprocess.run(["ffmpeg", "-v", "error", "-f", "lavfi", "-i", "testsrc=size=64x48:rate=5:duration=1",
                    os.path.join(root, "clip.avi")], **quiet)
    subprocess.run(["sox", "-n", "-r", "8000", "-c", "1", os.path.join(root, "tone.wav"), "synth", "0.2",
                    "sine", "440"], **quiet)
    subprocess.run(["convert", "-size", "8x8", "xc:red", os.path.join(root, "shot.jpg")], **quiet)


class Lines:
    """The demo's output lines as they come, with waiting for one that matches."""

    def __init__(self):
        self.lines = []
        self.cond = threading.Condition()

    def add(self, line):
        with self.cond:
            self.lines.append(line.rstrip("\n"))
            self.cond.notify_all()

    def wait_for(self, pattern, start=0, timeout=15):
        """The index of the first line from start matching pattern, or None."""
        deadline = time.monotonic() + timeout
        with self.cond:
            while True:
                for i in range(start, len(self.lines)):
                    if re.search(pattern, self.lines[i]):
                        return i
                left = deadline - time.monotonic()
                if left <= 0:
                    return None
                self.cond.wait(left)

    def count(self):
        with self.cond:
            return len(self.lines)

    def since(self, start):
        with self.cond:
            return list(self.lines[start:])


def icons(lines):
    """The latest icon place of each line of the file list: name -> (index, x, y)."""
    found = {}
    for line in lines:
        m = re.match(r"icon IDC_WOXTLC (\S+) (\d+) (-?\d+) (-?\d+)$", line)
        if m:
            found[m.group(1)] = (int(m.group(2)), int(m.group(3)), int(m.group(4)))
    return found


def icon_mismatches(shot_path, strip_path, placed):
    from PIL import Image
    shot = Image.open(shot_path).convert("RGB")
    strip = Image.open(strip_path).convert("RGB")
    wrong = []
    for name, (index, x, y) in sorted(placed.items()):
        cell = [(dx, dy) for dy in range(16) for dx in range(16)
                if strip.getpixel((index * 16 + dx, dy)) != KEY]
        bad = sum(1 for dx, dy in cell if shot.getpixel((x + dx, y + dy)) != strip.getpixel((index * 16 + dx, dy)))
        if not cell or bad:
            wrong.append(f"{name}: {bad} of {len(cell)} pixels differ from picture {index} at {x},{y}")
    return wrong


def xdo(env, *args):
    subprocess.run(["xdotool", *args], env=env, timeout=20, check=False)


def main(demo_path, strip_path):
    xvfb, env = start_display(tools=TOOLS, screen="1024x768x24")
    if not env:
        return 0
    failures = []
    demos = []
    with tempfile.TemporaryDirectory() as work:
        root = os.path.join(work, "media")
        make_tree(root)
        folder = "fs::" + os.path.realpath(root) + "/"
        clips = folder + "Clips/"
        capture = os.path.join(work, "capture.png")
        out = Lines()
        demo = Demo([demo_path, "--window", "--view", "2", "--list", root, "--seconds", "25", "--capture", capture],
                    env, on_line=out.add)
        demos.append(demo)
        try:
            if out.wait_for(r"^ready$", timeout=30) is None:
                failures.append("the demo printed no 'ready'")
                return verdict(failures, demos)
            window = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^Explorer Demo$"], env=env,
                                    capture_output=True, text=True, timeout=20).stdout.split()
            if not window:
                failures.append('xdotool finds no window "Explorer Demo"')
                return verdict(failures, demos)
            window = window[0]
            shot = os.path.join(work, "import.png")
            subprocess.run(["import", "-window", window, shot], env=env, timeout=30, check=True)
            diff = subprocess.run(["compare", "-metric", "AE", capture, shot, "null:"], env=env,
                                  capture_output=True, text=True, timeout=30)
            if diff.stderr.strip() != "0":
                failures.append(f"the capture and import -window differ in {diff.stderr.strip()!r} pixels")

            placed = icons(out.since(0))
            want = {"Clips", "Photos", "clip.avi", "tone.wav", "shot.jpg"}
            if set(placed) != want:
                failures.append(f"the icon lines are {sorted(placed)}, not {sorted(want)}")
            if {n: placed[n][0] for n in placed} != {"Clips": 1, "Photos": 1, "clip.avi": 2, "tone.wav": 3,
                                                     "shot.jpg": 4}:
                failures.append(f"the icon indices are {placed}")
            failures += icon_mismatches(shot, strip_path, placed)
            client = out.since(out.wait_for(r"^client ")).pop(0).split()
            cx, cy = int(client[1]), int(client[2])

            # A press on a file line, 5 pixels right: no drag; 6 pixels: a drag.
            _, x, y = placed["tone.wav"]
            x, y = x + 30, y + 8
            mark = out.count()
            xdo(env, "mousemove", "--window", window, str(x), str(y), "mousedown", "1")
            time.sleep(0.3)
            xdo(env, "mousemove", "--window", window, str(x + 5), str(y))
            time.sleep(0.5)
            if any(l.startswith("drag") for l in out.since(mark)):
                failures.append("a move of 5 pixels with the button held started a drag")
            xdo(env, "mousemove", "--window", window, str(x + 6), str(y))
            if out.wait_for(r"^drag tone\.wav$", mark, timeout=5) is None:
                failures.append("a move of 6 pixels with the button held started no drag")
            xdo(env, "mouseup", "1")
            time.sleep(0.5)

            # A double click on a folder line opens it.
            _, x, y = placed["Clips"]
            mark = out.count()
            xdo(env, "mousemove", "--window", window, str(x + 30), str(y + 8), "click", "--repeat", "2", "--delay",
                "60", "1")
            if out.wait_for("^filled IDC_WOXTLC " + re.escape(clips) + "$", mark, timeout=10) is None:
                failures.append(f"a double click on Clips did not fill the list with {clips}: {out.since(mark)}")

            # The browse buttons (their places in the description, in the frame's client area).
            for button, x, target in (("previous", 17, folder), ("next", 45, clips), ("up", 73, folder)):
                mark = out.count()
                xdo(env, "mousemove", "--window", window, str(cx + x), str(cy + 15), "click", "1")
                if out.wait_for("^browse " + button + "$", mark, timeout=10) is None:
                    failures.append(f"the {button} button was not heard")
                elif out.wait_for("^filled IDC_WOXTLC " + re.escape(target) + "$", mark, timeout=10) is None:
                    failures.append(f"the {button} button did not go to {target}: {out.since(mark)}")
                time.sleep(0.3)
            demo.wait(timeout=60)
        finally:
            end_demos(demos, xvfb)
        print("\n".join(l for l in out.since(0) if not l.startswith("icon IDC_WOXTLC_TREE")))
    return verdict(failures, demos)


if __name__ == "__main__":
    if len(sys.argv) != 3:
        print(__doc__)
        sys.exit(2)
    sys.exit(main(sys.argv[1], sys.argv[2]))
