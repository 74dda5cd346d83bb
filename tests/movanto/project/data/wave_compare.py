#!/usr/bin/env python3
"""Compares the audio of two PCM WAVE files read by the standard wave module and numpy: the same
channel count, sample width and rate, and the same values frame for frame. Prints what differs
and exits 1 when anything does."""
import sys
import wave

import numpy as np


def read(path):
    with wave.open(path, "rb") as w:
        fmt = (w.getnchannels(), w.getsampwidth(), w.getframerate())
        raw = w.readframes(w.getnframes())
    dtype = {1: np.uint8, 2: "<i2"}[fmt[1]]
    return fmt, np.frombuffer(raw, dtype=dtype).reshape(-1, fmt[0])


def main():
    fa, a = read(sys.argv[1])
    fb, b = read(sys.argv[2])
    if fa != fb:
        print("format", fa, "against", fb)
        return 1
    if a.shape != b.shape:
        print("frames", a.shape, "against", b.shape)
        return 1
    diff = np.nonzero(a != b)
    if len(diff[0]):
        i = diff[0][0]
        print("values differ at frame", i, a[i], b[i], "in", len(diff[0]), "places")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
