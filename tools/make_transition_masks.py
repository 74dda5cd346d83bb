#!/usr/bin/env python3
"""Makes the shipped transitions: one alpha-mask video per transition (grey AVI, uncompressed,
made by ffmpeg's geq from a formula), in the category folders the transitions tab lists.

Every mask is 25 frames at 25 fps (a one-second transition). A pixel's value v in 0..1 is the
moment it turns: frame n shows it white once the edge p = (n + 1) / 25 has passed v, with a soft
edge, so the next clip shows through where the mask is white.

Usage: make_transition_masks.py FFMPEG OUTPUT_FOLDER
"""

import os
import subprocess
import sys

SIZE = (160, 120)
FRAMES = 25
SOFT = 0.08

# Pixel orders: x and y run 0..1 over the picture, c is the distance from the centre.
X, Y = "(X/W)", "(Y/H)"
DX, DY = "abs(X/W-0.5)", "abs(Y/H-0.5)"
CIRCLE = "(hypot(X-W/2,Y-H/2)/hypot(W/2,H/2))"
TILES = "(mod(floor(X/(W/8))*7+floor(Y/(H/6))*5,16)/16)"
NOISE = "mod(abs(sin(X*12.9898+Y*78.233))*43758.5453,1)"

# (category folder, file name, order of the pixels; None for an even fade)
MASKS = [
    ("standard", "Fondu", None),
    ("standard", "Balayage vers la droite", X),
    ("3dSeries", "Rideau", f"(1-{DX}*2)"),
    ("3dMorph", "Dissolution", NOISE),
    ("3dTiles", "Carreaux", TILES),
    ("3dStandard", "Portes", f"({DX}*2)"),
    ("Symmetry", "Miroir", f"(1-{DY}*2)"),
    ("Wipes", "Balayage vers le bas", Y),
    ("Wipes", "Diagonale", f"(({X}+{Y})/2)"),
    ("Slides", "Stores", "(mod(X,W/8)/(W/8))"),
    ("Objects", "Losange", f"({DX}+{DY})"),
    ("Objects_1", "Croix", f"(min({DX},{DY})*2)"),
    ("Objects_2", "Ellipse", f"(hypot({DX}*2,{DY}*2)/sqrt(2))"),
    ("Random", "Aléatoire", f"(({NOISE}+{TILES})/2)"),
    ("Iris", "Iris", CIRCLE),
    ("Picture in picture", "Rectangle", f"(max({DX},{DY})*2)"),
    ("Widescreen", "Bandes 16-9", f"({DY}*2)"),
]


def formula(order):
    edge = f"((N+1)/{FRAMES})"
    if order is None:
        return f"255*{edge}"
    # The edge runs from -SOFT to 1 so that the first frame is nearly black and the last white.
    return f"clip(({edge}*(1+{SOFT})-{SOFT}-{order})/{SOFT}*255+128,0,255)"


def main(ffmpeg, output):
    for folder, name, order in MASKS:
        target = os.path.join(output, folder)
        os.makedirs(target, exist_ok=True)
        path = os.path.join(target, name + ".avi")
        source = f"color=c=black:s={SIZE[0]}x{SIZE[1]}:r=25:d={FRAMES / 25},format=gray,geq=lum='{formula(order)}'"
        subprocess.run([ffmpeg, "-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i", source, "-frames:v",
                        str(FRAMES), "-c:v", "rawvideo", "-pix_fmt", "gray", path], check=True, timeout=120)
    return 0


if __name__ == "__main__":
    if len(sys.argv) != 3:
        print(__doc__)
        sys.exit(2)
    sys.exit(main(sys.argv[1], sys.argv[2]))
