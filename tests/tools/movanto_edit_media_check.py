#!/usr/bin/python3
"""Places ffmpeg-made video and picture files on a new movie with movanto-edit and checks the
engine's frame (--frame) against ffmpeg's frame at that time scaled to the movie (PSNR, PIL and
numpy), the object's length against ffprobe's duration, and the refusal of a file that is none.
Usage: movanto_edit_media_check.py PATH_TO_MOVANTO_EDIT"""
import os
import subprocess
import sys
import tempfile

import numpy as np
from PIL import Image

TOOL = sys.argv[1]
RATE = 48000
failures = []


def check(ok, what):
    if not ok:
        failures.append(what)
        print("FAIL:", what)


def run(*cmd):
    subprocess.run(cmd, check=True, capture_output=True)


def edit(work, script, *args):
    path = os.path.join(work, "script.txt")
    with open(path, "w") as f:
        f.write(script)
    r = subprocess.run([TOOL, *args, path], capture_output=True, text=True, timeout=180,
                       env=dict(os.environ, MOVANTO_HEADLESS="1"))
    return r.returncode, r.stdout, r.stderr


def ffmpeg_frame(path, n, w, h):
    raw = subprocess.run(["ffmpeg", "-nostdin", "-loglevel", "error", "-i", path, "-vf",
                          f"select=eq(n\\,{n}),scale={w}:{h}", "-frames:v", "1", "-f", "rawvideo", "-pix_fmt",
                          "rgb24", "-"], capture_output=True, check=True).stdout
    return np.frombuffer(raw, np.uint8).reshape(h, w, 3).astype(float)


def psnr(a, b):
    mse = np.mean((a - b) ** 2)
    return 99.0 if mse == 0 else 10 * np.log10(255.0 ** 2 / mse)


def duration(path):
    out = subprocess.run(["ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries", "stream=duration",
                          "-of", "csv=p=0", path], capture_output=True, text=True, check=True).stdout
    return float(out.strip())


def main():
    with tempfile.TemporaryDirectory() as work:
        src = "testsrc=d=4:r=25:s=320x240"
        media = {
            "clip.avi": ["-c:v", "rawvideo", "-pix_fmt", "bgr24"],
            "clip_mjpeg.avi": ["-c:v", "mjpeg", "-q:v", "2"],
            "clip.mp4": ["-c:v", "mpeg4", "-q:v", "2"],
        }
        for name, codec in media.items():
            run("ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i", src, *codec,
                os.path.join(work, name))
        picture = os.path.join(work, "pattern.png")
        run("ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i", "testsrc=s=320x240",
            "-frames:v", "1", picture)

        # Placed at 1 s, the frame at 2 s shows the source's second 1 (frame 25).
        for name in media:
            path = os.path.join(work, name)
            png = os.path.join(work, name + ".png")
            rc, dump, err = edit(work, "place %s 0 1s\ndump\n" % path, "--save", os.path.join(work, "v.ovq"),
                                 "--frame", "2s", png, "new:1")
            check(rc == 0 and os.path.exists(png), f"{name}: placed and rendered: {err}")
            if rc != 0:
                continue
            length = round(duration(path) * RATE)
            check(f"track 0: {RATE}-{RATE + length} source 0-{length}" in dump,
                  f"{name}: the object lasts ffprobe's {length} samples: {dump}")
            im = np.asarray(Image.open(png).convert("RGB")).astype(float)
            value = psnr(im, ffmpeg_frame(path, 25, im.shape[1], im.shape[0]))
            check(value >= 30, f"{name}: frame at 2 s against ffmpeg's frame 25: PSNR {value:.1f} dB")

        png = os.path.join(work, "picture.png")
        rc, dump, err = edit(work, "place %s 0 0\ndump\n" % picture, "--save", os.path.join(work, "p.ovq"),
                             "--frame", "1s", png, "new:1")
        check(rc == 0 and os.path.exists(png), f"picture placed and rendered: {err}")
        if rc == 0:
            im = np.asarray(Image.open(png).convert("RGB")).astype(float)
            value = psnr(im, ffmpeg_frame(picture, 0, im.shape[1], im.shape[0]))
            check(value >= 30, f"picture against ffmpeg's scaled picture: PSNR {value:.1f} dB")

        # A file that is neither sound, video nor picture is refused by name, nothing written.
        fake = os.path.join(work, "fake.avi")
        with open(fake, "wb") as f:
            f.write(b"RIFF" + b"\0" * 60)
        out = os.path.join(work, "never.ovq")
        rc, _, err = edit(work, "place %s 0 0\n" % fake, "--save", out, "new:1")
        check(rc != 0 and "fake.avi" in err and not os.path.exists(out), f"a fake video is refused: {rc} {err}")

    if failures:
        print(len(failures), "failures")
        sys.exit(1)
    print("ok")


main()
