#!/usr/bin/python3
""""Reverse" clicked on easyfxdemo's speed page (an X server of its own, xdotool) for a 10 s testsrc
video grouped with its sine sound on the track below, a movie made by movanto-edit: the program asks
whether the sound goes ("Supprimer maintenant l'objet audio" or "Annuler"). "Annuler" leaves the
saved movie as it was (both objects, still grouped, forwards); the first button deletes the sound
and plays the video backwards: the saved movie, loaded again by movanto-edit, holds the video alone,
and its frame at 1 s (--frame) is ffmpeg's frame of the source near 9 s (best of three neighbours,
PSNR by numpy).

Usage: easyfx_reverse_grouped_xvfb.py EASYFXDEMO MOVANTO_EDIT   (SKIP without Xvfb or xdotool)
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
FPS = 25
REVERSE = 8704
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


def psnr(a, b):
    mse = np.mean((a - b) ** 2)
    return 99.0 if mse == 0 else 10 * np.log10(255.0 ** 2 / mse)


def edit(work, script, *args):
    path = os.path.join(work, "script.txt")
    with open(path, "w") as f:
        f.write(script)
    return run_tool([EDIT, *args, path], dict(os.environ, MOVANTO_HEADLESS="1"), timeout=180)


def click_reverse(work, env, demos, movie, button, saved):
    """easyfxdemo's speed page on the movie, its requesters answered with the button, "Reverse"
    clicked; the demo's dump."""
    control = os.path.join(work, f"control-{button}")
    demo = Demo([DEMO, "--page", "IDC_DIALOG_SM_PLAYSPEED_SUB_PAGE", "--answer-button", str(button),
                 "--control-dir", control, "--save", saved, movie], env)
    demos.append(demo)
    if not wait_for(os.path.join(control, "ready"), 20):
        demo.stop()
        check(False, "easyfxdemo never showed the speed page: " + demo.err()[-500:])
        return ""
    at = None
    for line in open(os.path.join(control, "ready")):
        f = line.split()
        if f[0] == "button" and int(f[1]) == REVERSE:
            at = (f[2], f[3])
    check(at is not None, "the page lists its Reverse box")
    if at:
        subprocess.run(["xdotool", "mousemove", *at, "click", "1"], env=env, check=True)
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
            video = os.path.join(work, "v.avi")
            sound = os.path.join(work, "s.wav")
            subprocess.run(["ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                            f"testsrc=d=10:r={FPS}:s=320x240", "-c:v", "mjpeg", "-q:v", "2", video], check=True)
            subprocess.run(["ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                            f"sine=d=10:sample_rate={RATE}", "-ac", "2", sound], check=True)
            movie = os.path.join(work, "film.ovq")
            done, problem = edit(work, f"place {video} 0 0\nplace {sound} 1 0\nselect-all\ngroup\ndump\n",
                                 "--save", movie, "new:2")
            check(problem is None, f"movanto-edit made the movie: {problem}")
            if problem:
                return 1
            ten = 10 * RATE
            check("track 1: 0-480000 source 0-480000 group 1 " in done.stdout,
                  f"the sound is grouped with the video: {done.stdout}")

            kept = os.path.join(work, "kept.ovq")
            dump = click_reverse(work, env, demos, movie, 2, kept)
            check("effect 58 0 1\n" not in dump, f"Annuler: the video plays forwards: {dump}")
            again, problem = edit(work, "dump\n", "--save", os.path.join(work, "kept-again.ovq"), kept)
            check(problem is None and "track 1: 0-480000 " in again.stdout and "group 1 " in again.stdout,
                  f"Annuler: the sound stays, grouped: {problem} {again.stdout if again else ''}")

            saved = os.path.join(work, "reversed.ovq")
            dump = click_reverse(work, env, demos, movie, 1, saved)
            check("effect 58 0 1\n" in dump, f"the first button: the video plays backwards: {dump}")
            check(f"object 0 0 16 0 {ten}\n" in dump and "object 1 " not in dump,
                  f"the first button: the video alone is left: {dump}")
            shot = os.path.join(work, "at1.png")
            again, problem = edit(work, "dump\n", "--save", os.path.join(work, "again.ovq"), "--frame", "1s", shot,
                                  saved)
            check(problem is None, f"the saved movie loads and renders: {problem}")
            if problem:
                return 1
            check("track 1:" not in again.stdout, f"the saved movie has no sound object: {again.stdout}")
            im = np.asarray(Image.open(shot).convert("RGB")).astype(float)
            best = max(psnr(im, ffmpeg_frame(video, n, im.shape[1], im.shape[0]))
                       for n in (9 * FPS - 1, 9 * FPS, 9 * FPS + 1))
            print(f"frame at 1 s against the source near 9 s: PSNR {best:.1f} dB")
            check(best >= 35, f"the frame at 1 s against ffmpeg's frames near 9 s: PSNR {best:.1f} dB")
    finally:
        for demo in demos:
            demo.stop()
        xvfb.terminate()
        xvfb.wait()
    print("ok" if not failures else f"{len(failures)} failures")
    return judge(1 if failures else 0, demos)


sys.exit(main())
