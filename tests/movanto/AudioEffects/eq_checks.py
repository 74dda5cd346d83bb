#!/usr/bin/python3
"""Outside checks of the filter, equaliser and meter effects, written from their formulas with
numpy/scipy and beside sox and the swh LADSPA plug-ins. Each subcommand prints "name value" lines
that the C++ test reads.

  fft <in.f32> <out.f32> <n>...          our transforms against numpy.fft.rfft (max relative error)
  peaking <ir.f32> <fs> <f0 B gainDb>... impulse response against scipy freqz of the sections
                                         built from the coefficient formulas; centre gains of a
                                         single band beside sox equalizer and swh singlePara
  records <ir.f32> <fs> <words.f32> <functions> <volume>
                                         impulse response against freqz of the designed records
  pass <in.wav> <ours.f32> <lowpass|highpass> <f> <q>
                                         our output against sox lowpass/highpass
  meters <in.wav> <fs>                   sox stats peaks and the band levels from numpy rfft
"""
import math
import os
import subprocess
import sys
import tempfile

import numpy as np
from scipy import signal
from scipy.io import wavfile


def read_f32(path):
    return np.fromfile(path, dtype=np.float32).astype(np.float64)


def peaking_section(f0, bandwidth, gain_db, fs):
    """(b, a) of one peaking section: all-pass a of w = g0 x, y = (w + a) d + (w - a)(1 - d)."""
    g = 10.0 ** (gain_db * 0.05)
    d = 1.0 / (g + 1.0)
    k1 = -math.cos(6.28318 * f0 / fs)
    k2 = math.exp(-6.28318 * bandwidth / fs)
    u = k1 * (1.0 + k2)
    ap_b = np.array([k2, u, 1.0])
    ap_a = np.array([1.0, u, k2])
    # the measured normalisation: 512 samples of an impulse of 10000, bin 255 or bin 0
    x = np.zeros(512)
    x[0] = 10000.0
    a_out = np.zeros(512)
    x1 = x2 = y1 = y2 = 0.0
    for i in range(512):
        a = k2 * x[i] + x2 + u * x1 - u * y1 - k2 * y2
        x2, x1 = x1, x[i]
        y2, y1 = y1, (0.0 if abs(a) < 0.001 else a)
        a_out[i] = a
    y = (x - a_out) * (1 - d) + d * (x + a_out)
    mag = np.abs(np.fft.rfft(y)) / 512
    ref = mag[255] if fs * 0.125 > f0 else mag[0]
    g0 = 10000.0 / ref / 512
    # y = g0 [ d (1 + A) + (1 - d)(1 - A) ] x
    b = g0 * (d * (ap_a + ap_b) + (1 - d) * (ap_a - ap_b))
    return b, ap_a


def response_db(ir, fs, freqs):
    n = len(ir)
    spectrum = np.fft.rfft(ir)
    bins = np.fft.rfftfreq(n, 1.0 / fs)
    idx = np.searchsorted(bins, freqs)
    return 20 * np.log10(np.abs(spectrum[idx]) + 1e-300), bins[idx]


def tone_gain(path_in, path_out, f, fs):
    _, x = wavfile.read(path_in)
    _, y = wavfile.read(path_out)
    x = x.astype(np.float64)
    y = y.astype(np.float64)
    if y.ndim > 1:
        y = y[:, 0]
    if x.ndim > 1:
        x = x[:, 0]
    half, end = len(x) // 2, len(x)  # the steady part, within the input's length
    return 20 * math.log10(np.sqrt(np.mean(y[half:end] ** 2)) / np.sqrt(np.mean(x[half:end] ** 2)))


def cmd_fft(args):
    data = read_f32(args[0])
    out = read_f32(args[1])
    pos_in = pos_out = 0
    worst = 0.0
    for n in map(int, args[2:]):
        x = data[pos_in:pos_in + n]
        ours = out[pos_out:pos_out + n + 2]
        pos_in += n
        pos_out += n + 2
        ref = np.fft.rfft(x)
        got = ours[0::2] + 1j * ours[1::2]
        worst = max(worst, np.max(np.abs(got - ref)) / max(1e-30, np.max(np.abs(ref))))
    print("fft_max_relative_error", worst)


