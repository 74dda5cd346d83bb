#!/usr/bin/python3
"""An effect as a person hears it: a movie file of one object with the echo in its chain is played
by movanto-play into the capture device, and the capture is held against sox's echo of the same
source with the same delays and gains. The mono source reaches the stereo mix at half level in
each channel, where the echo runs.
Usage: fx_play_check.py PATH_TO_FX_ARRANGEMENT PATH_TO_MOVANTO_PLAY"""
import os
import subprocess
import sys
import tempfile
import wave

import numpy as np

MAKER, PLAYER = sys.argv[1], sys.argv[2]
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


def run_case(work, mix, delay, feedback):
    what = f"dry/wet {mix}, delay {delay}, feedback {feedback}"
    source = os.path.join(work, "in.wav")
    subprocess.run(["sox", "-n", "-r", str(RATE), "-c", "1", "-b", "16", source,
                    "synth", "1", "whitenoise", "vol", "0.3", "pad", "0.01", "0"], check=True)
    movie = os.path.join(work, "echo.ovq")
    r = subprocess.run([MAKER, source, movie, "echo", str(mix), str(delay), str(feedback)],
                       capture_output=True, text=True, timeout=120)
    check(r.returncode == 0, f"{what}: the movie file was not made: {r.stderr}")
    if r.returncode != 0:
        return
    capture = os.path.join(work, "capture.wav")
    if os.path.exists(capture):
        os.remove(capture)
    env = dict(os.environ, MOVANTO_AUDIO="capture:" + capture, MOVANTO_HEADLESS="1")
    r = subprocess.run([PLAYER, movie], env=env, capture_output=True, text=True, timeout=120)
    check(r.returncode == 0 and os.path.exists(capture), f"{what}: the player failed: {r.stderr}")
    if r.returncode != 0 or not os.path.exists(capture):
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
    got = frames16(capture)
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


with tempfile.TemporaryDirectory() as work:
    for case in [(0.5, 4802, 2), (0.6, 4801, 3), (0.9, 41669, 4)]:
        run_case(work, *case)

if failures:
    print(f"{len(failures)} failure(s)")
    sys.exit(1)
print("all passed")
