#!/usr/bin/env python3
"""Measures the reverb's decay time from its impulse response by Schroeder's backward integration.

Usage: reverb_decay_check.py <folder> <set time in ms>. ir.bin in the folder holds the float
stereo impulse response at 44100 Hz. The time at which the energy decay curve has fallen 60 dB
(taken from its -5 ... -35 dB stretch, extrapolated, so that the noise floor of the float tail
does not bend it) must lie within 15 % of the set time.
"""
import pathlib
import sys

import numpy as np

RATE = 44100


def main():
    folder = pathlib.Path(sys.argv[1])
    target = float(sys.argv[2]) / 1000.0
    ir = np.frombuffer((folder / 'ir.bin').read_bytes(), dtype='<f4').reshape(-1, 2).astype(np.float64)
    energy = (ir ** 2).sum(axis=1)
    edc = np.cumsum(energy[::-1])[::-1]
    db = 10 * np.log10(edc / edc[0] + 1e-300)
    t = np.arange(len(db)) / RATE
    fit = (db <= -5) & (db >= -35)
    slope, _ = np.polyfit(t[fit], db[fit], 1)
    t60 = -60.0 / slope
    direct = t[np.argmax(db <= -60)] if (db <= -60).any() else float('inf')
    print(f'T60 {t60:.3f} s from -5..-35 dB, -60 dB reached at {direct:.3f} s, set {target:.3f} s')
    if abs(t60 - target) > 0.15 * target:
        print('FAIL: decay time off by more than 15 %')
        return 1
    return 0


if __name__ == '__main__':
    sys.exit(main())
