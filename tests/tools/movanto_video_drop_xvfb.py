#!/usr/bin/python3
"""Runs movanto on an X server of its own and drops an ffmpeg-made testsrc AVI on its empty movie
from the desktop (xdnd_source.py, an XDND drag source): the log tells of one object made, the
object is drawn in the movie window, and the video monitor shows the clip's frame at the cursor:
the monitor's video area in `import -window root` against ffmpeg's frame scaled to it (PIL and
numpy), PSNR >= 30 dB. Then the clip is selected, 33504 sent through the check folder and the
right half of the picture dragged over: the monitor shows ffmpeg's crop of that half, >= 25 dB.

Usage: movanto_video_drop_xvfb.py MOVANTO   (exits 0 with "SKIP" when a tool is missing)
"""

import glob
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

import numpy as np
from PIL import Image

from movanto_layout_start_xvfb import layout_windows, program_folders
from movanto_mainframe_xvfb import start_on_edit_screen, xdo
from movanto_monitor_xvfb import send_commands
from xvfb_support import report, start_display

HERE = os.path.dirname(os.path.abspath(__file__))
TOOLS = ("Xvfb", "xdotool", "xwininfo", "crudini", "ffmpeg", "import")
MONITOR = 2  # the layout's window of the video monitor
FREE_ZOOM = 33504  # the zoom onto a part of the picture dragged on the monitor
VIDEO_BODY = (120, 184, 120)  # a video object's plain body in the tracks
MOVIE_ASPECT = 4 / 3  # the proportions of the program's empty movie (PAL, 720 x 576 at 4:3)


def screen(env, root, name):
    path = os.path.join(root, name)
    subprocess.run(["import", "-window", "root", path], env=env, check=True, timeout=30)
    keep = os.environ.get("MOVANTO_KEEP_CAPTURES")
    if keep:
        shutil.copy(path, os.path.join(keep, "video-drop-" + name))
    return np.asarray(Image.open(path).convert("RGB")).astype(float)


def ffmpeg_frame(path, n, width, height, crop=None):
    """ffmpeg's frame n (cropped first when asked: "w:h:x:y") scaled to the size, as RGB floats."""
    chain = f"select=eq(n\\,{n})" + (f",crop={crop}" if crop else "") + f",scale={width}:{height}"
    raw = subprocess.run(["ffmpeg", "-nostdin", "-loglevel", "error", "-i", path, "-vf", chain, "-frames:v", "1",
                          "-f", "rawvideo", "-pix_fmt", "rgb24", "-"], capture_output=True, check=True).stdout
    return np.frombuffer(raw, np.uint8).reshape(height, width, 3).astype(float)


def psnr(a, b):
    mse = np.mean((a - b) ** 2)
    return 99.0 if mse == 0 else 10 * np.log10(255.0 ** 2 / mse)


def black_area(shot, rect):
    """The rectangle (left, top, right, bottom; right and bottom excluded) inside rect whose rows
    and columns are black for the most part: the empty monitor's video area; None when none."""
    left, top, right, bottom = rect
    black = shot[top:bottom, left:right].sum(axis=2) < 8
    rows = np.nonzero(black.mean(axis=1) > 0.8)[0]
    if not len(rows):
        return None
    cols = np.nonzero(black[rows[0]:rows[-1] + 1].mean(axis=0) > 0.8)[0]
    if not len(cols):
        return None
    return left + cols[0], top + rows[0], left + cols[-1] + 1, top + rows[-1] + 1


def best_match(shot, area, reference_of):
    """The best PSNR of the picture in the visible video area against the reference scaled to the
    picture's rectangle, with that rectangle. The monitor keeps the movie's proportions: the
    picture is the rectangle of MOVIE_ASPECT centred in the video area, with bars beside it. The
    video area may reach below what is seen of it (the transport's slider lies over its bottom),
    and its edges may lie a pixel or two from those of the black area found before."""
    left, top, right, bottom = area
    best = (-1.0, area)
    for dt in (-2, -1, 0, 1):
        for extra in range(-2, 13):
            height = bottom + extra - (top + dt)
            width = int(height * MOVIE_ASPECT + 0.5)
            for dl in (-1, 0, 1):
                x = left + (right - left - width) // 2 + dl
                r = (x, top + dt, x + width, bottom + extra)
                if width < 16 or height < 16:
                    continue
                reference = reference_of(width, height)
                rows = (max(r[1], top), min(r[3], bottom))
                seen = shot[rows[0]:rows[1], r[0]:r[2]]
                value = psnr(seen, reference[rows[0] - r[1]:rows[1] - r[1]])
                if value > best[0]:
                    best = (value, r)
    return best


def object_point(after, movie):
    """A point on the video object in the movie window: the middle of its thumbnails' magenta bars
    (no colour of the window's own), or of its plain body while they are not drawn yet; None
    while neither is seen. (The drop also moves the ruler's range and may lay the tracks out
    again, which changes whole rows: a changed row alone does not tell where the object is.)"""
    left, top, right, bottom = movie
    shown = after[top:bottom, left:right]
    red, green, blue = shown[..., 0], shown[..., 1], shown[..., 2]
    mask = ((red > 200) & (green < 80) & (blue > 200)) | np.all(shown == VIDEO_BODY, axis=2)
    ys, xs = np.nonzero(mask)
    if len(xs) < 20:
        return None
    return left + int(np.median(xs)), top + int(np.median(ys))


