#!/usr/bin/python3
"""Picking on the preview of movanto-dialog's video cleaning dialog, on an X server of its own, over
a movie that movanto-edit made from an ImageMagick picture whose top row, middle and bottom row are
three known colours. On the colour page xdotool clicks the white-balance pipette and then the
preview on each of the three: OK stores that colour as effect 95 (0x00BBGGRR), the top row
included. It drags red-eye rectangles on the preview: one inside adds the region that a numpy model
of the monitor-to-picture integer arithmetic gives, one running past the picture's right and bottom
edges is cut at the last column and row, and one outside the preview adds none.

Usage: movanto_dialog_cleaning_picking_xvfb.py MOVANTO_DIALOG MOVANTO_EDIT   (exits 0 with "SKIP"
when a tool is missing)
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

import numpy as np

from xvfb_support import Demo, end_demos, report, start_display, wait_for

OK = 1
PREVIEW = 988
COLOUR_PAGE = 1
PIPETTE = 1190
RED_EYE_RECTANGLE = 1191
WHITE_BALANCE = 95
RED_EYE = 90

# The picture: 64 x 48, its top row, middle and bottom row of three colours.
WIDTH, HEIGHT = 64, 48
TOP, MIDDLE, BOTTOM = (250, 10, 30), (20, 200, 60), (30, 40, 220)


def colorref(rgb):
    r, g, b = rgb
    return r | g << 8 | b << 16


def effect(out, number):
    m = re.search(rf"^object effect {number} (on|off) (-?\d+)$", out, re.M)
    return (m.group(1), int(m.group(2))) if m else (None, None)


def regions(out):
    return [tuple(float(v) for v in m) for m in re.findall(r"^object red-eye region (\S+) (\S+) (\S+) (\S+)$", out,
                                                             re.M)]


def region_model(t, r, mw, mh):
    """The red-eye region of tracker rectangle t on a monitor showing the picture in r (both
    left, top, right, bottom), or None: integer division of the offsets by the placement's size,
    the ends raised to the starts and limited to the last column and row."""
    t, r = np.array(t, dtype=np.int64), np.array(r, dtype=np.int64)
    if not (t[0] < r[2] and t[2] > r[0] and t[1] < r[3] and t[3] > r[1]):
        return None
    rw, rh = r[2] - r[0], r[3] - r[1]
    x0, x1 = (t[0] - r[0]) * mw // rw, (t[2] - r[0]) * mw // rw
    y0, y1 = (t[1] - r[1]) * mh // rh, (t[3] - r[1]) * mh // rh
    y1 = min(max(y1, y0), mh - 1)
    x1 = min(max(x1, x0), mw - 1)
    x0 = int(np.clip(x0, 0, x1))
    y0 = int(np.clip(y0, 0, y1))
    return (x0 / mw, y0 / mh, x1 / mw, y1 / mh)


class Session:
    """One run of the cleaning dialog on a copy of the movie, on its colour page."""

    def __init__(self, tool, film, root, name, env):
        self.env = env
        self.movie = os.path.join(root, name + ".OVQ")
        shutil.copy(film, self.movie)
        control = os.path.join(root, name)
        self.demo = Demo([tool, "cleaning", self.movie, "0", "--click-tab", str(COLOUR_PAGE), "--control-dir",
                          control], env)
        self.controls = {}
        if wait_for(os.path.join(control, "ready"), 20):
            for line in open(os.path.join(control, "ready")):
                parts = line.split()
                if parts[0] == "control":
                    self.controls.setdefault(int(parts[1]), [int(v) for v in parts[2:]])

    def xdo(self, *args):
        subprocess.run(["xdotool"] + [str(a) for a in args], env=self.env, capture_output=True, timeout=20)

    def click(self, x, y):
        self.xdo("mousemove", x, y, "click", 1)
        time.sleep(0.2)

    def press_button(self, control):
        left, top, right, bottom = self.controls[control]
        self.click((left + right) // 2, (top + bottom) // 2)

    def drag(self, start, end):
        self.xdo("mousemove", *start, "mousedown", 1)
        for f in (0.25, 0.5, 0.75, 1.0):
            self.xdo("mousemove", round(start[0] + f * (end[0] - start[0])), round(start[1] + f * (end[1] - start[1])))
            time.sleep(0.05)
        self.xdo("mouseup", 1)
        time.sleep(0.2)

    def finish(self):
        """Clicks OK until the dialog ends (at most 20 s); its output."""
        deadline = time.monotonic() + 20
        while self.demo.poll() is None and time.monotonic() < deadline:
            self.press_button(OK)
            time.sleep(0.3)
        end_demos([self.demo], _NoServer())
        return self.demo.out()


class _NoServer:
    """end_demos ends the demo only; the X server outlives the sessions."""

    def terminate(self):
        pass

    def wait(self):
        pass


def main():
    tool, edit = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    for needed in ("ffmpeg", "convert"):
        if not shutil.which(needed):
            print("SKIP:", needed, "is not installed")
            return 0
    failures = []
    headless = dict(os.environ, MOVANTO_HEADLESS="1")
    with tempfile.TemporaryDirectory() as root:
        picture = os.path.join(root, "rows.bmp")
        rgb = lambda c: "rgb(%d,%d,%d)" % c
        subprocess.run(["convert", "-size", f"{WIDTH}x{HEIGHT}", "xc:" + rgb(MIDDLE), "+antialias", "-fill", rgb(TOP),
                        "-draw", f"rectangle 0,0 {WIDTH - 1},0", "-fill", rgb(BOTTOM), "-draw",
                        f"rectangle 0,{HEIGHT - 1} {WIDTH - 1},{HEIGHT - 1}", "BMP3:" + picture], check=True)
        film = os.path.join(root, "film.OVQ")
        r = subprocess.run([edit, "new:2", "-", "--save", film], input=f"place-picture {picture} 0 0\n", text=True,
                           capture_output=True, env=headless, cwd=root, timeout=120)
        if r.returncode:
            print("FAIL: movanto-edit:", r.stderr)
            return 1

        xvfb, env = start_display(screen="1024x768x24")
        if not env:
            return 0
        try:
            # The pipette on the top row, the middle and the bottom row of the picture.
            for name, row, colour in (("top", 0, TOP), ("middle", HEIGHT // 2, MIDDLE), ("bottom", HEIGHT - 1, BOTTOM)):
                s = Session(tool, film, root, "pipette-" + name, env)
                if PREVIEW not in s.controls:
                    failures.append(f"pipette on the {name} row: the dialog never reported its preview")
                    s.finish()
                    continue
                left, top, right, bottom = s.controls[PREVIEW]
                # The middle of the picture's row on the monitor.
                y = top + int((row + 0.5) * (bottom - top) / HEIGHT)
                s.press_button(PIPETTE)
                s.click((left + right) // 2, y)
                out = s.finish()
                if effect(out, WHITE_BALANCE) != ("on", colorref(colour)):
                    failures.append(f"pipette on the {name} row (y {y}): effect 95 is {effect(out, WHITE_BALANCE)}, "
                                    f"not on {colorref(colour):#08x}\n{out}{s.demo.err()[-800:]}")

            # Red-eye rectangles: inside, past the right and bottom edges, outside the preview.
            s = Session(tool, film, root, "red-eye", env)
            if PREVIEW not in s.controls:
                failures.append("red-eye: the dialog never reported its preview")
                s.finish()
            else:
                left, top, right, bottom = s.controls[PREVIEW]
                placement = (0, 0, right - left, bottom - top)
                drags = [((left + 37, top + 41), (left + 121, top + 96)),
                         ((left + 200, top + 150), (right + 30, bottom + 20))]
                want = []
                for start, end in drags:
                    s.press_button(RED_EYE_RECTANGLE)
                    s.drag(start, end)
                    # The monitor's tracker rectangle: the band from press to release, one
                    # pixel outward on each side.
                    t = (start[0] - left - 1, start[1] - top - 1, end[0] - left + 1, end[1] - top + 1)
                    want.append(region_model(t, placement, WIDTH, HEIGHT))
                # Outside the preview, on the dialog beside it.
                s.press_button(RED_EYE_RECTANGLE)
                s.drag((left - 30, top + 10), (left - 5, top + 60))
                out = s.finish()
                got = regions(out)
                if len(got) != len(want) or any(not np.allclose(g, w, atol=1e-6) for g, w in zip(got, want)):
                    failures.append(f"red-eye regions {got}, not {want}\n{out}{s.demo.err()[-800:]}")
                elif effect(out, RED_EYE)[0] != "on":
                    failures.append(f"red-eye filter after the rectangles: {effect(out, RED_EYE)}")
                elif want[1][2] != (WIDTH - 1) / WIDTH or want[1][3] != (HEIGHT - 1) / HEIGHT:
                    failures.append(f"the rectangle past the edges is not cut at the last column and row: {want[1]}")
        finally:
            xvfb.terminate()
            xvfb.wait()
    return report(failures)


if __name__ == "__main__":
    sys.exit(main())
