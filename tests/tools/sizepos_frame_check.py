#!/usr/bin/python3
"""The effect pages' size and position model places a picture: ffmpeg's testsrc (a 720 x 576 BMP)
placed by movanto-edit's size-pos at (25, 25, 75, 75) percent and rendered by the video engine
(--frame) equals ffmpeg's scale=360:288,pad=720:576:180:144 of the same picture within 35 dB PSNR
(ffmpeg's psnr filter). Bad input: an empty rectangle and a size-pos before any placed object are
refused with their reasons.

Usage: sizepos_frame_check.py MOVANTO-EDIT   (exits 0 with "SKIP" when ffmpeg is missing)
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile


def run(cmd, **kw):
    return subprocess.run(cmd, capture_output=True, text=True, timeout=120, **kw)


def main():
    edit = sys.argv[1]
    if not shutil.which("ffmpeg"):
        print("SKIP: ffmpeg is not installed")
        return 0
    env = dict(os.environ, MOVANTO_HEADLESS="1")
    failures = []
    with tempfile.TemporaryDirectory() as work:
        src = os.path.join(work, "testsrc.bmp")
        run(["ffmpeg", "-loglevel", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=720x576:rate=25",
             "-frames:v", "1", "-pix_fmt", "bgr24", src], check=True)
        ref = os.path.join(work, "ref.png")
        run(["ffmpeg", "-loglevel", "error", "-y", "-i", src, "-vf", "scale=360:288,pad=720:576:180:144", ref],
            check=True)
        script = os.path.join(work, "s.txt")
        with open(script, "w") as f:
            f.write("place-picture %s 0 0\nsize-pos 25 25 75 75\n" % src)
        frame = os.path.join(work, "frame.png")
        done = run([edit, "--save", os.path.join(work, "a.ovq"), "--frame", "1000", frame, "new:1", script], env=env)
        if done.returncode != 0 or not os.path.exists(frame):
            failures.append("movanto-edit failed: %s" % done.stderr[-500:])
        else:
            if "size-pos 180 144 540 432" not in done.stdout:
                failures.append("the rectangle set: %r" % done.stdout)
            psnr = run(["ffmpeg", "-i", frame, "-i", ref, "-lavfi", "psnr", "-f", "null", "-"])
            m = re.search(r"average:([0-9.]+|inf)", psnr.stderr)
            value = float("inf") if m and m.group(1) == "inf" else float(m.group(1)) if m else 0.0
            print("PSNR against ffmpeg's scale and pad: %.2f dB" % value)
            if value < 35.0:
                failures.append("PSNR %.2f dB below 35" % value)
        for text, reason in (("place-picture %s 0 0\nsize-pos 50 50 50 80\n" % src, "empty rectangle"),
                             ("size-pos 0 0 50 50\n", "no object placed"),
                             ("place-picture %s 0 0\nsize-pos 0 0 fifty 50\n" % src, "in percent")):
            with open(script, "w") as f:
                f.write(text)
            target = os.path.join(work, "never.ovq")
            done = run([edit, "--save", target, "new:1", script], env=env)
            if done.returncode == 0 or reason not in done.stderr or os.path.exists(target):
                failures.append("%r: status %d, %r" % (text, done.returncode, done.stderr[-300:]))
    for f in failures:
        print("FAIL:", f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
