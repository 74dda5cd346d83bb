#!/usr/bin/python3
"""Compares a text picture drawn by the rich edit with PIL drawing the same text.

usage: check_title_text.py OURS.pgm FONT.ttf PIXEL_SIZE SMOOTHED TEXT

OURS.pgm is black text on white. PIL draws TEXT in black on white with the font at the pixel
size, antialiased when SMOOTHED is 1. Both pictures are trimmed to their ink: the boxes must agree
within 2 pixels, the first and last column of each glyph (a run of inked columns) within 1 pixel
of the box's left edge, the coverage within 3 %; unsmoothed pictures hold only 0 and 255.
Prints what differs and exits 1 on a difference.
"""
import sys

import numpy as np
from PIL import Image, ImageDraw, ImageFont


def read_pgm(path):
    with open(path, "rb") as f:
        data = f.read()
    parts = data.split(maxsplit=4)
    if parts[0] != b"P5":
        raise SystemExit("not a binary PGM: %s" % path)
    w, h = int(parts[1]), int(parts[2])
    return np.frombuffer(parts[4][: w * h], dtype=np.uint8).reshape(h, w)


def trimmed(ink):
    rows = np.where(ink.any(axis=1))[0]
    cols = np.where(ink.any(axis=0))[0]
    if len(rows) == 0:
        return None
    return rows[0], rows[-1], cols[0], cols[-1]


def column_runs(ink, left):
    used = ink.any(axis=0)
    runs, start = [], None
    for x, u in enumerate(used):
        if u and start is None:
            start = x
        if not u and start is not None:
            runs.append((start - left, x - 1 - left))
            start = None
    if start is not None:
        runs.append((start - left, len(used) - 1 - left))
    return runs


def main():
    ours_path, font_path, size, smoothed, text = sys.argv[1:6]
    size, smoothed = int(size), smoothed == "1"
    ours = read_pgm(ours_path)
    h, w = ours.shape
    pil = Image.new("L", (w, h), 255)
    draw = ImageDraw.Draw(pil)
    draw.fontmode = "L" if smoothed else "1"
    font = ImageFont.truetype(font_path, size, layout_engine=ImageFont.Layout.BASIC)
    draw.text((10, 10), text, font=font, fill=0)
    theirs = np.asarray(pil)
    failures = []
    cover_ours = 255 - ours.astype(np.int64)
    cover_theirs = 255 - theirs.astype(np.int64)
    box_ours, box_theirs = trimmed(cover_ours > 0), trimmed(cover_theirs > 0)
    if box_ours is None:
        raise SystemExit("our picture holds no ink")
    ho, wo = box_ours[1] - box_ours[0] + 1, box_ours[3] - box_ours[2] + 1
    ht, wt = box_theirs[1] - box_theirs[0] + 1, box_theirs[3] - box_theirs[2] + 1
    if abs(ho - ht) > 2 or abs(wo - wt) > 2:
        failures.append("boxes %dx%d and %dx%d" % (wo, ho, wt, ht))
    runs_ours = column_runs(cover_ours > 0, box_ours[2])
    runs_theirs = column_runs(cover_theirs > 0, box_theirs[2])
    if len(runs_ours) != len(runs_theirs):
        failures.append("glyph column runs %s and %s" % (runs_ours, runs_theirs))
    else:
        for a, b in zip(runs_ours, runs_theirs):
            if abs(a[0] - b[0]) > 1 or abs(a[1] - b[1]) > 1:
                failures.append("glyph columns %s and %s" % (a, b))
    sum_ours, sum_theirs = cover_ours.sum(), cover_theirs.sum()
    if abs(sum_ours - sum_theirs) > 0.03 * sum_theirs:
        failures.append("coverage %d and %d" % (sum_ours, sum_theirs))
    if not smoothed:
        levels = set(np.unique(ours).tolist())
        if not levels <= {0, 255}:
            failures.append("unsmoothed levels %s" % sorted(levels)[:8])
    elif len(np.unique(ours)) <= 2:
        failures.append("smoothed text without intermediate levels")
    for f in failures:
        print(f)
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
