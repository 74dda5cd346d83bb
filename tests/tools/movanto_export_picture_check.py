#!/usr/bin/python3
"""Exports single pictures of movies made with movanto-edit (ffmpeg-made 720x576 clips) through
movanto-export and checks them from outside:
  - BMP: ImageMagick reads a 768x576 bitmap (square pixels of the 4:3 frame), at PSNR >= 30 dB
    against ffmpeg's frame at the start position scaled to that size;
  - JPEG: jpeginfo -c passes, PSNR >= 35 dB against the bitmap of the same frame;
  - --mail hands the picture to xdg-email --attach (a stand-in on the PATH records it);
  - a target that cannot be made fails with a reason.
Usage: movanto_export_picture_check.py MOVANTO_EXPORT MOVANTO_EDIT"""
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from export_checks import check, finish, run  # noqa: E402

EXPORT, EDIT = sys.argv[1], sys.argv[2]


def psnr(a, b):
    r = run("compare", "-metric", "PSNR", a, b, "null:")
    try:
        return float(r.stderr.split()[0])
    except (IndexError, ValueError):
        return 0.0 if r.stderr.strip() != "inf" else 99.0


def movie(work, name, source):
    clip = os.path.join(work, name + ".avi")
    subprocess.run(["ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                    f"{source}=d=2:r=25:s=720x576", "-c:v", "rawvideo", "-pix_fmt", "bgr24", clip], check=True)
    script = os.path.join(work, name + ".txt")
    with open(script, "w") as f:
        f.write(f"place {clip} 0 0\n")
    path = os.path.join(work, name + ".ovq")
    r = run(EDIT, "--save", path, "new:1", script)
    if r.returncode != 0:
        print("movanto-edit failed:", r.stderr)
        sys.exit(1)
    return clip, path


def main():
    with tempfile.TemporaryDirectory() as work:
        clip, film = movie(work, "test", "testsrc")
        bmp = os.path.join(work, "still.bmp")
        r = run(EXPORT, "--start", "1s", film, bmp)
        check(r.returncode == 0 and r.stdout.strip() == bmp, "bmp export: " + r.stderr)
        size = run("identify", "-format", "%m %w %h", bmp).stdout
        check(size.startswith("BMP") and size.endswith(" 768 576"), "identify: " + size)
        ref = os.path.join(work, "ref.png")
        subprocess.run(["ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-i", clip, "-vf",
                        r"select=eq(n\,25),scale=768:576", "-frames:v", "1", ref], check=True)
        value = psnr(ref, bmp)
        check(value >= 30, f"bitmap PSNR {value:.1f} dB against ffmpeg's frame 25")

        _, bars = movie(work, "bars", "smptehdbars")
        jpg, full = os.path.join(work, "bars.jpg"), os.path.join(work, "bars.bmp")
        for out in (jpg, full):
            r = run(EXPORT, "--start", "1s", bars, out)
            check(r.returncode == 0, out + ": " + r.stderr)
        check(run("jpeginfo", "-c", jpg).returncode == 0, "jpeginfo -c")
        value = psnr(full, jpg)
        check(value >= 35, f"jpeg PSNR {value:.1f} dB against the bitmap")

        # --mail hands the picture to the desktop's mail composer: a stand-in records its words.
        bin_dir = os.path.join(work, "bin")
        os.mkdir(bin_dir)
        record = os.path.join(work, "mail.args")
        with open(os.path.join(bin_dir, "xdg-email"), "w") as f:
            f.write(f"#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '{record}'\n")
        os.chmod(os.path.join(bin_dir, "xdg-email"), 0o755)
        mailed = os.path.join(work, "mailed.jpg")
        r = subprocess.run([EXPORT, "--mail", "--start", "1s", bars, mailed], capture_output=True, text=True,
                           timeout=300, env=dict(os.environ, MOVANTO_HEADLESS="1",
                                                 PATH=bin_dir + ":" + os.environ.get("PATH", "")))
        check(r.returncode == 0 and os.path.exists(record) and open(record).read() == f"--attach\n{mailed}\n",
              f"--mail: {r.returncode} {r.stderr}")

        blocked = os.path.join(work, "bars.txt", "x.bmp")
        r = run(EXPORT, film, blocked)
        check(r.returncode == 1 and "failed" in r.stderr and not os.path.exists(blocked),
              f"a target under a file is refused: {r.returncode} {r.stderr}")

    finish()


main()
