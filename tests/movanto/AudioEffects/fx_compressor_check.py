#!/usr/bin/python3
"""Outside check of the compressor's gain curve.

Arguments: folder ratio threshold-dB volume-dB. The folder holds inN.raw (a 441 Hz sine made by
sox at -N dB, 16-bit mono at 44100 Hz) and outN.raw (the compressor's output). For every level the
steady-state gain (the last second) is compared with the curve's formula (within 0.1 dB) and with
sox compand given the same static curve as a transfer function (within 0.5 dB)."""
import glob
import os
import subprocess
import sys
import tempfile

import numpy as np


def curve_target(level, ratio, threshold_db):
    t = 10.0 ** (threshold_db / 20.0)
    knee = t / ratio
    a = (1.0 - t) / (1.00001 - knee)
    offset = 1.0 - a
    return np.where(level > knee, (a * level + offset) / np.maximum(level, 1e-30), ratio)


def rms(x):
    return float(np.sqrt(np.mean(np.square(x.astype(np.float64)))))


def main():
    folder, ratio, threshold, volume = sys.argv[1], float(sys.argv[2]), float(sys.argv[3]), float(sys.argv[4])
    # The static curve as sox compand's transfer function: output level in dB per input level.
    xs = np.arange(-90.0, 0.5, 1.0)
    ys = 20.0 * np.log10(10.0 ** (xs / 20.0) * curve_target(10.0 ** (xs / 20.0), ratio, threshold)) + volume
    transfer = ",".join("%.4f,%.4f" % (x, y) for x, y in zip(xs, ys))
    failures = []
    levels = sorted(int(os.path.basename(p)[2:-4]) for p in glob.glob(os.path.join(folder, "in*.raw")))
    if not levels:
        print("no input files")
        return 1
    tail = 44100
    for n in levels:
        src = os.path.join(folder, "in%d.raw" % n)
        x = np.fromfile(src, dtype="<i2")
        y = np.fromfile(os.path.join(folder, "out%d.raw" % n), dtype="<i2")
        ours = 20.0 * np.log10(rms(y[-tail:]) / rms(x[-tail:]))
        level = np.abs(x[-tail:]).max() / 32767.0
        expected = 20.0 * np.log10(float(curve_target(level, ratio, threshold))) + volume
        with tempfile.NamedTemporaryFile(suffix=".raw") as f:
            subprocess.run(["sox", "-D", "-V1", "-t", "raw", "-r", "44100", "-c", "1", "-b", "16", "-e",
                            "signed-integer", src, "-t", "raw", "-e", "floating-point", "-b", "32", f.name,
                            "compand", "0.00001,1", transfer, "0", "-90", "0"], check=True)
            z = np.fromfile(f.name, dtype="<f4") * 32768.0
        peer = 20.0 * np.log10(rms(z[-tail:]) / rms(x[-tail:]))
        print("-%2d dB: ours %+.3f dB, formula %+.3f dB, sox compand %+.3f dB" % (n, ours, expected, peer))
        if abs(ours - expected) > 0.1:
            failures.append("-%d dB: %.3f against the formula's %.3f" % (n, ours, expected))
        if abs(ours - peer) > 0.5:
            failures.append("-%d dB: %.3f against sox compand's %.3f" % (n, ours, peer))
    for f in failures:
        print("FAIL", f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
