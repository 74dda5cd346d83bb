#!/usr/bin/python3
"""An effect as a person hears it: a movie file of one object with the echo in its chain is played
by movanto-play into the capture device, and the capture is held against sox's echo of the same
source with the same delays and gains. The mono source reaches the stereo mix at half level in
each channel, where the echo runs.
A pitch shift in the object's tempo slot, played the same way, is held against rubberband's
(-p) of the same tone: the same pitch, and the sound starts and ends within 10 ms of where
rubberband's does (the first block played holds the first stretched frames).
The four-band equaliser on the object, played by movanto-play and mixed down by movanto-export,
is held against sox's equalizer with the same centres, gains and qualities: the gain at each
band's centre (a tone there, measured by FFT against the dry source) within 0.5 dB of sox's. The
program's bands are peaking sections of another design than sox's biquad: their shapes differ away
from the centres, their centre gains do not.
Usage: fx_play_check.py PATH_TO_FX_ARRANGEMENT PATH_TO_MOVANTO_PLAY [echo|pitch|eq PATH_TO_MOVANTO_EXPORT]"""
import os
import subprocess
import sys
import tempfile
import wave

import numpy as np

MAKER, PLAYER = sys.argv[1], sys.argv[2]
PART = sys.argv[3] if len(sys.argv) > 3 else "echo"
RATE = 48000
failures = []


def check(ok, what):
    if not ok:
        failures.append(what)
        print("FAIL:", what)


def frames16(path):
    with wave.open(path, "rb") as w:
        assert w.getsampwidth() == 2, path
        data = np.frombuffer(w.readframes(w.getnframes()), dtype="<i2").astype(np.float64)
        return data.reshape(-1, w.getnchannels())


def raw_float(path, channels):
    return np.fromfile(path, dtype="<f4").astype(np.float64).reshape(-1, channels)


def play(work, what, source, *effect):
    """The capture of movanto-play playing a movie of the source with the effect; None on failure."""
    movie = os.path.join(work, "fx.ovq")
    r = subprocess.run([MAKER, source, movie, *map(str, effect)], capture_output=True, text=True, timeout=120)
    check(r.returncode == 0, f"{what}: the movie file was not made: {r.stderr}")
    if r.returncode != 0:
        return None
    capture = os.path.join(work, "capture.wav")
    if os.path.exists(capture):
        os.remove(capture)
    env = dict(os.environ, MOVANTO_AUDIO="capture:" + capture, MOVANTO_HEADLESS="1")
    r = subprocess.run([PLAYER, movie], env=env, capture_output=True, text=True, timeout=120)
    check(r.returncode == 0 and os.path.exists(capture), f"{what}: the player failed: {r.stderr}")
    return frames16(capture) if r.returncode == 0 and os.path.exists(capture) else None


