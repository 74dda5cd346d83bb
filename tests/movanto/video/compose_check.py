#!/usr/bin/env python3
"""Arrangements rendered by the engine (frametool compose) against ffmpeg's filter graph doing the
same: a layer scaled into its rectangle over a full-frame picture equals
scale=w:h:flags=bilinear,overlay=x:y (the rectangle rounded) within psnr >= 38 dB on ffmpeg's
gradients, at 1920x1080 and 720x576, for a still rectangle and a moving one (fractional edges).
A band of 2 pixels along the layer's edges is left out: there the fractional rectangle covers
pixels partly, which the whole-pixel overlay cannot show. A keyed layer leaves the bottom visible
where its key cuts.
Usage: compose_check.py <frametool>"""
import json
import os
import subprocess
import sys
import tempfile

import numpy as np
from PIL import Image

FRAMETOOL = sys.argv[1]
failures = []


def run(*args):
    r = subprocess.run([str(a) for a in args], capture_output=True, text=True)
    if r.returncode != 0:
        raise SystemExit(f"{args[0]} failed: {r.stderr[-2000:]}")
    return r.stdout


def picture(tmp, name, size, extra=""):
    out = os.path.join(tmp, name)
    run("ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", f"gradients=s={size}:d=1:seed=7{extra}", "-frames:v", "1",
        "-pix_fmt", "bgr24", out)
    return out


def psnr(a, b):
    m = ((a.astype(float) - b.astype(float)) ** 2).mean()
    return 99.0 if m == 0 else 10 * np.log10(255 * 255 / m)


def compose(tmp, width, height, layers):
    # 720x576 frames show 4:3 (PAL), 1920x1080 16:9.
    aspect = 4.0 / 3.0 if (width, height) == (720, 576) else width / height
    arrangement = {"width": width, "height": height, "aspect": aspect, "position": 4800, "layers": len(layers)}
    for i, layer in enumerate(layers):
        for key, value in layer.items():
            arrangement[f"{key}{i}"] = value
    path = os.path.join(tmp, "arrangement.json")
    with open(path, "w") as f:
        json.dump(arrangement, f)
    colour, alpha = os.path.join(tmp, "out.ppm"), os.path.join(tmp, "out.pgm")
    rects = {}
    for line in run(FRAMETOOL, "compose", path, colour, alpha).strip().splitlines():
        i, *r = line.split()
        rects[int(i)] = [float(v) for v in r]
    return np.asarray(Image.open(colour).convert("RGB")), rects


def check_scaled(tmp, width, height, moving):
    bottom = picture(tmp, "bottom.bmp", f"{width}x{height}")
    lw, lh = width * 2 // 3, height * 2 // 3
    layer = picture(tmp, "layer.bmp", f"{lw}x{lh}", f":c0=0x102030:c1=0xf0a050:x0=0:y0=0:x1={lw}:y1={lh}")
    if moving:
        top = {"layer": layer, "curve": [9, 0, -13000, 9, 9600, -12000, 10, 0, -13000, 10, 9600, -12000,
                                         6, 0, 5000, 6, 9600, 5500, 7, 0, -3000, 7, 9600, -2000]}
    else:
        top = {"layer": layer, "fx": [9, -13000, 10, -13000, 6, 5000, 7, -3000]}
    ours, rects = compose(tmp, width, height, [{"layer": bottom}, top])
    l, t, r, b = rects[1]
    x, y = int(np.floor(l + 0.5)), int(np.floor(t + 0.5))
    w, h = int(np.floor(r + 0.5)) - x, int(np.floor(b + 0.5)) - y
    ref_path = os.path.join(tmp, "ref.ppm")
    run("ffmpeg", "-v", "error", "-y", "-i", bottom, "-i", layer, "-filter_complex",
        f"[1]scale={w}:{h}:flags=bilinear[s];[0][s]overlay={x}:{y},format=rgb24", "-frames:v", "1", ref_path)
    ref = np.asarray(Image.open(ref_path).convert("RGB"))
    keep = np.ones(ours.shape[:2], dtype=bool)
    for edge_x in (x, x + w):
        keep[:, max(edge_x - 2, 0):edge_x + 2] &= ~((np.arange(ours.shape[0]) >= y - 2) &
                                                   (np.arange(ours.shape[0]) < y + h + 2))[:, None]
    for edge_y in (y, y + h):
        keep[max(edge_y - 2, 0):edge_y + 2, max(x - 2, 0):x + w + 2] = False
    value = psnr(ours[keep], ref[keep])
    whole = psnr(ours, ref)
    print(f"{width}x{height} {'moving' if moving else 'still'} rect {rects[1]}: psnr {value:.2f} dB "
          f"(whole frame {whole:.2f})")
    if value < 38.0:
        failures.append(f"{width}x{height} {'moving' if moving else 'still'}: psnr {value:.2f} dB < 38")


def check_key(tmp):
    bottom = picture(tmp, "bottom.bmp", "720x576")
    blue = os.path.join(tmp, "blue.bmp")
    Image.new("RGB", (720, 576), (0, 0, 255)).save(blue)
    # A blue key of 40..60 percent over the whole frame: nothing of the layer stays.
    ours, _ = compose(tmp, 720, 576, [{"layer": bottom}, {"layer": blue, "keys": 0x800,
                                                          "words": [60, 40] + [0] * 16}])
    ref = np.asarray(Image.open(bottom).convert("RGB"))
    value = psnr(ours, ref)
    print(f"blue key over gradients: psnr {value:.2f} dB against the bottom alone")
    if value < 45.0:
        failures.append(f"blue key: psnr {value:.2f} dB < 45")


def main():
    with tempfile.TemporaryDirectory() as tmp:
        for width, height in ((1920, 1080), (720, 576)):
            for moving in (False, True):
                check_scaled(tmp, width, height, moving)
        check_key(tmp)
    for f in failures:
        print(f)
    print(f"{len(failures)} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
