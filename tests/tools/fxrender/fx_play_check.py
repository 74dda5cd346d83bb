#!/usr/bin/python3
"""An effect as a person hears it: a movie file of one object with the echo in its chain is played
by movanto-play into the capture device, and the capture is held against sox's echo of the same
source with the same delays and gains. The mono source reaches the stereo mix at half level in
each channel, where the echo runs.
A pitch shift in the object's tempo slot, played the same way, is held against rubberband's
(-p) of the same tone: the same pitch, and the sound starts and ends within 10 ms of where
rubberband's does (the first block played holds the first stretched frames).
Usage: fx_play_check.py PATH_TO_FX_ARRANGEMENT PATH_TO_MOVANTO_PLAY [echo|pitch]"""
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
    if PART == "echo":
        for case in [(0.5, 4802, 2), (0.6, 4801, 3), (0.9, 41669, 4)]:
            run_case(work, *case)
    else:
        for semitones in (3, -5):
            run_pitch_case(work, semitones)

if failures:
    print(f"{len(failures)} failure(s)")
    sys.exit(1)
print("all passed")
