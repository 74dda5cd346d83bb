#!/usr/bin/python3
"""An independent model of a video object's thumbnail strip.

tiles: reads cases from stdin, one a line:
    left top right bottom row_height single source_w source_h aspect view_flags first_and_last
and prints each case's tiles as "l,t,r,b" separated by spaces ("-" for none).

pixels: compares the painted strip (raw BGRA rows, top-down) with ffmpeg's frames of the clip
scaled by PIL (nearest, as DrawDib stretches). Arguments: dump width height clip fps rate view_x
view_width view_start view_end followed by tiles "l,t,r,b,full_width". The frame of a tile is
the one under its left edge: arrangement position = start + span * (x - view_x) // view_width (samples at rate), then
milliseconds, then the frame number at fps. Prints one line per tile: frame mean_diff
other_frame_mean_diff. pixels-negated compares with ffmpeg's negate filter on the frames.
"""
import math
import subprocess
import sys

import numpy as np
from PIL import Image

SPREAD, STORED, SINGLE = 0x80, 0x2000, 0x10000


def tiles(left, top, right, bottom, row_h, single, sw, sh, aspect, flags, first_last):
    if right <= left or bottom <= top or row_h < 1:
        return []
    if single:
        if sw < 1 or sh < 1:
            return []
        width = int(row_h / sh * sw) + 1
        count = 1
    else:
        if not (0.1 <= aspect <= 10.0):
            aspect = 4.0 / 3.0
        # round half away from zero
        width = int(math.floor(aspect * row_h + 0.5)) + 1
        count = max(1, (right - left) // width + 1)
        if flags & SINGLE:
            count = 2 if first_last else 1
        elif flags & SPREAD:
            count = max(1, (right - left) // width)
    out = []
    for i in range(count):
        l = left + i * width
        if flags & SINGLE and not single and count == 2 and i == 1:
            l = max(left, right - width)
        r = l + width
        if i == count - 1 and (single or flags & SPREAD):
            r = right
        out.append((l, top, min(r, right), bottom))
    return out


def run_tiles():
    for line in sys.stdin:
        v = line.split()
        if not v:
            continue
        ints = [int(x) for x in v[:8]]
        aspect = float(v[8])
        flags = int(v[9], 0)
        first_last = int(v[10])
        t = tiles(*ints[:5], ints[5] != 0, ints[6], ints[7], aspect, flags, first_last != 0)
        print(" ".join("%d,%d,%d,%d" % r for r in t) if t else "-")


def ffmpeg_frame(clip, n, negate=False):
    chain = ("negate," if negate else "") + "select=eq(n\\,%d)" % n
    raw = subprocess.run(
        ["ffmpeg", "-nostdin", "-loglevel", "error", "-i", clip, "-vf", chain,
         "-vframes", "1", "-f", "rawvideo", "-pix_fmt", "rgb24", "-"],
        check=True, stdout=subprocess.PIPE).stdout
    probe = subprocess.run(
        ["ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries", "stream=width,height", "-of",
         "csv=p=0", clip], check=True, stdout=subprocess.PIPE, text=True).stdout.strip().split(",")
    w, h = int(probe[0]), int(probe[1])
    return Image.frombytes("RGB", (w, h), raw[: w * h * 3])


def run_pixels(args, negate):
    dump, width, height, clip = args[0], int(args[1]), int(args[2]), args[3]
    fps, rate = float(args[4]), int(args[5])
    vx, vw, vs, ve = (int(a) for a in args[6:10])
    with open(dump, "rb") as f:
        bgra = np.frombuffer(f.read(), dtype=np.uint8).reshape(height, width, 4)
    painted = bgra[:, :, 2::-1].astype(int)  # RGB
    for spec in args[10:]:
        l, t, r, b, full = (int(x) for x in spec.split(","))
        position = vs + (ve - vs) * (l - vx) // vw
        ms = position * 1000.0 / rate
        frame = int(math.floor(ms * fps / 1000.0 + 1e-6))
        diffs = []
        for n in (frame, frame + 5):
            scaled = ffmpeg_frame(clip, n, negate).resize((full, b - t), Image.NEAREST)
            want = np.asarray(scaled, dtype=int)[:, : r - l]
            diffs.append(float(np.abs(painted[t:b, l:r] - want).mean()))
        print("%d %.3f %.3f" % (frame, diffs[0], diffs[1]))


if __name__ == "__main__":
    if sys.argv[1] == "tiles":
        run_tiles()
    else:
        run_pixels(sys.argv[2:], sys.argv[1] == "pixels-negated")
