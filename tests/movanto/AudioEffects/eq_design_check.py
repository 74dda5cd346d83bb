#!/usr/bin/python3
"""Outside check of the parametric equaliser design, written from the design formulas with numpy
and scipy.signal.

  eq_design_check.py <cases.txt>

Lines of the case file:
  band <fs> <type> <f> <bw> <gain> <c1> <c2> <mix> <b0> <b1> <b2> <a1> <a2> <ir.f32>
      one designed band: its coefficients, its pass set and its 256-sample response to an
      impulse of 10000
  total <fs> <levels.f32> <count> (<type> <f> <bw> <gain> <c1> <c2> <mix> <b0> <b1> <b2> <a1> <a2>)...
      the 2049 summed levels (dB) of a design's response pass

Prints "name value" lines: coefficient_error (formulas from f, bw and gain against the file),
butter_error (scipy.signal.butter against the pass sets), ir_error (lfilter with the file's
coefficients against our impulse responses, relative to the impulse), freqz_db_error (the summed
band responses from freqz against the levels), then "cases N".
"""
import math
import sys

import numpy as np
from scipy import signal

TWO_PI = 6.28318
PI = 3.14159


def own_coefficients(fs, kind, f, bw, gain):
    """c1, c2, mix (or the pass set b, a) from the band's values."""
    v = 10 ** (0.05 * gain)
    mix = 1 / (v + 1)
    if kind in (1, 2, 3):
        f = min(f, fs * 0.5 - fs * 0.05)
    if kind == 0:
        return f, -math.cos(TWO_PI * f / fs), math.exp(-TWO_PI * bw / fs), mix
    if kind == 3:
        # the bandwidth held below 0.45 fs (boost) or 0.9 fs (cut): the all-pass stays stable
        bw = min(bw, 0.45 * fs if gain > 0 else 0.9 * fs)
        if gain > 0:
            t = math.tan(PI * bw / fs)
            k = (1 - t) / (1 + t)
        else:
            t = math.tan(PI * bw / (2 * fs))
            k = (v - t) / (v + t)
        return f, -math.cos(TWO_PI * f / fs), k, mix
    if kind in (1, 2):
        t = math.tan(PI * f / fs)
        if gain > 0:
            c = (t - 1) / (t + 1)
        elif kind == 2:
            c = (v * t - 1) / (v * t + 1)
        else:
            c = (t - v) / (t + v)
        return f, c, v - 1, mix
    return f, None, None, mix


def section(kind, c1, c2, mix, passes):
    """(b, a) of the band's whole filter from the file's coefficients."""
    if kind in (4, 5):
        b0, b1, b2, a1, a2 = passes
        return np.array([b0, b1, b2]), np.array([1.0, a1, a2])
    if kind == 1:
        c, h = c1, c2
        return np.array([1 + h * (1 + c) / 2, c + h * (1 + c) / 2]), np.array([1.0, c])
    if kind == 2:
        c, h = c1, c2
        return np.array([1 + h * (1 - c) / 2, c + h * (c - 1) / 2]), np.array([1.0, c])
    # peak: x + A (2 mix - 1) with A the second-order all-pass
    k = c2
    ap_b = np.array([k, (1 + k) * c1, 1.0])
    ap_a = np.array([1.0, (1 + k) * c1, k])
    w = 2 * mix - 1
    return ap_a + w * ap_b, ap_a


def main():
    coefficient_error = butter_error = ir_error = freqz_error = 0.0
    cases = 0
    for line in open(sys.argv[1]):
        p = line.split()
        if not p:
            continue
        if p[0] == "band":
            fs = float(p[1])
            kind = int(p[2])
            f, bw, gain, c1, c2, mix = map(float, p[3:9])
            passes = list(map(float, p[9:14]))
            ir = np.fromfile(p[14], dtype=np.float32).astype(np.float64)
            _, o1, o2, omix = own_coefficients(fs, kind, f, bw, gain)
            coefficient_error = max(coefficient_error, abs(omix - mix))
            if o1 is not None:
                coefficient_error = max(coefficient_error, abs(o1 - c1), abs(o2 - c2))
            else:
                b, a = signal.butter(2, f / (fs / 2), "low" if kind == 4 else "high")
                ours = np.array([passes[0], passes[1], passes[2], passes[3], passes[4]])
                butter_error = max(butter_error, float(np.max(np.abs(ours - np.r_[b, a[1:]]))))
            b, a = section(kind, c1, c2, mix, passes)
            x = np.zeros(len(ir))
            x[0] = 10000.0
            ref = signal.lfilter(b, a, x)
            ir_error = max(ir_error, float(np.max(np.abs(ref - ir))) / 10000.0)
            cases += 1
        elif p[0] == "total":
            fs = float(p[1])
            levels = np.fromfile(p[2], dtype=np.float32).astype(np.float64)
            count = int(p[3])
            expect = np.zeros(2049)
            at = 4
            for _ in range(count):
                kind = int(p[at])
                f, bw, gain, c1, c2, mix = map(float, p[at + 1:at + 7])
                passes = list(map(float, p[at + 7:at + 12]))
                at += 12
                b, a = section(kind, c1, c2, mix, passes)
                _, h = signal.freqz(b, a, worN=np.linspace(0, np.pi, 2049))
                mag = np.abs(h)
                if kind in (0, 3):
                    ref = mag[2047] if fs / 8 > f else mag[0]
                    ratio = mag / ref
                    floor = 0.01 / (10000 / 4096)
                else:
                    ratio = mag * 10000 / (2.5 * 4096)
                    floor = 0.01 / (10000 / 4096)
                expect += 20 * np.log10(np.maximum(ratio, floor))
            freqz_error = max(freqz_error, float(np.max(np.abs(expect - levels))))
            cases += 1
    print("coefficient_error %.9g" % coefficient_error)
    print("butter_error %.9g" % butter_error)
    print("ir_error %.9g" % ir_error)
    print("freqz_db_error %.9g" % freqz_error)
    print("cases %d" % cases)


if __name__ == "__main__":
    main()
