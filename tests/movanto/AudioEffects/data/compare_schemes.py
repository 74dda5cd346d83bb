"""Compares the effect's outputs with applyplugin's: scheme 0x20 within 1 LSB, 0x40 the same
samples after `latency` withheld frames, 0x80 the same samples after `latency` frames of zeros."""
import sys
import wave

import numpy as np


def read(path):
    with wave.open(path, "rb") as w:
        assert w.getsampwidth() == 2 and w.getnchannels() == 2, path
        return np.frombuffer(w.readframes(w.getnframes()), dtype="<i2").astype(np.int32).reshape(-1, 2)


folder, latency = sys.argv[1], int(sys.argv[2])
ref = read(f"{folder}/ref.wav")
s20, s40, s80 = (read(f"{folder}/{n}.wav") for n in ("s20", "s40", "s80"))
errors = []
n = min(len(ref), len(s20))
if n < len(ref) - 1 or np.max(np.abs(ref[:n] - s20[:n])) > 1:
    errors.append(f"0x20 differs from applyplugin by {np.max(np.abs(ref[:n] - s20[:n]))} LSB over {n} frames")
m = len(s40)
if m != len(s20) - latency or not np.array_equal(s40, s20[:m]):
    errors.append(f"0x40: {m} frames, not the input held back by {latency}")
if not np.all(s80[:latency] == 0) or not np.array_equal(s80[latency:], s20[: len(s80) - latency]):
    errors.append("0x80: not zeros for the latency and then the same samples")
print("\n".join(errors) or "ok")
sys.exit(1 if errors else 0)
