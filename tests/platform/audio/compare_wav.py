#!/usr/bin/env python3
"""Compares the samples of two 16-bit WAV files with numpy: the second must equal the first
times SCALE, within TOLERANCE (in LSB). Usage: compare_wav.py EXPECTED ACTUAL [SCALE [TOLERANCE]]"""
import sys
import wave

import numpy as np


def samples(path):
    with wave.open(path, "rb") as w:
        if w.getsampwidth() != 2:
            raise SystemExit(f"{path}: {8 * w.getsampwidth()} bits, not 16")
        return w.getnchannels(), w.getframerate(), np.frombuffer(w.readframes(w.getnframes()), "<i2")


def main():
    scale = float(sys.argv[3]) if len(sys.argv) > 3 else 1.0
    tolerance = float(sys.argv[4]) if len(sys.argv) > 4 else 0.0
    ce, re, e = samples(sys.argv[1])
    ca, ra, a = samples(sys.argv[2])
    if (ce, re) != (ca, ra):
        print(f"format differs: {ce} ch {re} Hz against {ca} ch {ra} Hz")
        return 1
    if len(e) != len(a):
        print(f"length differs: {len(e)} against {len(a)} samples")
        return 1
    worst = np.max(np.abs(e.astype(np.float64) * scale - a)) if len(e) else 0.0
    if worst > tolerance:
        print(f"samples differ by up to {worst} LSB")
        return 1
    if scale != 1.0 and not np.any(e):
        print("silent reference")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
