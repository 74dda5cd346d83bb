#!/usr/bin/python3
"""Plays sox-made 16-bit WAVE files through movanto-play into the capture device and checks the
captured file with soxi and numpy: the source's format, its samples, a range, a loop, backwards,
and the refusals of bad input. Usage: movanto_play_test.py PATH_TO_MOVANTO_PLAY"""
import os
import subprocess
import sys
import tempfile
import wave

import numpy as np
from xvfb_support import run_checked

PLAYER = sys.argv[1]
failures = []


def check(ok, what):
    if not ok:
        failures.append(what)
        print("FAIL:", what)


def sox(*args):
    subprocess.run(["sox", *args], check=True)


def soxi(flag, path):
    return subprocess.run(["soxi", flag, path], check=True, capture_output=True, text=True).stdout.strip()


def frames(path):
    """The samples of a WAVE file as an array of frames by channels (read without sox)."""
    with wave.open(path, "rb") as w:
        assert w.getsampwidth() == 2, path
        data = np.frombuffer(w.readframes(w.getnframes()), dtype="<i2")
        return data.reshape(-1, w.getnchannels())


def play(work, source, *options):
    """Runs the player into a fresh capture file: (exit status, stderr, captured path)."""
    out = os.path.join(work, "capture.wav")
    if os.path.exists(out):
        os.remove(out)
    env = dict(os.environ, MOVANTO_AUDIO="capture:" + out, MOVANTO_HEADLESS="1")
    r = run_checked([PLAYER, *options, source], env=env, timeout=120)
    return r.returncode, r.stderr, out


def played_equals(out, want, what):
    """The capture starts with exactly want and holds only silence after it."""
    got = frames(out)
    check(got.shape[1] == want.shape[1], f"{what}: {got.shape[1]} channels, not {want.shape[1]}")
    check(len(got) >= len(want), f"{what}: {len(got)} frames captured, fewer than {len(want)}")
    n = min(len(got), len(want))
    if not np.array_equal(got[:n], want[:n]):
        first = int(np.argmax(np.any(got[:n] != want[:n], axis=1)))
        check(False, f"{what}: the samples differ first at frame {first}")
    check(not np.any(got[len(want):]), f"{what}: sound after the end of what was played")


with tempfile.TemporaryDirectory() as work:
    # Each format as sox makes it: the capture has the source's rate, channels and bits.
    for rate, channels in [(44100, 1), (22050, 2), (48000, 2)]:
        src = os.path.join(work, f"noise_{rate}_{channels}.wav")
        sox("-n", "-b", "16", "-r", str(rate), "-c", str(channels), src, "synth", "0.3", "whitenoise", "vol", "0.6")
        what = f"{rate} Hz, {channels} channels"
        status, err, out = play(work, src)
        check(status == 0, f"{what}: exit status {status}: {err}")
        if status != 0:
            continue
        for flag, want in [("-r", str(rate)), ("-c", str(channels)), ("-b", "16")]:
            check(soxi(flag, out) == want, f"{what}: soxi {flag} gives {soxi(flag, out)}, not {want}")
        played_equals(out, frames(src), what)

        # Backwards is sox's reverse.
        rev = os.path.join(work, "reverse.wav")
        sox(src, rev, "reverse")
        status, err, out = play(work, src, "--backwards")
        check(status == 0, f"{what} backwards: exit status {status}: {err}")
        if status == 0:
            played_equals(out, frames(rev), f"{what} backwards")

    src = os.path.join(work, "noise_44100_1.wav")
    whole = frames(src)
    # A range in samples or in seconds plays exactly that slice, forwards or backwards.
    for options, left, right, backwards in [
        (["--start", "1000", "--end", "3000"], 1000, 3000, False),
        (["--start", "0.1s", "--end", "0.2s"], 4410, 8820, False),
        (["--start", "5000"], 5000, len(whole), False),
        (["--end", "777"], 0, 777, False),
        (["--start", "1000", "--end", "3000", "--backwards"], 1000, 3000, True),
    ]:
        status, err, out = play(work, src, *options)
        check(status == 0, f"range {options}: exit status {status}: {err}")
        if status == 0:
            want = whole[left:right]
            played_equals(out, want[::-1] if backwards else want, f"range {options}")

    # A loop repeats the range exactly, at least the asked number of times.
    status, err, out = play(work, src, "--start", "300", "--end", "400", "--loop", "3")
    check(status == 0, f"loop: exit status {status}: {err}")
    if status == 0:
        got = frames(out)
        check(len(got) >= 300, f"loop: {len(got)} frames captured")
        check(np.array_equal(got[:300], np.tile(whole[300:400], (3, 1))), "loop: the rounds differ from the range")

    # Bad input: a clear message and a non-zero status, never a crash.
    text = os.path.join(work, "notes.wav")
    with open(text, "w") as f:
        f.write("hello, not a wave file\n")
    for args, message in [
        ([os.path.join(work, "absent.wav")], "No such file"),
        ([text], "not a WAVE file"),
        ([os.path.join(work, "absent.OVQ")], "No such file"),
        ([work], "not a file"),
        (["--start", "3000", "--end", "1000", src], "not within"),
        (["--end", "1000000", src], "not within"),
        (["--start", "-5", src], "not a position"),
        (["--loop", "0", src], "not a count"),
        ([], "usage"),
    ]:
        env = dict(os.environ, MOVANTO_AUDIO="capture:" + os.path.join(work, "bad.wav"), MOVANTO_HEADLESS="1")
        r = run_checked([PLAYER, *args], env=env, timeout=60)
        check(r.returncode > 0, f"{args}: exit status {r.returncode}")
        check(message in r.stderr, f"{args}: message {r.stderr!r} lacks {message!r}")

if failures:
    sys.exit(f"{len(failures)} checks failed")
print("all checks passed")
