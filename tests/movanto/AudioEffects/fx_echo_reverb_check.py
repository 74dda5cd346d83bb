#!/usr/bin/python3
"""Outside models of the echo and the reverb, read from raw 32-bit float files.

  echo-endless IN OUT m s N        out = x + m z^-s X / (N (1 - m z^-s))
  echo-fivetap IN OUT m P1..P5 g1..g5   y = x / (1 - m sum g_i z^-P_i)
  t60 IR RATE                      T60 in ms of the left channel by Schroeder integration

Prints the largest difference (or the T60) and exits 0; exits 2 on bad arguments.
"""
import sys

import numpy as np
from scipy import signal


def load(path):
    return np.fromfile(path, dtype="<f4").astype(np.float64)


def main(argv):
    if len(argv) < 2:
        return 2
    kind = argv[1]
    if kind == "echo-endless" and len(argv) == 7:
        x, out = load(argv[2]), load(argv[3])
        m, s, n = float(argv[4]), int(argv[5]), float(argv[6])
        b = np.zeros(s + 1)
        b[s] = m / n
        a = np.zeros(s + 1)
        a[0], a[s] = 1.0, -m
        model = x + signal.lfilter(b, a, x)
        print("%.9g" % np.max(np.abs(model - out)))
        return 0
    if kind == "echo-fivetap" and len(argv) == 15:
        x, out = load(argv[2]), load(argv[3])
        m = float(argv[4])
        taps = [int(v) for v in argv[5:10]]
        gains = [float(v) for v in argv[10:15]]
        a = np.zeros(max(taps) + 1)
        a[0] = 1.0
        for p, g in zip(taps, gains):
            a[p] -= m * g
        model = signal.lfilter([1.0], a, x)
        print("%.9g" % np.max(np.abs(model - out)))
        return 0
    if kind == "t60" and len(argv) == 4:
        ir = load(argv[2])[0::2]
        rate = float(argv[3])
        energy = ir ** 2
        edc = np.cumsum(energy[::-1])[::-1]
        edc_db = 10.0 * np.log10(edc / edc[0] + 1e-300)
        # The decay from -5 to -35 dB, fitted by least squares and extended to 60 dB.
        idx = np.where((edc_db <= -5.0) & (edc_db >= -35.0))[0]
        if len(idx) < 2:
            print("nan")
            return 0
        t = idx / rate
        slope, _ = np.polyfit(t, edc_db[idx], 1)
        print("%.6f" % (-60.0 / slope * 1000.0))
        return 0
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