def check_zoom(env, root, control, frame, clip, on_object, area, picture, failures):
    """The clip selected, 33504, and a drag over the right half of the picture: the monitor then
    shows ffmpeg's crop of that half scaled to the picture, PSNR >= 25 dB."""
    xdo(env, "mousemove", str(on_object[0]), str(on_object[1]), "click", "1")
    time.sleep(0.5)
    if not send_commands(env, control, frame, FREE_ZOOM):
        failures.append("the program took no command from its check folder")
        return
    time.sleep(0.5)
    # From the picture's middle at its top past its right edge (into the bar beside it) to the
    # last row seen above the transport's slider; the tracker keeps the band inside the picture.
    # The band's corners lie one pixel outside the pressed and released points.
    w, h = picture[2] - picture[0], picture[3] - picture[1]
    start = (picture[0] + 1 + w // 2, picture[1])
    end = (picture[2] + 8, area[3] - 1)
    xdo(env, "mousemove", str(start[0]), str(start[1]), "mousedown", "1")
    for i in range(1, 11):
        xdo(env, "mousemove", str(start[0] + (end[0] - start[0]) * i // 10),
            str(start[1] + (end[1] - start[1]) * i // 10))
        time.sleep(0.05)
    xdo(env, "mouseup", "1")
    time.sleep(1.5)
    zoomed = screen(env, root, "zoomed.png")
    rows = (picture[1], min(picture[3], area[3]))
    seen = zoomed[rows[0]:rows[1], picture[0]:picture[2]]
    source = Image.fromarray(ffmpeg_frame(clip, 0, 320, 240).astype(np.uint8))

    # The band in the clip's 320 x 240 pixels: the zoom maps the picture the monitor paints onto
    # the movie's frame, so its left edge is the picture's middle (within half a pixel) and its
    # bottom the last row seen.
    band_left = 320 * (w // 2) / w
    band_bottom = 240 * (end[1] + 1 - picture[1]) / h

    def against(left, right, bottom):
        """PSNR of what is seen against ffmpeg's frame cut at the columns and rows, scaled (PIL)."""
        reference = np.asarray(source.resize((w, h), Image.BICUBIC, box=(left, 0, right, bottom))).astype(float)
        return psnr(seen, reference[rows[0] - picture[1]:rows[1] - picture[1]])

    # Within half a source pixel of those edges (the scalers place pixel centres their own way).
    def near(edge):
        return np.arange(edge - 0.5, edge + 0.51, 0.25)

    half, left, right, bottom = max((against(l, r, b), l, r, b) for l in near(band_left)
                                    for r in (319.5, 320) for b in near(band_bottom))
    print(f"33504 and a drag over the right half: PSNR {half:.1f} dB against ffmpeg's crop of columns "
          f"{left:.2f} to {right:.2f}, rows 0 to {bottom:.2f} (the band: from column {band_left:.2f})")
    if half < 25:
        failures.append(f"the zoomed monitor is not ffmpeg's crop of the right half: PSNR {half:.1f} dB")
    # A cut two source columns off must fit worse: the zoom and the paint agree on the picture.
    for shifted in (left - 2, left + 2):
        value = against(shifted, right, bottom)
        if value >= half - 3:
            failures.append(f"the crop from column {shifted:.2f} fits the zoomed monitor nearly as well as the "
                            f"half ({value:.1f} against {half:.1f} dB)")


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
            movie, monitor = movies[0][1], windows[MONITOR][1]
            before = screen(env, root, "before.png")
            left, top, right, bottom = movie
            # Dropped at the start of the tracks, just right of their headers: the timeline puts the clip
            # where it is dropped, and the cursor stands at the start.
            drop = subprocess.run(["/usr/bin/python3", os.path.join(HERE, "xdnd_source.py"),
                                   str(left + 100), str(top + (bottom - top) // 4), clip],
                                  env=env, capture_output=True, text=True, timeout=60)
            if drop.returncode != 0:
                return report([f"the drop did not finish: {drop.stderr[-400:]}"])
            # The object: a band of changed pixels across the movie's tracks, looked for again for
            # up to 20 s (a loaded machine's program takes its time to read the clip and draw it).
            deadline = time.monotonic() + 20
            while True:
                time.sleep(1.0)
                after = screen(env, root, "after.png")
                changed = np.abs(after[top:bottom, left:right] - before[top:bottom, left:right]).sum(axis=2) > 30
                widest = int(changed.sum(axis=1).max())
                point = object_point(after, movie)
                if (widest >= 100 and point) or time.monotonic() > deadline:
                    break
            if widest < 100 or not point:
                failures.append(f"no video object drawn in the movie window (widest changed row {widest} px)")
            else:
                print(f"the movie window draws the object ({widest} px wide)")

            area = black_area(before, monitor)
            if not area:
                failures.append(f"the empty monitor at {monitor} shows no black video area")
            else:
                frames = {}

                def reference(w, h):
                    if (w, h) not in frames:
                        frames[(w, h)] = ffmpeg_frame(clip, 0, w, h)
                    return frames[(w, h)]

                value, picture = best_match(after, area, reference)
                print(f"the monitor's picture {picture} in the video area {area}: PSNR {value:.1f} dB "
                      "against ffmpeg's frame 0")
                if value < 30:
                    failures.append(f"the monitor's picture is not the clip's frame: PSNR {value:.1f} dB")
                elif widest >= 100 and point:
                    check_zoom(env, root, control, frame, clip, point, area, picture, failures)

            logs = glob.glob(os.path.join(root, "shared", "**", "movanto.log"), recursive=True)
            text = open(logs[0], errors="replace").read() if logs else ""
            if not re.search(r"file drop: 1 paths on track \d+ at \d+: 1 objects, 0 failed", text):
                failures.append("the log does not tell of one object made from the dropped video")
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
