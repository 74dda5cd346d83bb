#!/usr/bin/env python3
"""The monitor's zoom selection rendered by the engine (zoomtool) against ffmpeg doing the same: a
frame of ffmpeg's testsrc as the movie's picture, a selection drawn on a half-size monitor, and
the engine's frame afterwards equal to ffmpeg's crop of the selected part scaled to the frame
(bilinear) within psnr >= 25 dB (PIL). Cases: the free tool over the right half, the free tool
over a small off-centre part, and the proportional tool on a tall narrow selection, which is
widened to the movie's 4:3 before it is applied.
Usage: zoom_selection_check.py <zoomtool>"""
import os
import subprocess
import sys
import tempfile

import numpy as np
from PIL import Image

ZOOMTOOL = sys.argv[1]
W, H = 640, 480
failures = []


def run(*args):
    r = subprocess.run([str(a) for a in args], capture_output=True, text=True)
    if r.returncode != 0:
        raise SystemExit(f"{args[0]} failed: {r.stderr[-2000:]}")


def psnr(a, b):
    m = ((a.astype(float) - b.astype(float)) ** 2).mean()
    return 99.0 if m == 0 else 10 * np.log10(255 * 255 / m)


with tempfile.TemporaryDirectory() as tmp:
    picture = os.path.join(tmp, "testsrc.bmp")
    # Frame 37 of testsrc (its counter shows 1): a busy picture where a wrong crop shows at once.
    run("ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", f"testsrc=s={W}x{H}:r=25:d=2",
        "-vf", "select=eq(n\\,37)", "-frames:v", "1", "-pix_fmt", "bgr24", picture)
    mw, mh = W // 2, H // 2
    cases = [
        # what, tool, selection on the monitor, ffmpeg's crop (w, h, x, y) in picture pixels
        ("free, the right half", "free", (mw // 2, 0, mw, mh), (W // 2, H, W // 2, 0)),
        ("free, an off-centre part", "free", (40, 30, 200, 150), (320, 240, 80, 60)),
        # 40 x 120 widened to 4:3 from its top-left corner: 160 x 120 at (40, 30).
        ("keep, a tall narrow selection", "keep", (40, 30, 80, 150), (320, 240, 80, 60)),
    ]
    for what, tool, (l, t, r, b), (cw, ch, cx, cy) in cases:
        ours_path = os.path.join(tmp, "ours.ppm")
        run(ZOOMTOOL, picture, ours_path, mw, mh, l, t, r, b, tool)
        ours = np.asarray(Image.open(ours_path).convert("RGB"))
        ref_path = os.path.join(tmp, "ref.ppm")
        run("ffmpeg", "-v", "error", "-y", "-i", picture, "-vf",
            f"crop={cw}:{ch}:{cx}:{cy},scale={W}:{H}:flags=bilinear,format=rgb24", "-frames:v", "1", ref_path)
        ref = np.asarray(Image.open(ref_path).convert("RGB"))
        value = psnr(ours, ref)
        # The untouched picture must not pass for the crop.
        plain = psnr(np.asarray(Image.open(picture).convert("RGB")), ref)
        print(f"{what}: psnr {value:.2f} dB (the unzoomed picture {plain:.2f} dB)")
        if value < 25.0:
            failures.append(f"{what}: psnr {value:.2f} dB below 25")
        if plain >= 25.0:
            failures.append(f"{what}: the unzoomed picture already gives {plain:.2f} dB, the check proves nothing")

if failures:
    print("\n".join(failures))
    sys.exit(1)
print("zoom selections match ffmpeg's crop and scale")
