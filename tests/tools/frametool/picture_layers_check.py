#!/usr/bin/env python3
"""Picture files of every kind as full-frame layers of an arrangement rendered by the engine
(frametool compose): BMP of the 124-byte header (ImageMagick's default), 5-6-5 bit fields, RLE8
and the OS/2 core header, JPEG with restart markers and progressive scans (cjpeg), PNG, GIF and
TIFF. Each frame equals ImageMagick's reading of the file within psnr >= 45 dB.
Usage: picture_layers_check.py <frametool>"""
import json
import os
import subprocess
import sys
import tempfile

import numpy as np
from PIL import Image

FRAMETOOL = sys.argv[1]
WIDTH, HEIGHT = 720, 576


def run(*args):
    r = subprocess.run([str(a) for a in args], capture_output=True)
    if r.returncode != 0:
        raise SystemExit(f"{args[0]} failed: {r.stderr[-2000:].decode(errors='replace')}")
    return r.stdout


def psnr(a, b):
    m = ((a.astype(float) - b.astype(float)) ** 2).mean()
    return 99.0 if m == 0 else 10 * np.log10(255 * 255 / m)


def compose(tmp, path):
    arrangement = {"width": WIDTH, "height": HEIGHT, "aspect": 4.0 / 3.0, "position": 4800, "layers": 1,
                   "layer0": path}
    description = os.path.join(tmp, "arrangement.json")
    with open(description, "w") as f:
        json.dump(arrangement, f)
    colour, alpha = os.path.join(tmp, "out.ppm"), os.path.join(tmp, "out.pgm")
    run(FRAMETOOL, "compose", description, colour, alpha)
    return np.asarray(Image.open(colour).convert("RGB"))


def magick_rgb(path):
    raw = run("convert", path, "-depth", "8", "rgb:-")
    return np.frombuffer(raw, dtype=np.uint8).reshape(HEIGHT, WIDTH, 3)


def main():
    failures = []
    with tempfile.TemporaryDirectory() as tmp:
        base = os.path.join(tmp, "base.ppm")
        run("ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", f"gradients=s={WIDTH}x{HEIGHT}:d=1:seed=11",
            "-frames:v", "1", base)
        made = {
            "v5.bmp": ["convert", base, "BMP:{}"],
            "fields565.bmp": ["convert", base, "-define", "bmp:subtype=RGB565", "BMP:{}"],
            "rle8.bmp": ["convert", base, "-colors", "200", "-type", "Palette", "-compress", "RLE", "BMP3:{}"],
            "core8.bmp": ["convert", base, "-colors", "200", "-type", "Palette", "BMP2:{}"],
            "restart.jpg": ["cjpeg", "-quality", "90", "-restart", "1", "-outfile", "{}", base],
            "progressive.jpg": ["cjpeg", "-quality", "90", "-progressive", "-outfile", "{}", base],
            "p.png": ["convert", base, "{}"],
            "p.gif": ["convert", base, "{}"],
            "p.tif": ["convert", base, "-depth", "8", "{}"],
        }
        for name, command in made.items():
            path = os.path.join(tmp, name)
            run(*[part.replace("{}", path) for part in command])
            value = psnr(compose(tmp, path), magick_rgb(path))
            print(f"{name}: psnr {value:.2f} dB against ImageMagick")
            if value < 45.0:
                failures.append(f"{name}: psnr {value:.2f} dB < 45")
    for f in failures:
        print(f)
    print(f"{len(failures)} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