def cmd_peaking(args):
    ir = read_f32(args[0])
    fs = int(args[1])
    bands = [tuple(map(float, args[i:i + 3])) for i in range(2, len(args), 3)]
    freqs = np.geomspace(30, 0.45 * fs, 400)
    ours_db, at = response_db(ir, fs, freqs)
    total = np.zeros(len(at))
    for f0, bw, gain in bands:
        b, a = peaking_section(f0, bw, gain, fs)
        _, h = signal.freqz(b, a, worN=at, fs=fs)
        total += 20 * np.log10(np.abs(h))
    print("freqz_max_db", float(np.max(np.abs(total - ours_db))))
    if len(bands) != 1:
        return
    f0, bw, gain = bands[0]
    # our gain at the centre, straight from the impulse response
    n = np.arange(len(ir))
    ours_centre = 20 * math.log10(abs(np.sum(ir * np.exp(-2j * math.pi * f0 * n / fs))))
    print("centre_ours", ours_centre)
    with tempfile.TemporaryDirectory() as tmp:
        t = np.arange(fs * 2) / fs
        tone = np.round(3000 * np.sin(2 * math.pi * f0 * t)).astype(np.int16)
        src = os.path.join(tmp, "tone.wav")
        wavfile.write(src, fs, tone)
        out = os.path.join(tmp, "sox.wav")
        subprocess.run(["sox", "-D", src, out, "equalizer",
                        str(f0), "1q", str(gain)], check=True)
        print("centre_sox", tone_gain(src, out, f0, fs))
        out = os.path.join(tmp, "swh.wav")
        octaves = 2 * math.asinh(1 / 2) / math.log(2)  # the bandwidth of Q 1, in octaves
        r = subprocess.run(["applyplugin", src, out, "/usr/lib/ladspa/single_para_1203.so",
                            "singlePara", str(gain), str(f0), str(octaves)], capture_output=True)
        if r.returncode == 0 and os.path.exists(out):
            print("centre_swh", tone_gain(src, out, f0, fs))


def record_section(words, function):
    w = words
    if function in (1, 2):
        a, h, g = w[1], w[2], w[0]
        if function == 2:
            b0 = h * (1 - a) * 0.5 + 1
            b1 = a + h * (a - 1) * 0.5
        else:
            k = (a + 1) * h * 0.5
            b0, b1 = 1 + k, a + k
        return g * np.array([b0, b1]), np.array([1.0, a])
    if function in (4, 5):
        return np.array([w[0], w[1], w[2]]), np.array([1.0, w[4], w[5]])
    g, t, u, v, dd = w[0], w[2], w[3], w[4], w[5]
    ap_b = np.array([t, u, 1.0])
    ap_a = np.array([1.0, u, t])
    return g * (v * (ap_a + ap_b) + dd * (ap_a - ap_b)), ap_a


def cmd_records(args):
    ir = read_f32(args[0])
    fs = int(args[1])
    words = read_f32(args[2]).reshape(-1, 15)
    functions = [int(v) for v in args[3].split(",")]
    volume = float(args[4])
    freqs = np.geomspace(30, 0.45 * fs, 400)
    ours_db, at = response_db(ir, fs, freqs)
    total = np.full(len(at), volume)
    for rec, fn in zip(words, functions):
        if fn < 0:
            continue
        b, a = record_section(rec, fn)
        _, h = signal.freqz(b, a, worN=at, fs=fs)
        total += 20 * np.log10(np.abs(h))
    print("freqz_max_db", float(np.max(np.abs(total - ours_db))))


def cmd_pass(args):
    src, ours_path, kind, f, q = args
    ours = read_f32(ours_path)
    with tempfile.TemporaryDirectory() as tmp:
        out = os.path.join(tmp, "sox.wav")
        subprocess.run(["sox", "-D", src, "-e", "floating-point", "-b", "32", out, kind, f, q + "q"], check=True)
        _, y = wavfile.read(out)
    y = y.astype(np.float64).reshape(-1)
    n = min(len(y), len(ours))
    print("pass_max_difference", float(np.max(np.abs(y[:n] - ours[:n]))))


def cmd_meters(args):
    src, fs = args[0], int(args[1])
    r = subprocess.run(["sox", src, "-n", "stats"], capture_output=True, text=True, check=True)
    for line in r.stderr.splitlines():
        if line.startswith("Pk lev dB"):
            parts = line.split()
            print("sox_peak_left", parts[-2])
            print("sox_peak_right", parts[-1])
    _, x = wavfile.read(src)
    x = x.astype(np.float64)
    n = 2048
    edges = [115, 240, 455, 700, 900, 2000, 4500, 9000, 14000, 20000]
    weights = [0.25, 0.8, 1.2, 1.6, 1.9, 2.2, 3.0, 6.0, 10.0, 18.0]
    for c, name in ((0, "left"), (1, "right")):
        mag = np.abs(np.fft.rfft(x[:n, c])) / n
        levels = []
        band, m = 0, 0.0
        for i in range(1, n // 2 + 1):
            m = max(m, mag[i])
            if (i + 1) * fs // n > edges[band]:
                levels.append(int(min(32767.0, m * weights[band] * 8)))
                m = 0.0
                band += 1
                if band == 10:
                    break
        levels += [0] * (10 - len(levels))
        print("bands_" + name, ",".join(map(str, levels)))


if __name__ == "__main__":
    {"fft": cmd_fft, "peaking": cmd_peaking, "records": cmd_records, "pass": cmd_pass,
     "meters": cmd_meters}[sys.argv[1]](sys.argv[2:])
