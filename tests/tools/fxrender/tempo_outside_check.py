#!/usr/bin/python3
"""Checks the tempo path's effects and the spline against outside tools.

Run with the fx_render tool as argument. Input is made by sox; the resample effect is compared
with numpy interp at the interpolator's positions and with `sox speed`, the tempo-pitch effect with
rubberband (-T, -p, -F), durations by the tone's extent, pitches by aubiopitch and formants by the
spectral centroid of a resonant buzz; every engine mode is run; the spline's value
pairs with scipy's natural cubic spline.
"""
import os
import subprocess
import sys
import tempfile

import numpy as np
from scipy.interpolate import CubicSpline

TOOL = sys.argv[1]
RATE = 44100
failures = []
passed = 0


def run(*args):
    subprocess.run([str(a) for a in args], check=True, stdout=subprocess.PIPE, stderr=subprocess.PIPE)


def check(ok, message):
    global passed
    passed += bool(ok)
    print(("ok   " if ok else "FAIL ") + message)
    if not ok:
        failures.append(message)


def load_raw(path):
    return np.fromfile(path, dtype=np.float32).reshape(-1, 2)


def wav_to_raw(wav, raw):
    run("sox", wav, "-t", "f32", "-r", RATE, "-c", 2, raw)


def raw_to_wav(raw, wav):
    run("sox", "-t", "f32", "-r", RATE, "-c", 2, raw, wav)


def extent(samples, threshold):
    """Seconds between the first and the last sample above the threshold (left channel)."""
    idx = np.nonzero(np.abs(samples[:, 0]) > threshold)[0]
    return (idx[-1] - idx[0]) / RATE if len(idx) else 0.0


def pitch_of(wav):
    out = subprocess.run(["aubiopitch", "-i", wav, "-r", str(RATE)], check=True,
                         stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True).stdout
    values = []
    for line in out.splitlines():
        parts = line.split()
        if len(parts) == 2 and float(parts[1]) > 50.0:
            values.append(float(parts[1]))
    return float(np.median(values)) if values else 0.0


def near(a, b, tolerance):
    return b != 0 and abs(a / b - 1.0) <= tolerance


