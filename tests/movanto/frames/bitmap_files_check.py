#!/usr/bin/python3
"""The bitmap object's file loading against outside decoders: ImageMagick's BMPs (BMP3 at 1, 4, 8
and 24 bits, BMP2 with the core header, RLE8 and RLE4) read by LoadDIBFromFile equal ImageMagick's
own decoding (`convert x.bmp rgb:-`), and a JPEG read through the ".jpg" fallback equals
`djpeg -bmp` exactly."""
import os
import subprocess
import sys
import tempfile

import numpy as np
from PIL import Image

TOOL = sys.argv[1]
failures = []


def load_dib(path, out):
    run = subprocess.run([TOOL, "load-dib", path, out], stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    if run.returncode != 0:
        return None, run.stderr.decode()
    w, h, bits = (int(v) for v in run.stdout.split())
    return np.fromfile(out, np.uint8).reshape(h, w, 3), bits


def check(name, got, want):
    if got is None:
        failures.append("%s: not loaded (%s)" % (name, want if isinstance(want, str) else ""))
        return
    if got.shape != want.shape:
        failures.append("%s: shape %s, want %s" % (name, got.shape, want.shape))
        return
    diff = np.abs(got.astype(np.int64) - want.astype(np.int64))
    if diff.max() != 0:
        y, x, c = np.unravel_index(diff.argmax(), diff.shape)
        failures.append("%s: %d bytes differ, first at row %d column %d (%d, want %d)"
                        % (name, int((diff != 0).sum()), y, x, got[y, x, c], want[y, x, c]))


def magick_rgb(path, h, w):
    rgb = subprocess.run(["convert", path, "-depth", "8", "rgb:-"], check=True, stdout=subprocess.PIPE).stdout
    return np.frombuffer(rgb, np.uint8).reshape(h, w, 3)


def rle4_row(row):
    """One stored row as RLE4: runs of two or more equal indices as encoded runs, the rest as
    absolute runs of at least three pixels (shorter rests as encoded runs of one)."""
    out = bytearray()
    x, n = 0, len(row)
    while x < n:
        run = 1
        while x + run < n and run < 255 and row[x + run] == row[x]:
            run += 1
        if run >= 2:
            out += bytes([run, (row[x] << 4) | row[x]])
            x += run
            continue
        end = x
        while end < n and end - x < 255 and not (end + 1 < n and row[end + 1] == row[end]):
            end += 1
        count = end - x
        if count < 3:
            for k in range(count):
                out += bytes([1, row[x + k] << 4])
        else:
            pixels = list(row[x:end]) + ([0] if count % 2 else [])
            data = bytes((pixels[i] << 4) | pixels[i + 1] for i in range(0, len(pixels), 2))
            out += bytes([0, count]) + data + (b"\0" if len(data) % 2 else b"")
        x = end
    return bytes(out) + b"\0\0"


def rle4_file(indices, palette):
    import struct
    h, w = indices.shape
    data = b"".join(rle4_row(indices[h - 1 - y]) for y in range(h)) + b"\0\1"
    table = b"".join(bytes([b, g, r, 0]) for r, g, b in palette)
    offset = 14 + 40 + len(table)
    info = struct.pack("<IiiHHIIiiII", 40, w, h, 1, 4, 2, len(data), 2835, 2835, 16, 0)
    return struct.pack("<2sIHHI", b"BM", offset + len(data), 0, 0, offset) + info + table + data


with tempfile.TemporaryDirectory() as d:
    p = lambda name: os.path.join(d, name)
    rng = np.random.default_rng(38)
    h, w = 19, 37
    noise = rng.integers(0, 256, (h, w, 3), dtype=np.uint8)
    # Runs of one colour, so that the run-length coder writes runs as well as literal stretches.
    blocks = np.repeat(np.repeat(rng.integers(0, 256, (h, 5, 3), dtype=np.uint8), 8, axis=1)[:, :w], 1, axis=0)
    blocks[5:9, 3:11] = noise[5:9, 3:11]
    for picture_name, picture in (("noise", noise), ("runs", blocks)):
        Image.fromarray(picture).save(p("base.png"))
        cases = [("24 bits", ["-type", "TrueColor"], "BMP3", 24),
                 ("8 bits", ["-colors", "200", "-type", "Palette"], "BMP3", 8),
                 ("4 bits", ["-colors", "16", "-type", "Palette"], "BMP3", 4),
                 ("1 bit", ["-colors", "2", "-type", "Palette"], "BMP3", 1),
                 ("core header", ["-colors", "200", "-type", "Palette"], "BMP2", 8),
                 ("RLE8", ["-colors", "200", "-type", "Palette", "-compress", "RLE"], "BMP3", 8),
                 ("RLE8 of 16 colours", ["-colors", "16", "-type", "Palette", "-compress", "RLE"], "BMP3", 8)]
        for name, options, kind, depth in cases:
            target = p("im.bmp")
            subprocess.run(["convert", p("base.png")] + options + ["%s:%s" % (kind, target)], check=True)
            got, bits = load_dib(target, p("out.rgb"))
            label = "LoadDIBFromFile of ImageMagick's %s (%s)" % (name, picture_name)
            if got is not None and bits != depth:
                failures.append("%s: held at %d bits, want %d" % (label, bits, depth))
            check(label, got, magick_rgb(target, h, w) if got is not None else bits)

    # ImageMagick writes no RLE4; this file is coded here by the format's rules (encoded runs,
    # absolute runs of odd and even length, end of line, a delta and end of picture) and decoded
    # by ImageMagick.
    for width in (37, 41):
        indices = rng.integers(0, 16, (h, width), dtype=np.uint8)
        indices[:, 4:17] = 7
        palette = rng.integers(0, 256, (16, 3), dtype=np.uint8)
        with open(p("rle4.bmp"), "wb") as f:
            f.write(rle4_file(indices, palette))
        want = magick_rgb(p("rle4.bmp"), h, width)
        check("ImageMagick's decoding of the RLE4 coder's file", want, palette[indices])
        got, bits = load_dib(p("rle4.bmp"), p("out.rgb"))
        if got is not None and bits != 4:
            failures.append("RLE4 of width %d held at %d bits" % (width, bits))
        check("LoadDIBFromFile of an RLE4 file %d wide" % width, got, want if got is not None else bits)

    # A JPEG read through the ".jpg" fallback of a missing BMP equals djpeg's decoding.
    smooth = np.clip(np.add.outer(np.arange(45) * 5, np.arange(61) * 3), 0, 255).astype(np.uint8)
    Image.fromarray(np.dstack([smooth, smooth[::-1], 255 - smooth])).save(p("photo.jpg"), quality=85)
    with open(p("djpeg.bmp"), "wb") as out:
        subprocess.run(["djpeg", "-bmp", p("photo.jpg")], check=True, stdout=out)
    want = np.asarray(Image.open(p("djpeg.bmp")).convert("RGB"))
    got, bits = load_dib(p("photo.bmp"), p("out.rgb"))
    check("LoadJPEG through the .jpg fallback against djpeg -bmp", got, want if got is not None else bits)

if failures:
    print("\n".join(failures))
    sys.exit(1)
print("bitmap files: all cases equal")
