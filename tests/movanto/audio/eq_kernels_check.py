#!/usr/bin/env python3
"""Checks the equaliser kernels against scipy.signal.lfilter with the same coefficients.

Usage: eq_kernels_check.py <folder>. cases.json in the folder names, per case, the form, its
coefficient words, the sample type and the raw little-endian input and output files the test
wrote (interleaved stereo). Float outputs must agree within 1e-5, 16-bit ones within 1 LSB.
"""
import json
import pathlib
import sys

import numpy as np
from scipy import signal


def transfer(form, k):
    """(b, a) of a form from its coefficient words."""
    if form == 'peak':
        g, t, u, v, w = k[0], k[2], k[3], k[4], k[5]
        # x + all-pass, weighted: (v + w) x + (v - w) A(z) x with A = (t + u z^-1 + z^-2) / (1 + u z^-1 + t z^-2)
        b = g * np.array([(v + w) + (v - w) * t, 2 * v * u, (v + w) * t + (v - w)])
        return b, np.array([1.0, u, t])
    if form in ('lowshelf', 'highshelf'):
        g, a, h = k[0], k[1], k[2]
        if form == 'lowshelf':
            kk = (a + 1) * h * 0.5
            b0, b1 = 1 + kk, a + kk
        else:
            b0, b1 = h * (1 - a) * 0.5 + 1, a + h * (a - 1) * 0.5
        return g * np.array([b0, b1]), np.array([1.0, a])
    if form == 'biquad':
        return np.array([k[0], k[1], k[2]]), np.array([1.0, k[4], k[5]])
    raise ValueError(form)


def main():
    folder = pathlib.Path(sys.argv[1])
    cases = json.loads((folder / 'cases.json').read_text())
    failures = []
    for c in cases:
        k = np.array(c['words'], dtype=np.float32).astype(np.float64)
        b, a = transfer(c['form'], k)
        dtype = np.dtype('<f4') if c['type'] == 'float' else np.dtype('<i2')
        x = np.frombuffer((folder / c['input']).read_bytes(), dtype=dtype).reshape(-1, 2).astype(np.float64)
        got = np.frombuffer((folder / c['output']).read_bytes(), dtype=dtype).reshape(-1, 2).astype(np.float64)
        want = np.stack([signal.lfilter(b, a, x[:, ch]) for ch in range(2)], axis=1)
        if c['type'] == 'float':
            err = np.max(np.abs(got - want))
            limit = 1e-5
        else:
            clipped = np.clip(want, -32768, 32767)
            want = np.rint(clipped) if c['form'] == 'peak' else np.trunc(clipped)
            err = np.max(np.abs(got - want))
            limit = 1
        print(f"{c['name']}: largest difference {err:.3g}")
        if not err <= limit:
            failures.append(f"{c['name']}: {err} above {limit}")
    for f in failures:
        print('FAIL', f)
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