def band_gains(x, dry, freqs):
    """The gain in dB of x over dry at each frequency, from one second in the middle."""
    n = RATE // 2
    window = np.hanning(n)
    out = []
    for f in freqs:
        k = int(round(f * n / RATE))
        got = np.abs(np.fft.rfft(x[RATE // 4:RATE // 4 + n] * window))[k]
        ref = np.abs(np.fft.rfft(dry[RATE // 4:RATE // 4 + n] * window))[k]
        out.append(20 * np.log10(got / ref))
    return out


def run_eq_case(work, exporter, bands):
    """bands: (gain dB, centre Hz, quality) for Low, Mid1, Mid2, High."""
    what = "equaliser " + ", ".join(f"{g:+g} dB at {f:g} Hz" for g, f, _ in bands)
    freqs = [f for _, f, _ in bands]
    t = np.arange(RATE * 3 // 2) / RATE
    tone = sum(np.sin(2 * np.pi * f * t + i) for i, f in enumerate(freqs)) * 0.12
    source = os.path.join(work, "tones.wav")
    with wave.open(source, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(np.round(tone * 32767).astype("<i2").tobytes())
    args = [v for band in bands for v in band]
    sox_path = os.path.join(work, "sox_eq.f32")
    eq = []
    for g, f, q in bands:
        eq += ["equalizer", repr(f), f"{q}q", repr(g)]
    subprocess.run(["sox", source, "-t", "f32", "-e", "floating-point", sox_path, "remix", "1v0.5", *eq],
                   check=True, capture_output=True)
    dry = frames16(source)[:, 0] * 0.5
    expected = band_gains(raw_float(sox_path, 1)[:, 0] * 32768.0, dry, freqs)
    played = play(work, what + " (played)", source, "eq", *args)
    movie = os.path.join(work, "fx.ovq")
    mixed_path = os.path.join(work, "mixdown.wav")
    r = subprocess.run([exporter, movie, mixed_path], capture_output=True, text=True,
                       timeout=120, env=dict(os.environ, MOVANTO_HEADLESS="1"))
    check(r.returncode == 0 and os.path.exists(mixed_path), f"{what}: the mixdown failed: {r.stderr}")
    mixed = frames16(mixed_path) if r.returncode == 0 and os.path.exists(mixed_path) else None
    for name, got in (("played", played), ("mixed down", mixed)):
        if got is None or len(got) < RATE:
            check(False, f"{what}: nothing was {name}")
            continue
        for channel in range(got.shape[1]):
            gains = band_gains(got[:, channel], dry, freqs)
            for (g, f, _), ours, theirs in zip(bands, gains, expected):
                print(f"{what}, {name}, channel {channel}: {f:g} Hz {ours:+.2f} dB, sox {theirs:+.2f} dB")
                check(abs(ours - theirs) <= 0.5, f"{what}, {name}: {ours:+.2f} dB at {f:g} Hz, sox {theirs:+.2f} dB")


def run_case(work, mix, delay, feedback):
    what = f"dry/wet {mix}, delay {delay}, feedback {feedback}"
    source = os.path.join(work, "in.wav")
    subprocess.run(["sox", "-n", "-r", str(RATE), "-c", "1", "-b", "16", source,
                    "synth", "1", "whitenoise", "vol", "0.3", "pad", "0.01", "0"], check=True)
    got = play(work, what, source, "echo", mix, delay, feedback)
    if got is None:
        return
    # The echo runs on the stereo mix: the tap step is delay - 2 interleaved samples taken down
    # to whole frames; the k-th tap has the gain mix^k / N, N = 1 + sum of mix^k.
    step = (delay - 2) // 2
    norm = 1.0 + sum(mix ** k for k in range(1, feedback + 1))
    echo = ["echo", "1", "1"]
    for k in range(1, feedback + 1):
        # Half a frame more than the tap, which sox's milliseconds cut down to the tap.
        echo += [repr((k * step + 0.5) * 1000.0 / RATE), repr(mix ** k / norm)]
    remix = ["remix", "1v0.5", "1v0.5"]
    expected_path = os.path.join(work, "sox.f32")
    r = subprocess.run(["sox", source, "-t", "f32", "-e", "floating-point", expected_path, *remix, *echo],
                       capture_output=True, text=True)
    check(r.returncode == 0, f"{what}: sox failed: {r.stderr}")
    expected = raw_float(expected_path, 2) * 32768.0
    n = RATE + int(0.01 * RATE)
    check(got.shape[1] == 2 and len(got) >= n, f"{what}: capture of {got.shape}, not {n} stereo frames")
    if got.shape[1] != 2 or len(got) < n:
        return
    worst = float(np.max(np.abs(got[:n] - np.clip(expected[:n], -32768, 32767))))
    print(f"{what}: largest difference from sox {worst:.2f} LSB")
    check(worst <= 1.0, f"{what}: {worst:.2f} LSB from sox's echo")
    # The echo is there: the capture is not the dry source.
    dry = np.repeat(frames16(source)[:n], 2, axis=1) * 0.5
    check(float(np.max(np.abs(got[:n] - dry))) > 100, f"{what}: no echo in what was played")


def extent_and_pitch(x):
    """First and last frame above a tenth of the peak, and the spectral peak of the middle (Hz)."""
    loud = np.nonzero(np.abs(x) > 0.1 * np.max(np.abs(x)))[0]
    middle = x[RATE // 10:RATE * 9 // 10]
    spectrum = np.abs(np.fft.rfft(middle * np.hanning(len(middle)), 8 * len(middle)))
    return int(loud[0]), int(loud[-1]), float(np.argmax(spectrum)) * RATE / (8 * len(middle))


def run_pitch_case(work, semitones):
    what = f"pitch {semitones:+d} semitones"
    source = os.path.join(work, "tone.wav")
    subprocess.run(["sox", "-n", "-r", str(RATE), "-c", "1", "-b", "16", source,
                    "synth", "1", "sine", "440", "vol", "0.5", "pad", "0.01", "0"], check=True)
    reference = os.path.join(work, "rb.wav")
    subprocess.run(["rubberband", "-q", "-p", str(semitones), source, reference], check=True,
                   capture_output=True)
    got = play(work, what, source, "pitch", semitones)
    got = got[:, 0] if got is not None else None
    if got is None or np.max(np.abs(got)) == 0:
        check(False, f"{what}: nothing was played")
        return
    first, last, pitch = extent_and_pitch(got)
    rb_first, rb_last, rb_pitch = extent_and_pitch(frames16(reference)[:, 0])
    print(f"{what}: {pitch:.2f} Hz from frame {first} to {last}; rubberband {rb_pitch:.2f} Hz from {rb_first} to {rb_last}")
    check(abs(pitch - rb_pitch) <= 0.005 * rb_pitch, f"{what}: {pitch:.2f} Hz, rubberband {rb_pitch:.2f} Hz")
    check(abs(first - rb_first) <= RATE // 100, f"{what}: the sound starts at frame {first}, rubberband's at {rb_first}")
    check(abs(last - rb_last) <= RATE // 100, f"{what}: the sound ends at frame {last}, rubberband's at {rb_last}")


with tempfile.TemporaryDirectory() as work:
    if PART == "eq":
        exporter = sys.argv[4]
        run_eq_case(work, exporter, [(9, 125, 4), (-9, 1000, 4), (6, 4000, 4), (-6, 12000, 4)])
        run_eq_case(work, exporter, [(-12, 100, 3), (4, 500, 3), (-4, 2500, 3), (12, 12000, 3)])
    elif PART == "echo":
        for case in [(0.5, 4802, 2), (0.6, 4801, 3), (0.9, 41669, 4)]:
            run_case(work, *case)
    else:
        for semitones in (3, -5):
            run_pitch_case(work, semitones)

if failures:
    print(f"{len(failures)} failure(s)")
    sys.exit(1)
print("all passed")
