#!/usr/bin/env python3
"""Checks that processed audio is the input delayed by a number of frames.

usage: delay_check.py input.raw output.raw dtype channels latency
dtype is a numpy type string ("<i2", "<f4"). The output must hold zeros for the first `latency`
frames and then the input exactly; the lag that best aligns the two (numpy cross-correlation of
the first channel) must be the latency too. Prints "lag=<n>"; exit 1 on any difference.
"""
import sys

import numpy as np


def main():
    src, dst, dtype, channels, latency = sys.argv[1:6]
    channels, latency = int(channels), int(latency)
    a = np.fromfile(src, dtype=dtype).reshape(-1, channels)
    b = np.fromfile(dst, dtype=dtype).reshape(-1, channels)
    if a.shape != b.shape:
        sys.exit("frames differ: %s against %s" % (a.shape, b.shape))
    if latency >= len(a):
        sys.exit("latency %d not shorter than %d frames" % (latency, len(a)))
    if np.any(b[:latency] != 0):
        sys.exit("output before the latency is not silent")
    if not np.array_equal(b[latency:], a[:len(a) - latency]):
        bad = np.argwhere(b[latency:] != a[:len(a) - latency])[0]
        sys.exit("output differs from the delayed input at frame %d" % (bad[0] + latency))
    x = a[:, 0].astype(np.float64)
    y = b[:, 0].astype(np.float64)
    n = 1 << int(np.ceil(np.log2(2 * len(x))))
    corr = np.fft.irfft(np.fft.rfft(y, n) * np.conj(np.fft.rfft(x, n)), n)[:len(x)]
    lag = int(np.argmax(corr))
    print("lag=%d" % lag)
    if lag != latency:
        sys.exit("best alignment at %d, not %d" % (lag, latency))


if __name__ == "__main__":
    main()
