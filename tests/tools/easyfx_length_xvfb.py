#!/usr/bin/python3
"""A length typed into the previous/next row's length edit of easyfxdemo (an X server of its own,
xdotool) on a movie of two ten-second pictures made by movanto-edit, a plain red one and ffmpeg's
testsrc picture behind it: "2,5" gives the first picture 2.5 s and the second one follows it, so
that the saved movie, rendered again by movanto-edit (--frame), shows the testsrc picture at 2.6 s
(PSNR >= 35 dB against ffmpeg's decoding of it) and still the red one at 2.4 s; "0" and "abc" change
nothing and the edit shows the length again; Ctrl+Z after "2,5" gives both pictures their places
back.

Usage: easyfx_length_xvfb.py EASYFXDEMO MOVANTO_EDIT   (SKIP without Xvfb or xdotool)
"""
import os
import subprocess
import sys
import tempfile
import time

import numpy as np
from PIL import Image
from xvfb_support import Demo, judge, run_tool, start_display, wait_for

DEMO, EDIT = sys.argv[1], sys.argv[2]
RATE = 48000
LENGTH_EDIT = 1244
PICTURE = 8192  # the dump's kind of a picture object
failures = []


def check(ok, what):
    if not ok:
        failures.append(what)
        print("FAIL:", what)


def psnr(a, b):
    mse = np.mean((a - b) ** 2)
    return 99.0 if mse == 0 else 10 * np.log10(255.0 ** 2 / mse)


def ffmpeg_picture(path, w, h):
    raw = subprocess.run(["ffmpeg", "-nostdin", "-loglevel", "error", "-i", path, "-vf", f"scale={w}:{h}",
                          "-frames:v", "1", "-f", "rawvideo", "-pix_fmt", "rgb24", "-"],
                         capture_output=True, check=True).stdout
    return np.frombuffer(raw, np.uint8).reshape(h, w, 3).astype(float)


def edit(work, script, *args):
    path = os.path.join(work, "script.txt")
    with open(path, "w") as f:
        f.write(script)
    return run_tool([EDIT, *args, path], dict(os.environ, MOVANTO_HEADLESS="1"), timeout=180)


def type_length(work, env, demos, movie, name, text, saved, undo=False):
    """easyfxdemo's optimisation page and row on the movie, text typed into the row's length edit
    and committed with Return, then with undo Ctrl+Z; the demo's dump."""
    control = os.path.join(work, "control-" + name)
    demo = Demo([DEMO, "--control-dir", control, "--save", saved, movie], env)
    demos.append(demo)
    if not wait_for(os.path.join(control, "ready"), 20):
        demo.stop()
        check(False, "easyfxdemo never showed the row: " + demo.err()[-500:])
        return ""
    at = None
    for line in open(os.path.join(control, "ready")):
        f = line.split()
        if f[0] == "length" and int(f[1]) == LENGTH_EDIT:
            at = (f[2], f[3])
    check(at is not None, f"{name}: the row's length edit is listed")
    if at:
        subprocess.run(["xdotool", "mousemove", *at, "click", "1", "key", "ctrl+a", "type", "--", text],
                       env=env, check=True)
        subprocess.run(["xdotool", "key", "Return"], env=env, check=True)
        if undo:
            time.sleep(0.3)
            subprocess.run(["xdotool", "key", "ctrl+z"], env=env, check=True)
    time.sleep(0.5)
    open(os.path.join(control, "quit"), "w").close()
    try:
        demo.wait(30)
    except subprocess.TimeoutExpired:
        demo.stop()
        check(False, "easyfxdemo did not end")
    return demo.out()


def main():
    xvfb, env = start_display(screen="1024x600x24")
    if not env:
        return 0
    demos = []
    try:
        with tempfile.TemporaryDirectory() as work:
            red = os.path.join(work, "red.bmp")
            pattern = os.path.join(work, "pattern.bmp")
            subprocess.run(["convert", "-size", "320x240", "xc:red", "-type", "TrueColor", "BMP3:" + red], check=True)
            subprocess.run(["ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i", "testsrc=s=320x240",
                            "-frames:v", "1", "-pix_fmt", "bgr24", pattern], check=True)
            movie = os.path.join(work, "film.ovq")
            _, problem = edit(work, f"place-picture {red} 0 0\nplace-picture {pattern} 0 10s\n", "--save", movie,
                              "new:1")
            check(problem is None, f"movanto-edit made the movie: {problem}")
            if problem:
                return 1
            ten = 10 * RATE
            for bad in ("0", "abc"):
                dump = type_length(work, env, demos, movie, bad, bad, os.path.join(work, f"bad{bad}.ovq"))
                check(f"object 0 0 {PICTURE} 0 {ten}\n" in dump and f"object 0 1 {PICTURE} {ten} {2 * ten}\n" in dump,
                      f"{bad}: the pictures keep their places: {dump}")
                # Still in the edit: the length in the typing form.
                check(f"edit {LENGTH_EDIT} 10.0\n" in dump, f"{bad}: the edit shows the length again: {dump}")
            saved = os.path.join(work, "short.ovq")
            dump = type_length(work, env, demos, movie, "short", "2,5", saved)
            short = int(2.5 * RATE)
            check(f"object 0 0 {PICTURE} 0 {short}\n" in dump, f"2,5: the first picture ends at 2.5 s: {dump}")
            check(f"object 0 1 {PICTURE} {short} {short + ten}\n" in dump,
                  f"2,5: the second picture follows it: {dump}")
            check(f"edit {LENGTH_EDIT} 2.5\n" in dump, f"2,5: the edit shows the new length: {dump}")
            undone = type_length(work, env, demos, movie, "undone", "2,5", os.path.join(work, "undone.ovq"), True)
            check(f"object 0 0 {PICTURE} 0 {ten}\n" in undone and f"object 0 1 {PICTURE} {ten} {2 * ten}\n" in undone,
                  f"2,5 and Ctrl+Z: one undo step gives both pictures their places back: {undone}")
            shots = {s: os.path.join(work, f"at{s}.png") for s in ("2.4", "2.6")}
            args = []
            for s, path in shots.items():
                args += ["--frame", f"{int(float(s) * RATE)}", path]
            done, problem = edit(work, "dump\n", "--save", os.path.join(work, "again.ovq"), *args, saved)
            check(problem is None, f"the saved movie loads and renders: {problem}")
            if problem:
                return 1
            check(f"track 0: 0-{short} " in done.stdout, f"the loaded movie keeps the length: {done.stdout}")
            after = np.asarray(Image.open(shots["2.6"]).convert("RGB")).astype(float)
            h, w = after.shape[:2]
            got = psnr(after, ffmpeg_picture(pattern, w, h))
            print(f"frame at 2.6 s against the testsrc picture: PSNR {got:.1f} dB")
            check(got >= 35, f"the frame at 2.6 s against ffmpeg's testsrc picture: PSNR {got:.1f} dB")
            before = np.asarray(Image.open(shots["2.4"]).convert("RGB")).astype(float)
            got = psnr(before, ffmpeg_picture(red, w, h))
            print(f"frame at 2.4 s against the red picture: PSNR {got:.1f} dB")
            check(got >= 35, f"the frame at 2.4 s against the red picture: PSNR {got:.1f} dB")
    finally:
        for demo in demos:
            demo.stop()
        xvfb.terminate()
        xvfb.wait()
    print("ok" if not failures else f"{len(failures)} failures")
    return judge(1 if failures else 0, demos)


sys.exit(main())
