#!/usr/bin/python3
"""Outside check of the waveshaping distortion.

Argument: a folder holding noise.raw and sine.raw (made by sox: 16-bit stereo white noise and a
1 kHz mono sine at -1 dB, 44100 Hz), cases.txt (lines "file distortion threshold-dB volume-dB", the
effect's output on the noise) and harmN.raw (the easy distortion at "distortion" N on the sine).
1. Every case equals a numpy model of the curve (in double precision) within one 16-bit step.
2. The harmonic distortion of the sine grows with "distortion", as it grows with the gain of
   sox overdrive on the same sine."""
import os
import subprocess
import sys
import tempfile

import numpy as np


def output_gain(volume):
    v = 3.0 * volume if volume < 0 else volume
    return 2.0 ** (v / 6.0)


def model(x, d, threshold, volume):
    x = x.astype(np.float64)
    g = output_gain(volume)
    if d <= 0:
        if g == 1.0:
            return x
        return np.clip(np.rint(x * g), -32768, 32767)
    a_gain = 10.0 ** (0.2 * d)
    t = 10.0 ** (threshold * 0.05) * 32768.0
    k = t / a_gain
    w1, w2 = (100.0 - d) * 0.01, d * 0.01
    a = np.abs(x)
    dd = np.maximum(a - k, 0.0)
    r = dd / (32768.0 - k) if 32768.0 > k else 0.0 * dd
    y = np.where(a < k, a * a_gain, (np.sqrt(r + 0.01) - 0.1) * w2 * 32700.0 + dd * w1 + t)
    y = np.minimum(y * g, 32767.0)
    return np.trunc(np.where(x > 0, y, -y))


def thd(x):
    x = x.astype(np.float64)[:44100]
    spectrum = np.abs(np.fft.rfft(x * np.hanning(len(x))))
    def band(f):
        return np.sqrt(np.sum(spectrum[f - 3:f + 4] ** 2))
    fundamental = band(1000)
    harmonics = np.sqrt(sum(band(1000 * h) ** 2 for h in range(2, 21)))
    return harmonics / fundamental


def main():
    folder = sys.argv[1]
    failures = []
    noise = np.fromfile(os.path.join(folder, "noise.raw"), dtype="<i2")
    with open(os.path.join(folder, "cases.txt")) as f:
        for line in f:
            name, d, threshold, volume = line.split()
            ours = np.fromfile(os.path.join(folder, name), dtype="<i2").astype(np.float64)
            expected = model(noise, float(d), float(threshold), float(volume))
            worst = float(np.max(np.abs(ours - expected)))
            print("%s (distortion %s, threshold %s dB, volume %s dB): largest difference %g" %
                  (name, d, threshold, volume, worst))
            if worst > 1.0:
                failures.append("%s differs from the model by %g" % (name, worst))

    levels = sorted(int(n[4:-4]) for n in os.listdir(folder) if n.startswith("harm"))
    ours = [thd(np.fromfile(os.path.join(folder, "harm%d.raw" % n), dtype="<i2")) for n in levels]
    sine = os.path.join(folder, "sine.raw")
    raw = ["-t", "raw", "-r", "44100", "-c", "1", "-b", "16", "-e", "signed-integer"]
    peer = []
    gains = [0, 4, 8, 12, 16, 20]
    for g in gains:
        with tempfile.NamedTemporaryFile(suffix=".raw") as out:
            subprocess.run(["sox", "-D", "-V1"] + raw + [sine] + raw + [out.name, "overdrive", str(g)], check=True)
            peer.append(thd(np.fromfile(out.name, dtype="<i2")))
    print("distortion", levels, "THD", ["%.4f" % v for v in ours])
    print("overdrive gain", gains, "THD", ["%.4f" % v for v in peer])
    if ours[0] > 1e-3:
        failures.append("distortion 0 adds harmonics (THD %.4f)" % ours[0])
    if any(b <= a for a, b in zip(ours, ours[1:])):
        failures.append("harmonics do not grow with distortion: %s" % ours)
    if any(b <= a for a, b in zip(peer, peer[1:])):
        failures.append("harmonics of sox overdrive do not grow with its gain: %s" % peer)
    for f in failures:
        print("FAIL", f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
