#!/usr/bin/python3
"""Plays sox-made WAVE files and ffmpeg-made MP3 and Ogg Vorbis files through movanto-play into the
capture device and checks the captured file with soxi and numpy: the source's format, its samples
(against sox's 16-bit rendition, ffmpeg's decode and mpg123's gapless one), a range, a loop,
backwards, the refusals of bad input and, under valgrind, that nothing leaks. Usage:
movanto_play_test.py PATH_TO_MOVANTO_PLAY [PART...], a part being formats, coded, ranges, refusals or
leaks (all when none is named)."""
import os
import subprocess
import sys
import tempfile

import numpy as np
from xvfb_support import run_checked

from sound_files import frames, sox, soxi

PLAYER = sys.argv[1]
PARTS = sys.argv[2:] or ["formats", "coded", "ranges", "refusals", "leaks"]
failures = []


def check(ok, what):
    if not ok:
        failures.append(what)
        print("FAIL:", what)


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


def noise(work, rate, channels):
    """A 0.3-second 16-bit white noise file as sox makes it (made once per work folder)."""
    src = os.path.join(work, f"noise_{rate}_{channels}.wav")
    if not os.path.exists(src):
        sox("-n", "-b", "16", "-r", str(rate), "-c", str(channels), src, "synth", "0.3", "whitenoise", "vol", "0.6")
    return src


def formats(work):
    # Each format as sox makes it: the capture has the source's rate, channels and bits.
    for rate, channels in [(44100, 1), (22050, 2), (48000, 2)]:
        src = noise(work, rate, channels)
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

    # Wider WAVE files play at the output's 16 bits: within 1 of sox's own 16-bit rendition
    # (undithered), 8-bit ones sample for sample.
    for bits, encoding, rate, channels in [(8, "unsigned-integer", 44100, 1), (24, "signed-integer", 48000, 2),
                                          (24, "signed-integer", 44100, 1), (32, "signed-integer", 48000, 2),
                                          (32, "floating-point", 44100, 2), (32, "floating-point", 48000, 1)]:
        what = f"{bits}-bit {encoding}, {rate} Hz, {channels} channels"
        src = os.path.join(work, f"wide_{bits}_{encoding}_{rate}_{channels}.wav")
        sox("-n", "-b", str(bits), "-e", encoding, "-r", str(rate), "-c", str(channels), src,
            "synth", "0.3", "whitenoise", "vol", "0.6")
        ref = os.path.join(work, "ref16.wav")
        sox("-D", src, "-b", "16", "-e", "signed-integer", ref)
        status, err, out = play(work, src)
        check(status == 0, f"{what}: exit status {status}: {err}")
        if status != 0:
            continue
        check(soxi("-r", out) == str(rate) and soxi("-c", out) == str(channels), f"{what}: format of the capture")
        got, want = frames(out).astype(int), frames(ref).astype(int)
        check(len(got) >= len(want), f"{what}: {len(got)} frames captured, fewer than {len(want)}")
        worst = int(np.abs(got[:len(want)] - want).max()) if len(got) >= len(want) else -1
        check(0 <= worst <= (0 if bits == 8 else 1), f"{what}: {worst} from sox's 16 bits")
        check(not np.any(got[len(want):]), f"{what}: sound after the end")


