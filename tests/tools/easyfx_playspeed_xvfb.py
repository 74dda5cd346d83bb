#!/usr/bin/python3
"""A playback speed typed, a length typed as a time code, or "Reverse" clicked, on the speed page of easyfxdemo (an X server of its
own, xdotool) on a 10 s testsrc movie made by movanto-edit: the saved movie, loaded again by movanto-edit, keeps the
object's new length, and its rendered frames (--frame) equal ffmpeg's frames of the source at the
speed's times: forwards (2: the frame at 1 s is the source's at 2 s) and backwards (-2: the frame
at 1 s is the source's near 8 s, best of three neighbouring frames), PSNR by numpy; the object's
five seconds exported by movanto-export, frame by frame: frame n is the source's frame 2n forwards
and near 250 - 2n backwards.

Usage: easyfx_playspeed_xvfb.py EASYFXDEMO MOVANTO_EDIT MOVANTO_EXPORT   (SKIP without Xvfb or xdotool)
"""
import os
import subprocess
import sys
import tempfile
import time

import numpy as np
from PIL import Image
from xvfb_support import Demo, judge, run_tool, start_display, wait_for

DEMO, EDIT, EXPORT = sys.argv[1], sys.argv[2], sys.argv[3]
RATE = 48000
FPS = 25
failures = []


def check(ok, what):
    if not ok:
        failures.append(what)
        print("FAIL:", what)


def ffmpeg_frame(path, n, w, h):
    raw = subprocess.run(["ffmpeg", "-nostdin", "-loglevel", "error", "-i", path, "-vf",
                          f"select=eq(n\\,{n}),scale={w}:{h}", "-frames:v", "1", "-f", "rawvideo", "-pix_fmt",
                          "rgb24", "-"], capture_output=True, check=True).stdout
    return np.frombuffer(raw, np.uint8).reshape(h, w, 3).astype(float)


def decoded(path, w, h):
    """ffmpeg's frames of the file, in order, as float arrays of h rows of w BGR pixels."""
    raw = subprocess.run(["ffmpeg", "-nostdin", "-loglevel", "error", "-i", path, "-f", "rawvideo", "-pix_fmt",
                          "bgr24", "-"], capture_output=True, check=True).stdout
    return np.frombuffer(raw, np.uint8).reshape(-1, h, w, 3).astype(float)


def psnr(a, b):
    mse = np.mean((a - b) ** 2)
    return 99.0 if mse == 0 else 10 * np.log10(255.0 ** 2 / mse)


def edit(work, script, *args):
    path = os.path.join(work, "script.txt")
    with open(path, "w") as f:
        f.write(script)
    env = dict(os.environ, MOVANTO_HEADLESS="1")
    done, problem = run_tool([EDIT, *args, path], env, timeout=180)
    return done, problem


def run_page(work, env, demos, movie, name, gesture, saved):
    """easyfxdemo's speed page on the movie, gesture (ready's controls -> xdotool's arguments) done
    on it; the demo's dump."""
    control = os.path.join(work, "control-" + name)
    demo = Demo([DEMO, "--page", "IDC_DIALOG_SM_PLAYSPEED_SUB_PAGE", "--control-dir", control, "--save", saved,
                 movie], env)
    demos.append(demo)
    if not wait_for(os.path.join(control, "ready"), 20):
        demo.stop()
        check(False, "easyfxdemo never showed the speed page: " + demo.err()[-500:])
        return ""
    controls = {}
    for line in open(os.path.join(control, "ready")):
        f = line.split()
        if f[0] in ("edit", "button"):
            controls[int(f[1])] = (f[2], f[3])
    for step in gesture(controls):
        subprocess.run(["xdotool", *step], env=env, check=True)
    time.sleep(0.5)
    open(os.path.join(control, "quit"), "w").close()
    try:
        demo.wait(30)
    except subprocess.TimeoutExpired:
        demo.stop()
        check(False, "easyfxdemo did not end")
    return demo.out()


def typing(text):
    """The gesture that types text into the speed edit and commits it."""
    return lambda c: [["mousemove", *c[8673], "click", "1", "key", "ctrl+a", "type", "--", text], ["key", "Return"]]


def typing_length(digits):
    """The gesture that types digits into the length's time code (they enter from the right) and
    leaves it."""
    return lambda c: [["mousemove", *c[8672], "click", "1", "type", "--", digits], ["key", "Return"]]


def clicking(button):
    return lambda c: [["mousemove", *c[button], "click", "1"]]


