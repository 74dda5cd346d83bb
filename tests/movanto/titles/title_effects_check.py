#!/usr/bin/env python3
"""Title picture processing checked from outside: the outline against scipy's grey dilation, the
shadow and 3D layers against a numpy model, the content rectangle against ImageMagick's trim and
the unpremultiplying against numpy forms of its division. argv[1]: titletool."""
import os
import subprocess
import sys
import tempfile

import numpy as np
from PIL import Image, ImageDraw, ImageFont
from scipy import ndimage

TOOL = sys.argv[1]
FONT = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf"
failures = []


def check(ok, text):
    if not ok:
        failures.append(text)


def run(*args):
    return subprocess.run([TOOL, *map(str, args)], check=True, capture_output=True, text=True).stdout


def glyphs(w=120, h=60, text="Ag3"):
    img = Image.new("L", (w, h), 0)
    ImageDraw.Draw(img).text((14, 6), text, fill=255, font=ImageFont.truetype(FONT, 40))
    return np.asarray(img, dtype=np.uint8)


def save_pair(d, colour, alpha):
    Image.fromarray(colour, "RGB").save(os.path.join(d, "in.ppm"))
    Image.fromarray(alpha, "L").save(os.path.join(d, "in.pgm"))


def effects(d, colour, alpha, **fields):
    save_pair(d, colour, alpha)
    out_c, out_a = os.path.join(d, "out.ppm"), os.path.join(d, "out.pgm")
    run("effects", os.path.join(d, "in.ppm"), os.path.join(d, "in.pgm"), out_c, out_a,
        *[f"{k}={v}" for k, v in fields.items()])
    return np.asarray(Image.open(out_c)).astype(int), np.asarray(Image.open(out_a)).astype(int)