with tempfile.TemporaryDirectory() as tmp:
    p = lambda name: os.path.join(tmp, name)

    # --- resample: numpy interp at (k + 1) x factor ---
    run("sox", "-n", "-r", RATE, "-c", 2, "-b", 32, "-e", "floating-point", p("sweep.wav"),
        "synth", 1, "sine", "300-3000", "sine", "1000", "vol", 0.5)
    wav_to_raw(p("sweep.wav"), p("sweep.f32"))
    x = load_raw(p("sweep.f32"))
    n = len(x)
    for factor, tolerance in ((0.5, 1e-6), (0.75, 1e-6), (1.25, 1e-6), (1.5, 1e-6),
                              (2.0, 1e-6), (2.0 ** (3 / 12), 1e-4)):
        run(TOOL, "resample", repr(factor), p("sweep.f32"), p("res.f32"), 999)
        y = load_raw(p("res.f32"))
        positions = (np.arange(len(y)) + 1) * np.float64(np.float32(factor))
        inside = positions < n - 1
        expected = np.stack([np.interp(positions[inside], np.arange(n), x[:, c]) for c in range(2)], axis=1)
        err = float(np.max(np.abs(y[inside] - expected)))
        check(err <= tolerance, f"resample {factor:.4f}: interp difference {err:.2e} <= {tolerance:g}")

    # --- resample: duration and pitch as sox speed ---
    run("sox", "-n", "-r", RATE, "-c", 2, "-b", 32, "-e", "floating-point", p("tone.wav"),
        "synth", 4, "sine", 440, "vol", 0.5, "pad", 0.25, 0.5)
    wav_to_raw(p("tone.wav"), p("tone.f32"))
    for factor in (0.8, 1.25, 2.0 ** (-5 / 12)):
        run(TOOL, "resample", repr(factor), p("tone.f32"), p("ours.f32"))
        raw_to_wav(p("ours.f32"), p("ours.wav"))
        run("sox", p("tone.wav"), p("sox.wav"), "speed", repr(factor))
        wav_to_raw(p("sox.wav"), p("sox.f32"))
        d_ours, d_sox = extent(load_raw(p("ours.f32")), 0.05), extent(load_raw(p("sox.f32")), 0.05)
        f_ours, f_sox = pitch_of(p("ours.wav")), pitch_of(p("sox.wav"))
        check(near(d_ours, d_sox, 0.01), f"resample {factor:.4f}: duration {d_ours:.4f} s, sox {d_sox:.4f} s")
        check(near(f_ours, f_sox, 0.01), f"resample {factor:.4f}: pitch {f_ours:.2f} Hz, sox {f_sox:.2f} Hz")

    # --- tempo-pitch: duration and pitch as rubberband ---
    for tempo, semitones in ((1.25, 0.0), (0.8, 0.0), (1.0, 3.0), (1.0, -4.0), (1.25, 2.0), (0.7, -2.0)):
        run(TOOL, "tempo", repr(tempo), repr(semitones), p("tone.f32"), p("ours.f32"))
        raw_to_wav(p("ours.f32"), p("ours.wav"))
        run("rubberband", "-q", "-T", repr(tempo), "-p", repr(semitones), p("tone.wav"), p("rb.wav"))
        wav_to_raw(p("rb.wav"), p("rb.f32"))
        d_ours, d_rb = extent(load_raw(p("ours.f32")), 0.05), extent(load_raw(p("rb.f32")), 0.05)
        f_ours, f_rb = pitch_of(p("ours.wav")), pitch_of(p("rb.wav"))
        label = f"tempo {tempo} pitch {semitones:+}"
        check(near(d_ours, d_rb, 0.01), f"{label}: duration {d_ours:.4f} s, rubberband {d_rb:.4f} s")
        check(near(f_ours, f_rb, 0.01), f"{label}: pitch {f_ours:.2f} Hz, rubberband {f_rb:.2f} Hz")
        check(near(d_ours, 4.0 / tempo, 0.01), f"{label}: duration {d_ours:.4f} s, expected {4.0 / tempo:.4f} s")

    # --- tempo-pitch: every engine mode keeps duration and pitch ---
    for algorithm in range(10):
        run(TOOL, "tempo", 1.25, 2.0, p("tone.f32"), p("ours.f32"), 1000, algorithm)
        raw_to_wav(p("ours.f32"), p("ours.wav"))
        d_ours, f_ours = extent(load_raw(p("ours.f32")), 0.05), pitch_of(p("ours.wav"))
        label = f"tempo 1.25 pitch +2 algorithm {algorithm}"
        check(near(d_ours, 3.2, 0.01), f"{label}: duration {d_ours:.4f} s, expected 3.2000 s")
        check(near(f_ours, 440.0 * 2 ** (2 / 12), 0.01), f"{label}: pitch {f_ours:.2f} Hz, expected 493.88 Hz")

    # --- formants: a 150 Hz buzz through a resonance at 1 kHz; its spectral centroid shows where
    # the envelope lies. Formant correction keeps it where rubberband -F keeps it; without, it
    # moves with the pitch; a formant shift moves it alone. ---
    run("sox", "-n", "-r", RATE, "-c", 2, "-b", 32, "-e", "floating-point", p("buzz.wav"),
        "synth", 3, "sawtooth", 150, "vol", 0.3, "bandpass", 1000, 150, "norm", -6)
    wav_to_raw(p("buzz.wav"), p("buzz.f32"))

    def centroid(raw):
        x = load_raw(raw)[RATE // 2:-RATE // 2, 0]
        spectrum = np.abs(np.fft.rfft(x * np.hanning(len(x))))
        freqs = np.fft.rfftfreq(len(x), 1.0 / RATE)
        band = (freqs > 100) & (freqs < 5000)
        return float(np.sum(freqs[band] * spectrum[band]) / np.sum(spectrum[band]))

    c_in = centroid(p("buzz.f32"))
    run("rubberband", "-q", "-3", "-F", "-p", 5, p("buzz.wav"), p("rbF.wav"))
    wav_to_raw(p("rbF.wav"), p("rbF.f32"))
    c_rb = centroid(p("rbF.f32"))
    run(TOOL, "tempo", 1.0, 5.0, p("buzz.f32"), p("kept.f32"), 1000, 0, 1)
    run(TOOL, "tempo", 1.0, 5.0, p("buzz.f32"), p("moved.f32"), 1000, 0, 0)
    run(TOOL, "tempo", 0.9, 0.0, p("buzz.f32"), p("shifted.f32"), 1000, 0, 0, 4)
    c_kept, c_moved, c_shifted = centroid(p("kept.f32")), centroid(p("moved.f32")), centroid(p("shifted.f32"))
    check(near(c_kept, c_rb, 0.05), f"formant kept: centroid {c_kept:.0f} Hz, rubberband -F {c_rb:.0f} Hz")
    check(near(c_kept, c_in, 0.08), f"formant kept: centroid {c_kept:.0f} Hz, input {c_in:.0f} Hz")
    check(c_moved > 1.2 * c_in, f"formant moved with the pitch: centroid {c_moved:.0f} Hz, input {c_in:.0f} Hz")
    check(near(c_shifted / c_in, 2 ** (4 / 12), 0.1),
          f"formant +4 semitones: centroid {c_shifted:.0f} Hz, input {c_in:.0f} Hz")
    buzz_pitch = pitch_of(p("buzz.wav"))
    raw_to_wav(p("shifted.f32"), p("shifted.wav"))
    check(near(pitch_of(p("shifted.wav")), buzz_pitch, 0.02), "formant shift keeps the pitch")

    # --- spline: value pairs against scipy's natural cubic spline ---
    rng = np.random.default_rng(7)
    for count in (2, 3, 12):
        xs = np.cumsum(rng.uniform(0.1, 3.0, count)) - 1.0
        ys = rng.uniform(-5.0, 5.0, count)
        np.savetxt(p("points.txt"), np.stack([xs, ys], axis=1), fmt="%.17g")
        ts = np.linspace(xs[0], xs[-1], 257)
        np.savetxt(p("positions.txt"), ts, fmt="%.17g")
        run(TOOL, "spline", p("points.txt"), p("positions.txt"), p("values.txt"))
        ours = np.loadtxt(p("values.txt"))
        theirs = CubicSpline(xs, ys, bc_type="natural")(ts)
        err = float(np.max(np.abs(ours - theirs)))
        check(err <= 1e-9, f"spline of {count} value pairs: difference {err:.2e} <= 1e-9")

print(f"{passed} passed, {len(failures)} failed")
sys.exit(1 if failures else 0)