def main():
    xvfb, env = start_display(screen="1024x600x24")
    if not env:
        return 0
    demos = []
    try:
        with tempfile.TemporaryDirectory() as work:
            src = os.path.join(work, "src.avi")
            subprocess.run(["ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                            f"testsrc=d=10:r={FPS}:s=320x240", "-c:v", "mjpeg", "-q:v", "2", src], check=True)
            source = decoded(src, 320, 240)
            movie = os.path.join(work, "film.ovq")
            _, problem = edit(work, f"place {src} 0 0\n", "--save", movie, "new:1")
            check(problem is None, f"movanto-edit made the movie: {problem}")
            if problem:
                return 1
            # what is done on the page, the speed the edit then shows, (position in the movie, source
            # frames any of which it may show)
            cases = {"2": (typing("2"), "2", [(1, [2 * FPS]), (3, [6 * FPS])]),
                     "-2": (typing("-2"), "-2", [(1, [8 * FPS - 1, 8 * FPS, 8 * FPS + 1]),
                                                 (4, [2 * FPS - 1, 2 * FPS, 2 * FPS + 1])]),
                     # Slower: the object lasts 20 s and the movie grows to hold it.
                     "0.5": (typing("0.5"), "0.5", [(3, [FPS * 3 // 2]), (19, [FPS * 19 // 2])]),
                     # Five seconds typed as the length's time code at the movie's 25 frames: speed 2.
                     "length": (typing_length("500"), "2", [(1, [2 * FPS])]),
                     # The "Reverse" check box alone: backwards at speed 1.
                     "reverse": (clicking(8704), "-1", [(1, [9 * FPS - 1, 9 * FPS, 9 * FPS + 1])])}
            for typed, (gesture, speed, frames) in cases.items():
                end = int(10 * RATE / abs(float(speed)))
                saved = os.path.join(work, f"speed{typed}.ovq")
                dump = run_page(work, env, demos, movie, typed, gesture, saved)
                check(f"edit 8673 {float(speed):.2f}" in dump, f"{typed}: the edit shows the speed: {dump}")
                check(("effect 58 0 1\n" in dump) == speed.startswith("-"),
                      f"{typed}: reverse playback is on only for a backwards speed: {dump}")
                check(f"object 0 0 16 0 {end}\n" in dump, f"{typed}: the object lasts {end} samples: {dump}")
                seconds = end // RATE
                check(f"edit 8672 00:00:{seconds:02d}:{(end % RATE) * FPS // RATE:02d}\n" in dump,
                      f"{typed}: the length shows as the time code at {FPS} frames: {dump}")
                args = []
                for seconds, _ in frames:
                    args += ["--frame", f"{seconds}s", os.path.join(work, f"f{typed}_{seconds}.png")]
                done, problem = edit(work, "dump\n", "--save", os.path.join(work, "again.ovq"), *args, saved)
                check(problem is None, f"{typed}: the saved movie loads and renders: {problem}")
                if problem:
                    continue
                check(f"track 0: 0-{end} source 0-{end} " in done.stdout,
                      f"{typed}: the loaded movie keeps the object's length: {done.stdout}")
                check(f"size {max(end, 10 * RATE)}\n" in done.stdout,
                      f"{typed}: the movie holds the object: {done.stdout}")
                for seconds, candidates in frames:
                    im = np.asarray(Image.open(os.path.join(work, f"f{typed}_{seconds}.png")).convert("RGB"))
                    im = im.astype(float)
                    best = max(psnr(im, ffmpeg_frame(src, n, im.shape[1], im.shape[0])) for n in candidates)
                    check(best >= 35, f"{typed}: the frame at {seconds} s against ffmpeg's frames {candidates}: "
                                      f"PSNR {best:.1f} dB")
                if end != 5 * RATE or typed == "length":
                    continue
                exported = os.path.join(work, f"export{typed}.bgr")
                done, problem = run_tool([EXPORT, "--size", "320x240", "--length", "5s", saved, exported],
                                         dict(os.environ, MOVANTO_HEADLESS="1"), timeout=300)
                check(problem is None, f"{typed}: the saved movie exports: {problem}")
                if problem:
                    continue
                got = np.fromfile(exported, np.uint8).reshape(-1, 240, 320, 3).astype(float)
                check(len(got) == 5 * FPS, f"{typed}: {len(got)} frames exported for five seconds")
                last = len(source) - 1
                worst = 99.0
                for n, frame in enumerate(got):
                    near = [2 * n] if not speed.startswith("-") else [10 * FPS - 2 * n + d for d in (-1, 0, 1)]
                    worst = min(worst, max(psnr(frame, source[min(max(k, 0), last)]) for k in near))
                check(worst >= 35, f"{typed}: the worst exported frame against ffmpeg's: PSNR {worst:.1f} dB")
    finally:
        for demo in demos:
            demo.stop()
        xvfb.terminate()
        xvfb.wait()
    status = 1 if failures else 0
    print("ok" if not failures else f"{len(failures)} failures")
    return judge(status, demos)


sys.exit(main())
