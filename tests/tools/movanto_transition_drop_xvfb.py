#!/usr/bin/python3
"""Runs movanto on an X server of its own on a movie of two ffmpeg clips one after the other (made
by movanto-edit), with an ffmpeg-made alpha-mask video (48 frames, counted by ffprobe) in its
transitions folder ("SlideDirectory" set with crudini), and drops the mask video from the desktop
(xdnd_source.py) on the cut between the clips: the log tells of the file put onto the clips (no
object made of it), and the movie window shows the clips overlapping by the mask's 48 frames.

Usage: movanto_transition_drop_xvfb.py MOVANTO MOVANTO-EDIT   (exits 0 with "SKIP" when a tool is missing)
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
from movanto_mainframe_xvfb import set_frame, settings_file, start, WIDE_FRAME
from xvfb_support import report, start_display

HERE = os.path.dirname(os.path.abspath(__file__))
TOOLS = ("Xvfb", "xdotool", "xwininfo", "crudini", "ffmpeg", "ffprobe", "import")
VIDEO_BODY = (120, 184, 120)  # a video object's plain body in the tracks
CLIP_SECONDS = 3
MASK_FRAMES = 48


def screen(env, root, name):
    path = os.path.join(root, name)
    subprocess.run(["import", "-window", "root", path], env=env, check=True, timeout=30)
    keep = os.environ.get("MOVANTO_KEEP_CAPTURES")
    if keep:
        shutil.copy(path, os.path.join(keep, "transition-drop-" + name))
    return np.asarray(Image.open(path).convert("RGB")).astype(float)


def ffmpeg(*args):
    subprocess.run(["ffmpeg", "-nostdin", "-loglevel", "error", "-y", *args], check=True, timeout=60)


def clips_run(shot, movie):
    """The first and last column and the row of the longest stretch of dark object body in the
    movie window (the clips' pictures; the empty tracks and their grid are light); None when none."""
    left, top, right, bottom = movie
    dark = shot[top:bottom, left:right].sum(axis=2) < 150
    best = None
    for y in range(dark.shape[0]):
        xs = np.nonzero(dark[y])[0]
        if len(xs) < 20:
            continue
        # Runs of dark columns, bridging the clips' bright ticks of up to 4 pixels.
        breaks = np.nonzero(np.diff(xs) > 5)[0]
        starts = np.concatenate(([xs[0]], xs[breaks + 1]))
        ends = np.concatenate((xs[breaks], [xs[-1]]))
        i = int(np.argmax(ends - starts))
        if not best or ends[i] - starts[i] > best[1] - best[0]:
            best = (left + int(starts[i]), left + int(ends[i]), top + y)
    return best


def log_text(root):
    logs = glob.glob(os.path.join(root, "shared", "**", "movanto.log"), recursive=True)
    return open(logs[0], errors="replace").read() if logs else ""


def drop(env, x, y, *files):
    # The program reads the pointer once the drop is complete: it is put there first.
    subprocess.run(["xdotool", "mousemove", "--sync", str(x), str(y)], env=env, timeout=20)
    time.sleep(0.3)
    done = subprocess.run(["/usr/bin/python3", os.path.join(HERE, "xdnd_source.py"), str(x), str(y), *files],
                          env=env, capture_output=True, text=True, timeout=60)
    return done.returncode == 0, done.stderr[-400:]


def main(program, edit):
    for tool in TOOLS:
        if not shutil.which(tool):
            print("SKIP:", tool, "is not installed")
            return 0
    failures = []
    with tempfile.TemporaryDirectory() as root:
        base, control = program_folders(root)
        first, second = os.path.join(root, "first.avi"), os.path.join(root, "second.avi")
        for path, source in ((first, "testsrc"), (second, "smptebars")):
            ffmpeg("-f", "lavfi", "-i", f"{source}=d={CLIP_SECONDS}:r=25:s=320x240", "-c:v", "rawvideo",
                   "-pix_fmt", "bgr24", path)
        film = os.path.join(root, "Film.ovq")
        made = subprocess.run([edit, "--save", film, "new:2:48000", "-"], text=True, capture_output=True,
                              input=f"place {first} 0 0\nplace {second} 0 {CLIP_SECONDS * 48000}\n",
                              env=dict(os.environ, MOVANTO_HEADLESS="1"), timeout=120)
        if made.returncode:
            return report([f"movanto-edit: {made.stderr}"])
        slides = os.path.join(root, "slides")
        os.mkdir(slides)
        mask = os.path.join(slides, "Wipe.avi")
        ffmpeg("-f", "lavfi", "-i", "gradients=size=320x240:rate=25:duration=1.92,format=gray", "-c:v",
               "rawvideo", mask)
        counted = subprocess.run(["ffprobe", "-v", "error", "-count_frames", "-select_streams", "v:0",
                                  "-show_entries", "stream=nb_read_frames", "-of", "csv=p=0", mask],
                                 capture_output=True, text=True, timeout=60).stdout.strip()
        if counted != str(MASK_FRAMES):
            return report([f"ffprobe counts {counted!r} frames in the mask video, not {MASK_FRAMES}"])
        xvfb, env = start_display(screen="1280x1024x24")
        if not env:
            return 0
        env.update(base, MOVANTO_CAPTURE_DIR=control)
        demo = None
        try:
            # A headless start writes the settings: the editing screen and the transitions folder.
            subprocess.run([program], env=dict(env, MOVANTO_HEADLESS="1"), capture_output=True, timeout=60)
            ini = settings_file(env["MOVANTO_SHARED_DIR"])
            if not ini:
                return report(["the headless start wrote no settings file"])
            subprocess.run(["crudini", "--set", ini, "SaveLayout", "initialTab", "1"], check=True, timeout=20)
            set_frame(ini, WIDE_FRAME)
            subprocess.run(["crudini", "--set", ini, "Paths", "SlideDirectory", slides + "/"], check=True,
                           timeout=20)
            demo, frame = start(program, env, [film])
            if not frame:
                return report(["xdotool found no main frame within 60 s"])
            time.sleep(1.0)
            answer = layout_windows(env, control, frame)
            if not answer or len(answer[1]) != 1:
                return report([f"the program did not start with one movie window: {answer}"])
            movie = answer[1][0][1]
            deadline, run = time.monotonic() + 20, None
            while time.monotonic() < deadline:
                time.sleep(1.0)
                run = clips_run(screen(env, root, "film.png"), movie)
                if run and run[1] - run[0] >= 60:
                    break
            if not run or run[1] - run[0] < 60:
                return report([f"the movie's clips are not drawn in its window {movie}: {run}"])
            x0, x1, y = run
            cut = (x0 + x1 + 1) // 2
            print(f"the clips are drawn from column {x0} to {x1} on row {y}: the cut at column {cut}")
            ok, err = drop(env, cut, y, mask)
            if not ok:
                return report([f"the drop of the mask video did not finish: {err}"])
            deadline, lines = time.monotonic() + 30, []
            while time.monotonic() < deadline and not lines:
                time.sleep(1.0)
                lines = re.findall(r"file drop: .*", log_text(root))
            if not lines:
                return report(["the log tells nothing of the dropped mask video"])
            print("the log:", lines[-1])
            if not re.search(r": 0 objects, 0 failed, 0 skipped, 1 applied", lines[-1]):
                failures.append(f"the mask video was not put onto the cut: {lines[-1]}")
            time.sleep(1.5)
            joined = clips_run(screen(env, root, "joined.png"), movie)
            # The second clip now starts the mask's 48 frames (1.92 s of the 6 s) earlier.
            expected = (x1 + 1 - x0) * (2 * CLIP_SECONDS - MASK_FRAMES / 25) / (2 * CLIP_SECONDS)
            width = joined[1] + 1 - joined[0] if joined else None
            print(f"afterwards the clips reach {width} px ({expected:.0f} expected)")
            if not joined or abs(width - expected) > 4:
                failures.append(f"the clips do not overlap by the mask's length: {joined}, {expected:.0f} px "
                                "expected")
            if demo.process.poll() is not None:
                failures.append(f"the program ended during the check ({demo.process.returncode})")
        finally:
            if demo:
                demo.stop()
            xvfb.terminate()
            xvfb.wait()
    return report(failures)


if __name__ == "__main__":
    if len(sys.argv) != 3:
        print(__doc__)
        sys.exit(2)
    sys.exit(main(sys.argv[1], sys.argv[2]))
