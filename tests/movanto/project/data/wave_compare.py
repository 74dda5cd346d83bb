#!/usr/bin/env python3
"""Compares two PCM WAVE files: the six fields of their "fmt " chunks, walked from the format's
table (format tag, channels, rate, bytes per second, block align, bits), and the audio read by the
standard wave module and numpy, value for value. Prints what differs and exits 1 when anything
does."""
import struct
import sys
import wave

import numpy as np


def read(path):
    with wave.open(path, "rb") as w:
        fmt = (w.getnchannels(), w.getsampwidth(), w.getframerate())
        raw = w.readframes(w.getnframes())
    dtype = {1: np.uint8, 2: "<i2"}[fmt[1]]
    return fmt, np.frombuffer(raw, dtype=dtype).reshape(-1, fmt[0])


def fmt_fields(path):
    with open(path, "rb") as f:
        data = f.read()
    if data[0:4] != b"RIFF" or data[8:12] != b"WAVE":
        raise ValueError(path + ": no RIFF WAVE form")
    at = 12
    while at + 8 <= len(data):
        ckid, size = struct.unpack_from("<4sI", data, at)
        if ckid == b"fmt ":
            return struct.unpack_from("<HHIIHH", data, at + 8)
        at += 8 + size + (size & 1)
    raise ValueError(path + ": no fmt chunk")


def main():
    ha, hb = fmt_fields(sys.argv[1]), fmt_fields(sys.argv[2])
    if ha != hb:
        print("fmt fields", ha, "against", hb)
        return 1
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