def coded(work):
    # MP3 and Ogg Vorbis files as ffmpeg encodes them play what the outside decoders give: the same
    # length (the last frame sounds, nothing after it) and correlation of at least 0.999. MP3 is
    # ffmpeg's decode; Ogg is the Xiph decoder's (oggdec), which keeps to the stream's granule
    # positions where ffmpeg's Vorbis decode adds or drops a block at the ends.
    for ext, codec, rate, channels in [("mp3", "libmp3lame", 44100, 2), ("mp3", "libmp3lame", 48000, 1),
                                       ("mp3", "libmp3lame", 22050, 2), ("ogg", "libvorbis", 44100, 2),
                                       ("ogg", "libvorbis", 48000, 1)]:
        what = f"{ext}, {rate} Hz, {channels} channels"
        src = os.path.join(work, f"coded_{rate}_{channels}.{ext}")
        subprocess.run(["ffmpeg", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                        "sine=frequency=330:duration=0.8,volume=0.5", "-f", "lavfi", "-i",
                        "anoisesrc=duration=0.8:amplitude=0.2", "-filter_complex", "amix=inputs=2",
                        "-ar", str(rate), "-ac", str(channels), "-c:a", codec, src], check=True)
        decoder = (["ffmpeg", "-loglevel", "error", "-i", src, "-f", "s16le", "-"] if ext == "mp3" else
                   ["oggdec", "-Q", "-R", "-b", "16", "-e", "0", "-s", "1", "-o", "-", src])
        pcm = subprocess.run(decoder, check=True, capture_output=True).stdout
        want = np.frombuffer(pcm, dtype="<i2").reshape(-1, channels).astype(float)
        status, err, out = play(work, src)
        check(status == 0, f"{what}: exit status {status}: {err}")
        if status != 0:
            continue
        check(soxi("-r", out) == str(rate) and soxi("-c", out) == str(channels), f"{what}: format of the capture")
        got = frames(out).astype(float)
        n = len(want)
        check(len(got) >= n, f"{what}: {len(got)} frames captured, fewer than {n}")
        if len(got) < n:
            continue
        check(np.any(got[n - 1]) and not np.any(got[n:]), f"{what}: the sound does not end after {n} frames")
        r = np.corrcoef(got[:n].ravel(), want.ravel())[0, 1]
        check(r >= 0.999, f"{what}: correlation {r:.6f} with the outside decode")
        if ext == "mp3":
            # mpg123's gapless decode: the same samples from the first one on, within 1 of its rounding.
            pcm = subprocess.run(["mpg123", "-q", "-e", "s16", "-O", "-", src], check=True,
                                 capture_output=True).stdout
            gapless = np.frombuffer(pcm, dtype="<i2").reshape(-1, channels).astype(float)
            check(len(gapless) == n, f"{what}: mpg123 decodes {len(gapless)} frames, ffmpeg {n}")
            m = min(len(gapless), n)
            worst = np.abs(got[:m] - gapless[:m]).max()
            check(worst <= 1, f"{what}: {worst:.0f} from mpg123's gapless decode")


def ranges(work):
    src = noise(work, 44100, 1)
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


def refusals(work):
    src = noise(work, 44100, 1)
    # Bad input: a clear message and a non-zero status, never a crash.
    # More than two channels: refused by name (the engine plays mono and stereo).
    six = os.path.join(work, "six.wav")
    sox("-n", "-b", "16", "-r", "48000", "-c", "6", six, "synth", "0.2", "whitenoise")
    six_ogg = os.path.join(work, "six.ogg")
    subprocess.run(["ffmpeg", "-loglevel", "error", "-y", "-i", six, "-c:a", "libvorbis", six_ogg], check=True)
    text = os.path.join(work, "notes.wav")
    with open(text, "w") as f:
        f.write("hello, not a wave file\n")
    for args, message in [
        ([os.path.join(work, "absent.wav")], "No such file"),
        ([text], "not a sound file"),
        ([six], "6 channels"),
        ([six_ogg], "6 channels"),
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


def leaks(work):
    src = noise(work, 44100, 1)
    # Refused or played, the opened project is freed again (valgrind's count of lost blocks).
    for args in (["--end", "1000000", src], ["--end", "500", src]):
        env = dict(os.environ, MOVANTO_AUDIO="capture:" + os.path.join(work, "leak.wav"), MOVANTO_HEADLESS="1")
        r = subprocess.run(["valgrind", "--leak-check=full", "--errors-for-leak-kinds=definite",
                            "--error-exitcode=99", PLAYER, *args], env=env, capture_output=True, text=True,
                           timeout=600)
        check(r.returncode != 99, f"{args}: memory lost: {r.stderr[-600:]}")


with tempfile.TemporaryDirectory() as work:
    for part in PARTS:
        {"formats": formats, "coded": coded, "ranges": ranges, "refusals": refusals, "leaks": leaks}[part](work)

if failures:
    sys.exit(f"{len(failures)} checks failed")
print("all checks passed")
