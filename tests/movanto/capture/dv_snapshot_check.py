#!/usr/bin/env python3
"""A still picture of the DV preview against its tape: the JPEG (PIL) is compared with every tape
frame LO..HI as ffmpeg decodes it, scaled to the picture's size. The best frame must lie in that
range with a PSNR of at least 24 dB, clearly better than a frame of the far end of the tape (the
test pattern moves). Prints "frame psnr width height" of the best match; exits 1 when it fails.

usage: dv_snapshot_check.py SNAP.jpg TAPE.dv LO HI"""
import subprocess
import sys

import numpy as np
from PIL import Image


def tape_frames(tape, first, last, width, height):
    raw = subprocess.run(["ffmpeg", "-nostdin", "-loglevel", "error", "-f", "dv", "-i", tape, "-vf",
                          "select='between(n,%d,%d)',scale=%d:%d" % (first, last, width, height), "-vsync", "0",
                          "-f", "rawvideo", "-pix_fmt", "rgb24", "-"], capture_output=True, check=True).stdout
    return np.frombuffer(raw, dtype=np.uint8).reshape(-1, height, width, 3).astype(np.float64)


def psnr(a, b):
    mse = np.mean((a - b) ** 2)
    return 99.0 if mse == 0 else 10 * np.log10(255.0 ** 2 / mse)


def main():
    snap, tape, lo, hi = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
    picture = Image.open(snap).convert("RGB")
    width, height = picture.size
    got = np.asarray(picture, dtype=np.float64)
    frames = tape_frames(tape, lo, hi, width, height)
    if len(frames) != hi - lo + 1:
        print("the tape holds %d of the frames %d..%d" % (len(frames), lo, hi))
        return 1
    scores = [psnr(got, f) for f in frames]
    best = int(np.argmax(scores))
    far = tape_frames(tape, 0, 0, width, height)[0]
    print(lo + best, "%.2f" % scores[best], width, height)
    if scores[best] < 24.0:
        print("no tape frame looks like the picture (best %.2f dB)" % scores[best])
        return 1
    if psnr(got, far) > scores[best] - 1.0:
        print("the tape's first frame matches as well: the picture shows nothing of the take's frames")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