def grow(src, smooth):
    """One pass: 255 on covered pixels, the 3x3 maximum (or mean of the non-zero neighbours)."""
    s = src.astype(int)
    if smooth:
        pad = np.pad(s, 1)
        total = np.zeros_like(s)
        count = np.zeros_like(s)
        for dy in (-1, 0, 1):
            for dx in (-1, 0, 1):
                if dx or dy:
                    n = pad[1 + dy:1 + dy + s.shape[0], 1 + dx:1 + dx + s.shape[1]]
                    total += n
                    count += n > 0
        grown = np.where(count > 0, total // np.maximum(count, 1), 0)
    else:
        grown = ndimage.grey_dilation(s, size=(3, 3), mode="constant", cval=0)
    out = np.where(s != 0, 255, grown)
    out[0, :] = out[-1, :] = 0
    out[:, 0] = out[:, -1] = 0
    return out


def colour16(c):
    return (c * 65536 * 2 + 255) // (2 * 255)


def paint(p, mask, rgb, dx, dy):
    h, w = mask.shape
    m = np.zeros_like(mask)
    ys, xs = slice(max(0, dy), min(h, h + dy)), slice(max(0, dx), min(w, w + dx))
    m[ys, xs] = mask[max(0, -dy):h - max(0, dy), max(0, -dx):w - max(0, dx)]
    # Where the mask is 0 the picture stays as it is.
    for ch in range(3):
        painted = np.minimum(255, (m * colour16(rgb[ch]) + p[..., ch] * (65535 - 257 * m)) >> 16)
        p[..., ch] = np.where(m > 0, painted, p[..., ch])
    return m


def unpremultiply_black(p, a):
    out = np.where(a[..., None] > 0, np.clip(np.trunc(p * 255.0 / np.maximum(a, 1)[..., None] + 0.5), 0, 255), 0)
    return out.astype(int)


with tempfile.TemporaryDirectory() as d:
    mask = glyphs()
    face = np.zeros(mask.shape + (3,), np.uint8)
    face[...] = (250, 200, 40)

    # Outline: width - 1 plain passes and one smoothing pass; filled keeps the face inside.
    for width, filled in ((1, 1), (3, 0), (4, 1)):
        c, a = effects(d, face, mask, flags=0x200, outlinewidth=width, outlinecolour=0x0000FF, outlinefilled=filled)
        want = mask.astype(int)
        for i in range(width):
            want = grow(want, i == width - 1)
        if not filled:
            want = want * (255 - mask.astype(int)) // 255
        check(np.array_equal(a, want), f"outline {width} filled {filled}: alpha differs in "
              f"{int((a != want).sum())} pixels from scipy's dilation")
        if filled:
            inside = mask == 255
            check(np.abs(c[inside] - face[inside]).max() <= 1, f"outline {width}: the face is not kept inside")
        ring = (want > 0) & (mask == 0)
        worst = np.abs(c[ring] - (255, 0, 0)).max()
        check(worst <= 1, f"outline {width}: the ring differs by {worst} from the outline colour")

    # A tall picture of several lines: the dilation runs over many rows, each pass in one piece.
    tall = glyphs(97, 301, "Ag\n3Q\nyW\n8j\nMp")
    for width in (1, 2, 5):
        _, a = effects(d, np.zeros(tall.shape + (3,), np.uint8), tall, flags=0x200, outlinewidth=width,
                       outlinecolour=0xFFFFFF, outlinefilled=1)
        want = tall.astype(int)
        for i in range(width):
            want = grow(want, i == width - 1)
        check(np.array_equal(a, want), f"tall outline {width}: alpha differs in {int((a != want).sum())} pixels "
              f"(rows {sorted(set(np.nonzero(a != want)[0].tolist()))[:8]}) from scipy's dilation")

    # Shadow and 3D: layers painted far to near through the shifted mask, the face over them.
    for fields, layers in (
        (dict(flags=0x100, shadowx=5, shadowy=3, shadowcolour=0x202020), [((5, 3), 0x202020)]),
        (dict(flags=0x400, depthx=4, depthy=-2, colour3d=0x00FF80), [((4, -1), 0x00FF80), ((3, -1), 0x00FF80),
                                                                     ((2, 0), 0x00FF80), ((1, 0), 0x00FF80)]),
        (dict(flags=0x500, shadowx=-6, shadowy=6, shadowcolour=0x101010, depthx=4, depthy=2, colour3d=0xFF0000),
         [((-6, 6), 0x101010), ((4, 2), 0xFF0000), ((3, 2), 0xFF0000), ((2, 1), 0xFF0000), ((1, 1), 0xFF0000)]),
    ):
        c, a = effects(d, face, mask, **fields)
        m = mask.astype(int)
        p = np.zeros(face.shape, int)
        acc = np.zeros(mask.shape, int)
        for (dx, dy), colour in layers:
            rgb = (colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF)
            acc = np.minimum(255, acc + paint(p, m, rgb, dx, dy))
        p = (face.astype(int) * m[..., None] + p * (255 - m[..., None]) + 127) // 255
        acc = np.minimum(255, acc + m)
        want = unpremultiply_black(p, acc)
        check(np.array_equal(a, acc), f"{fields}: alpha differs in {int((a != acc).sum())} pixels")
        # Compared as composited (colour times coverage): a level's difference at a faint edge is
        # many levels once divided by the coverage.
        diff = (np.abs(c - want) * acc[..., None] / 255.0).max()
        check(diff <= 1, f"{fields}: composited colour differs by {diff:.2f} from the numpy model")

    # FindContentRect against convert -trim (the corners are background).
    for bg, spots in ((0xFFFFFF, [(10, 7), (55, 30)]), (0x808080, [(3, 40)]), (0x000000, [(0, 1), (89, 49)])):
        rgb = (bg & 0xFF, (bg >> 8) & 0xFF, (bg >> 16) & 0xFF)
        pic = np.zeros((50, 90, 3), np.uint8)
        pic[...] = rgb
        for x, y in spots:
            pic[y, x] = (12, 34, 56)
        path = os.path.join(d, "trim.ppm")
        Image.fromarray(pic, "RGB").save(path)
        ours = run("trim", path, hex(bg)).split()
        info = subprocess.run(["convert", path, "-trim", "info:"], check=True, capture_output=True, text=True).stdout
        geometry = info.split()[2]  # WxH
        offset = info.split()[3].split("+")[1:]  # canvas WxH+x+y
        w, h = geometry.split("x")
        theirs = [offset[0], offset[1], w, h]
        check(ours == theirs, f"trim on {bg:06X}: ours {ours}, convert {theirs}")

    # Unpremultiplying: the tables and the direct division against their numpy forms.
    rng = np.random.default_rng(7)
    a = rng.integers(0, 256, (300, 300), dtype=np.uint8)
    v = rng.integers(0, 256, (300, 300, 3), dtype=np.uint8)
    save_pair(d, v, a)
    vi, ai = v.astype(int), a.astype(int)[..., None]
    for bg in (0x000000, 0xFFFFFF, 0x808080, 0x0000FF):
        comp = np.array([bg & 0xFF, (bg >> 8) & 0xFF, (bg >> 16) & 0xFF])
        out = os.path.join(d, "u.ppm")
        for direct in (False, True):
            run("unpremultiply", os.path.join(d, "in.ppm"), os.path.join(d, "in.pgm"), hex(bg), out,
                *(["--direct"] if direct else []))
            got = np.asarray(Image.open(out)).astype(int)
            grey = comp[0] == comp[1] == comp[2]
            if direct or not grey:
                if bg == 0:
                    q = np.minimum(255, vi * 255 // np.maximum(ai, 1))
                else:
                    q = np.clip(np.trunc((vi * 255 - (255 - ai) * comp) / np.maximum(ai, 1) + 0.5), 0, 255)
                want = np.where((ai == 0) | (ai == 255), vi, q)
            else:
                q = np.clip(np.trunc((vi * 255 - comp[0] * (255 - ai)) / np.maximum(ai, 1) + 0.5), 0, 255)
                want = np.where(ai == 0, 0, q)
            check(np.array_equal(got, want), f"unpremultiply {bg:06X} direct={direct}: "
                  f"{int((got != want).any(axis=2).sum())} pixels differ")

if failures:
    print("\n".join(failures))
    sys.exit(1)
print("title effects match scipy, numpy and ImageMagick")
