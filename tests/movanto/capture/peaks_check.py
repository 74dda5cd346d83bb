#!/usr/bin/env python3
"""Compares a ".H0" peak file with numpy's block peaks of the wave file's samples.

peaks_check.py WAV H0 prints "OK blocks=N channels=C" or the first difference."""
import sys
import wave

import numpy as np

wav, h0 = sys.argv[1], sys.argv[2]
with wave.open(wav, "rb") as w:
    channels = w.getnchannels()
    assert w.getsampwidth() == 2, "16-bit samples only"
    samples = np.frombuffer(w.readframes(w.getnframes()), dtype="<i2").astype(np.int32)
frames = samples.reshape(-1, channels)
blocks = len(frames) // 128
b = frames[: blocks * 128].reshape(blocks, 128, channels)
mx = np.maximum(b.max(axis=1), 0)
mn = np.minimum(b.min(axis=1), 0)
want = np.where(-mn > mx, np.minimum(-mn, 32767), mx).astype("<i2").reshape(-1)
got = np.fromfile(h0, dtype="<i2")
if got.size != want.size:
    print(f"SIZE h0={got.size} want={want.size} (blocks={blocks}, channels={channels})")
    sys.exit(1)
bad = np.nonzero(got != want)[0]
if bad.size:
    i = int(bad[0])
    print(f"DIFF at value {i}: h0={got[i]} numpy={want[i]}")
    sys.exit(1)
print(f"OK blocks={blocks} channels={channels} max={int(want.max()) if want.size else 0}")
