#!/usr/bin/python3
"""Runs movanto on an X server of its own, drops an ffmpeg-made testsrc AVI on its empty movie
(xdnd_source.py), selects the clip and sends the monitor's pan-and-zoom commands through the
program's check folder ("command-request"). The play cursor stands at the clip's start, where a
camera move shows its start region: after 33518 (pan to the left) the monitor's picture is
ffmpeg's crop of the right four fifths and middle four fifths of rows (crop=256:192:64:24 of the
320 x 240 clip) scaled to the picture (PSNR >= 25 dB, and a better fit by 3 dB than the whole
frame or the region eight pixels further left, up or down); after 33523 (the move taken away) it is the whole frame again (>= 30 dB).

Usage: movanto_pan_zoom_xvfb.py MOVANTO   (exits 0 with "SKIP" when a tool is missing)
"""

import glob
import os
import shutil
import subprocess
import sys
import tempfile
import time

import numpy as np

from movanto_layout_start_xvfb import layout_windows, program_folders
from movanto_mainframe_xvfb import start_on_edit_screen, xdo
from movanto_monitor_xvfb import send_commands
from movanto_video_drop_xvfb import best_match, black_area, ffmpeg_frame, object_point, psnr, screen
from xvfb_support import report, start_display

HERE = os.path.dirname(os.path.abspath(__file__))
TOOLS = ("Xvfb", "xdotool", "xwininfo", "crudini", "ffmpeg", "import")
MONITOR = 2  # the layout's window of the video monitor
PAN_LEFT, NO_MOVE = 33518, 33523  # presets 1 (pan to the left) and 6 (no camera move)
# The left pan's start region in the clip's pixels: from a fifth of the width to its right edge,
# a tenth of the height off the top and the bottom.
START_LEFT, START_TOP = 64, 24
START_CROP = f"256:192:{START_LEFT}:{START_TOP}"


def drop_clip(env, root, clip, movie):
    """The clip dropped on the movie window; the point of its object in the tracks and the screen
    before the drop, or (None, before) when no object is drawn within 20 s."""
    before = screen(env, root, "before.png")
    left, top, right, bottom = movie
    # Dropped at the start of the tracks, just right of their headers: the timeline puts the clip
    # where it is dropped, and the cursor stands at the start.
    drop = subprocess.run(["/usr/bin/python3", os.path.join(HERE, "xdnd_source.py"),
                           str(left + 100), str(top + (bottom - top) // 4), clip],
                          env=env, capture_output=True, text=True, timeout=60)
    if drop.returncode != 0:
        return None, before
    deadline = time.monotonic() + 20
    while time.monotonic() < deadline:
        time.sleep(1.0)
        point = object_point(screen(env, root, "after.png"), movie)
        if point:
            return point, before
    return None, before


def picture_against(env, root, name, picture, area, reference):
    """PSNR of the monitor's picture (the rows seen above the transport's slider) against the
    reference, made at the picture's size; polled for up to 5 s while the frame is painted."""
    w, h = picture[2] - picture[0], picture[3] - picture[1]
    rows = (picture[1], min(picture[3], area[3]))
    wanted = reference(w, h)[rows[0] - picture[1]:rows[1] - picture[1]]
    best, deadline = -1.0, time.monotonic() + 5
    while time.monotonic() < deadline:
        shot = screen(env, root, name)
        best = max(best, psnr(shot[rows[0]:rows[1], picture[0]:picture[2]], wanted))
        if best >= 30:
            break
        time.sleep(0.5)
    return best, shot[rows[0]:rows[1], picture[0]:picture[2]], wanted


def main(program):
    for tool in TOOLS:
        if not shutil.which(tool):
            print("SKIP:", tool, "is not installed")
            return 0
    failures = []
    with tempfile.TemporaryDirectory() as root:
        base, control = program_folders(root)
        clip = os.path.join(root, "clip.avi")
        subprocess.run(["ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                        "testsrc=d=6:r=25:s=320x240", "-c:v", "rawvideo", "-pix_fmt", "bgr24", clip],
                       check=True, timeout=60)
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
            if not answer or len(answer[1]) != 1 or MONITOR not in answer[0]:
                return report([f"the program did not start with one movie window and the monitor: {answer}"])
            windows, movies = answer
            point, before = drop_clip(env, root, clip, movies[0][1])
            if not point:
                return report(["no video object drawn in the movie window after the drop"])
            area = black_area(before, windows[MONITOR][1])
            if not area:
                return report(["the empty monitor shows no black video area"])
            whole = {}

            def whole_frame(w, h):
                if (w, h) not in whole:
                    whole[(w, h)] = ffmpeg_frame(clip, 0, w, h)
                return whole[(w, h)]

            value, picture = best_match(screen(env, root, "dropped.png"), area, whole_frame)
            print(f"the monitor's picture {picture}: PSNR {value:.1f} dB against ffmpeg's frame 0")
            if value < 30:
                return report([f"the monitor does not show the dropped clip: PSNR {value:.1f} dB"])

            xdo(env, "mousemove", str(point[0]), str(point[1]), "click", "1")
            time.sleep(0.5)
            if not send_commands(env, control, frame, PAN_LEFT):
                return report(["the program took no command from its check folder"])
            panned, seen, wanted = picture_against(env, root, "panned.png", picture, area,
                                                   lambda w, h: ffmpeg_frame(clip, 0, w, h, crop=START_CROP))
            uncut = psnr(seen, whole_frame(picture[2] - picture[0], picture[3] - picture[1])[:len(seen)])
            print(f"33518: PSNR {panned:.1f} dB against ffmpeg's crop={START_CROP}, {uncut:.1f} dB against "
                  "the whole frame")
            if panned < 25:
                failures.append(f"after 33518 the monitor is not the left pan's start region: PSNR {panned:.1f} dB")
            if uncut >= panned - 3:
                failures.append(f"after 33518 the whole frame fits the monitor nearly as well ({uncut:.1f} "
                                f"against {panned:.1f} dB): no camera move is seen")
            # The region eight source pixels further left, up or down must fit worse (it reaches the
            # clip's right edge: none lies further right).
            w, h = picture[2] - picture[0], picture[3] - picture[1]
            for x, y in ((START_LEFT - 8, START_TOP), (START_LEFT, START_TOP - 8), (START_LEFT, START_TOP + 8)):
                off = psnr(seen, ffmpeg_frame(clip, 0, w, h, crop=f"256:192:{x}:{y}")[:len(seen)])
                if off >= panned - 3:
                    failures.append(f"after 33518 the region from ({x}, {y}) fits the monitor nearly as well "
                                    f"({off:.1f} against {panned:.1f} dB)")

            if not send_commands(env, control, frame, NO_MOVE):
                failures.append("the program took no 33523 from its check folder")
            else:
                back, _, _ = picture_against(env, root, "unmoved.png", picture, area, whole_frame)
                print(f"33523: PSNR {back:.1f} dB against ffmpeg's whole frame")
                if back < 30:
                    failures.append(f"after 33523 the monitor is not the whole frame again: PSNR {back:.1f} dB")

            logs = glob.glob(os.path.join(root, "shared", "**", "movanto.log"), recursive=True)
            text = open(logs[0], errors="replace").read() if logs else ""
            if "pan-and-zoom effects is not available" in text:
                failures.append("the log tells that the pan-and-zoom effects are not available")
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
