#!/usr/bin/python3
"""Checks the palette effect from outside.

The palette file "Bitmaps/Palette.bmp" (768 x 260, 24 bits) is made by PIL from seeded noise and
by ImageMagick from a seeded plasma; PIL reads it back as the outside reader. The table holds the
rows as stored in the file (the bottom row of the picture first). Frames of ffmpeg's testsrc2 and
gradients go through tonetool's pixel group with the effect's value; numpy gives the expected
frame: row = (value + 32768) * 159 // 65535, each pixel becomes colour 767 - (B + G + R) of that
row. A missing palette, one of another size and one of 32 bits leave the frame as it came.

Usage: palette_check.py <tonetool>"""

import os
import shutil
import subprocess
import sys
import tempfile

import numpy as np
from PIL import Image

TOOL = sys.argv[1]
TMP = tempfile.mkdtemp(prefix="palettefx")
FAILURES = []


def ffmpeg_frame(source, w, h):
    out = os.path.join(TMP, "src_%s_%d.bgr" % (source, w))
    subprocess.run(["ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "%s=size=%dx%d:rate=1" % (source, w, h),
                    "-frames:v", "1", "-f", "rawvideo", "-pix_fmt", "bgr24", out], check=True)
    return out


def load(path, w, h):
    return np.fromfile(path, dtype=np.uint8).reshape(h, w, 3)


def tool(program, w, h, src, value):
    out = os.path.join(TMP, "out.bgr")
    env = dict(os.environ, MOVANTO_PROGRAM_DIR=program)
    subprocess.run([TOOL, "pixel", str(w), str(h), src, out, "62=%d" % value], check=True, env=env)
    return load(out, w, h)


def expect_equal(name, got, want):
    if got.shape != want.shape or not np.array_equal(got, want):
        bad = int(np.count_nonzero(got != want)) if got.shape == want.shape else -1
        print("FAIL %s: %d bytes differ" % (name, bad))
        FAILURES.append(name)
    else:
        print("ok   %s" % name)


def program_folder(name):
    folder = os.path.join(TMP, name)
    os.makedirs(os.path.join(folder, "Bitmaps"), exist_ok=True)
    return folder, os.path.join(folder, "Bitmaps", "Palette.bmp")


def table_of(path):
    """The 260 rows of 768 colours as the file stores them (bottom-up), as B, G, R."""
    picture = np.asarray(Image.open(path).convert("RGB"))
    assert picture.shape == (260, 768, 3), picture.shape
    return picture[::-1, :, ::-1]


def expected(img, table, value):
    value = max(-32768, min(32767, value))
    row = (value + 32768) * 159 // 65535
    index = 767 - img.astype(np.int32).sum(axis=2)
    return table[row][index]


def main():
    palettes = []
    folder, path = program_folder("pil")
    rng = np.random.default_rng(52)
    Image.fromarray(rng.integers(0, 256, (260, 768, 3), dtype=np.uint8), "RGB").save(path, "BMP")
    palettes.append(("PIL", folder, path))
    if shutil.which("convert"):
        folder, path = program_folder("magick")
        subprocess.run(["convert", "-seed", "7", "-size", "768x260", "plasma:", "-type", "TrueColor",
                        "BMP3:" + path], check=True)
        palettes.append(("ImageMagick", folder, path))
    else:
        print("ImageMagick missing: only the PIL palette")
    frames = [(s, w, h) for s in ("testsrc2", "gradients") for (w, h) in ((720, 576), (1920, 1080))]
    for source, w, h in frames:
        src = ffmpeg_frame(source, w, h)
        img = load(src, w, h)
        for maker, folder, path in palettes:
            table = table_of(path)
            for value in (-32768, -1000, 0, 12345, 32767):
                got = tool(folder, w, h, src, value)
                expect_equal("%s palette %s %dx%d value %d" % (maker, source, w, h, value), got,
                             expected(img, table, value))
        if w == 720:
            # No palette, or a file the table does not accept: the frame stays as it came.
            none, _ = program_folder("none")
            wrong, wrong_path = program_folder("wrong")
            Image.fromarray(np.zeros((259, 768, 3), np.uint8), "RGB").save(wrong_path, "BMP")
            deep, deep_path = program_folder("deep")
            Image.fromarray(np.zeros((260, 768, 4), np.uint8), "RGBA").save(deep_path, "BMP")
            for name, folder in (("no palette", none), ("259 rows", wrong), ("32 bits", deep)):
                expect_equal("%s %s leaves the frame" % (name, source), tool(folder, w, h, src, 0), img)
    shutil.rmtree(TMP, ignore_errors=True)
    if FAILURES:
        print("FAILED:", ", ".join(FAILURES))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
