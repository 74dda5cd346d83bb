#!/usr/bin/env python3
"""Titles rendered by titletool checked from outside: the text's glyphs against PIL drawing the
same text with Liberation Sans at the same pixel size (through the rich edit's text check), and the
picture composited over its background against the colour pass it came from.
argv[1]: titletool, argv[2]: the rich edit's text check (check_title_text.py)."""
import os
import subprocess
import sys
import tempfile

import numpy as np
from PIL import Image

TOOL, TEXT_CHECK = sys.argv[1], sys.argv[2]
FONT = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf"
TEXT = "Movanto Titre 48"
failures = []


def rtf(colour=None, size=24):
    table = "" if colour is None else "{\\colortbl ;\\red%d\\green%d\\blue%d;}\\cf1" % colour
    return "{\\rtf1\\ansi{\\fonttbl{\\f0\\fswiss Arial;}}%s\\f0\\fs%d %s\\par}" % (table, size, TEXT)


def render(d, name, text, *options):
    src = os.path.join(d, name + ".rtf")
    with open(src, "w") as f:
        f.write(text)
    png = os.path.join(d, name + ".png")
    prefix = os.path.join(d, name)
    r = subprocess.run([TOOL, "render", src, png, "1920", "1080", "--passes", prefix, *options],
                       capture_output=True, text=True)
    if r.returncode:
        failures.append(f"{name}: titletool failed: {r.stderr.strip()}")
        return None
    rgba = np.asarray(Image.open(png)).astype(int)
    passed = np.asarray(Image.open(prefix + ".ppm")).astype(int)
    return rgba, passed


with tempfile.TemporaryDirectory() as d:
    # \fs24 at 1080 lines: 12 pt times 1080 / 180 = 72 pt, 96 pixels at 96 dpi.
    for smoothed in (False, True):
        out = render(d, f"glyphs{int(smoothed)}", rtf(), *(["--smooth"] if smoothed else []))
        if out is None:
            continue
        rgba, _ = out
        alpha = rgba[..., 3]
        if not smoothed and not set(np.unique(alpha)) <= {0, 255}:
            failures.append(f"unsmoothed alpha holds {np.unique(alpha)[:8]}")
        # Black text on white as a grey picture, with room for PIL's drawing at (10, 10).
        h, w = alpha.shape
        grey = np.full((h + 120, w + 120), 255, np.uint8)
        grey[40:40 + h, 40:40 + w] = 255 - alpha
        pgm = os.path.join(d, f"glyphs{int(smoothed)}.pgm")
        Image.fromarray(grey, "L").save(pgm)
        r = subprocess.run(["/usr/bin/python3", TEXT_CHECK, pgm, FONT, "96", "1" if smoothed else "0", TEXT],
                           capture_output=True, text=True)
        if r.returncode:
            failures.append(f"glyphs smoothed={smoothed} differ from PIL: {r.stdout.strip()} {r.stderr.strip()}")

    # Composited over its background the picture gives back the colour pass.
    for name, colour, options, background in (
        ("red", (230, 20, 40), [], (255, 255, 255)),
        ("grey", (128, 128, 128), [], (255, 255, 255)),
        ("greyblack", (128, 128, 128), ["--black"], (0, 0, 0)),
    ):
        out = render(d, name, rtf(colour), "--smooth", *options)
        if out is None:
            continue
        rgba, passed = out
        if rgba.shape[:2] != passed.shape[:2]:
            failures.append(f"{name}: picture {rgba.shape[:2]} and colour pass {passed.shape[:2]}")
            continue
        a = rgba[..., 3:4] / 255.0
        composite = np.rint(rgba[..., :3] * a + np.array(background) * (1 - a))
        worst = np.abs(composite - passed).max()
        if worst > 1:
            failures.append(f"{name}: composited picture differs by {worst} from the colour pass")
        inside = rgba[..., 3] == 255
        if not inside.any() or np.abs(rgba[..., :3][inside] - colour).max() > 1:
            failures.append(f"{name}: the covered pixels are not the text colour")

if failures:
    print("\n".join(failures))
    sys.exit(1)
print("titles render like PIL's text and composite back to their colour pass")
