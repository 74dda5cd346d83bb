#!/usr/bin/python3
"""Measures a gated WAVE from outside. Usage:
  gater_check.py rms WAVE FIRST STEP_FRAMES COUNT   per-step RMS (linear, 0..1) from sox stats
  gater_check.py onsets WAVE                        aubioonset's onsets in seconds
  gater_check.py peak WAVE                          the frequency of the smoothed PSD peak (Hz, scipy welch)
Prints the values on one line."""
import re
import subprocess
import sys

import numpy as np


def rms(path, first, step, count):
    out = []
    for i in range(count):
        r = subprocess.run(["sox", path, "-n", "trim", "%ds" % (first + i * step), "%ds" % step, "stats"],
                           capture_output=True, text=True, check=True)
        m = re.search(r"RMS lev dB\s+(\S+)", r.stderr)
        db = m.group(1)
        out.append(0.0 if db in ("-inf", "-") else 10 ** (float(db) / 20))
    return out


def onsets(path):
    r = subprocess.run(["aubioonset", "-i", path, "-O", "complex", "-B", "256", "-H", "64", "-t", "0.3", "-M", "0.05"],
                       capture_output=True, text=True, check=True)
    return [float(x) for x in r.stdout.split()]


def peak(path):
    from scipy.io import wavfile
    from scipy.signal import welch
    rate, data = wavfile.read(path)
    if data.ndim > 1:
        data = data[:, 0]
    f, p = welch(data.astype(np.float64), rate, nperseg=2048)
    # The band is wide: its peak is taken on the spectrum smoothed over about 300 Hz.
    smooth = np.convolve(p, np.ones(15) / 15, mode="same")
    return [float(f[int(np.argmax(smooth))])]


def main():
    what, path = sys.argv[1], sys.argv[2]
    if what == "rms":
        values = rms(path, int(sys.argv[3]), int(sys.argv[4]), int(sys.argv[5]))
    elif what == "onsets":
        values = onsets(path)
    else:
        values = peak(path)
    print(" ".join("%.6f" % v for v in values))


main()
