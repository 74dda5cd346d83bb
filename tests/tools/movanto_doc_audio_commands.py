#!/usr/bin/python3
"""Drives the arrangement document's audio commands through movanto-edit on a sox tone (1 kHz at
-12 dBFS) and judges the results with sox and numpy: normalising leaves a processed copy whose
peak (sox stat) is the normaliser's 16-bit level, a pitch shift of +12 semitones puts the FFT
peak at 2000 Hz, and the +6 dB volume step gives a hard-disk mixdown 10^(6/20) times as loud as
the one without it. A cancelled number requester changes nothing.
Usage: movanto_doc_audio_commands.py PATH_TO_MOVANTO_EDIT"""
import glob
import os
import subprocess
import sys
import tempfile

import numpy as np

from sound_files import frames, sox

TOOL = sys.argv[1]
RATE = 48000
NORMALISER_FULL_SCALE = 32512  # 127 x 256 at 100 percent
failures = []


def check(ok, what):
    if not ok:
        failures.append(what)
        print("FAIL:", what)


def edit(work, script, save):
    path = os.path.join(work, "script.txt")
    with open(path, "w") as f:
        f.write(script)
    r = subprocess.run([TOOL, "--save", os.path.join(work, save), "new:1", path], capture_output=True,
                       text=True, timeout=120, env=dict(os.environ, MOVANTO_HEADLESS="1"))
    return r.returncode, r.stdout + r.stderr


def sox_maximum_amplitude(path):
    out = subprocess.run(["sox", path, "-n", "stat"], capture_output=True, text=True, check=True).stderr
    for line in out.splitlines():
        if line.startswith("Maximum amplitude"):
            return float(line.split(":")[1])
    raise RuntimeError("sox stat gave no maximum amplitude for " + path)


def copies(work):
    """The processed copies the commands left (named after the tone, numbered)."""
    return sorted(glob.glob(os.path.join(work, "tone[0-9]*.WAV")))


def peak_frequency(path):
    x = frames(path)[:, 0].astype(float)
    spectrum = np.abs(np.fft.rfft(x * np.hanning(len(x))))
    k = int(np.argmax(spectrum))
    a, b, c = np.log(spectrum[k - 1:k + 2])
    return (k + 0.5 * (a - c) / (a - 2 * b + c)) * RATE / len(x)


def rms(path):
    return float(np.sqrt(np.mean(frames(path).astype(float) ** 2)))


def main():
    with tempfile.TemporaryDirectory() as top:
        tone = os.path.join(top, "tone.wav")
        sox("-n", "-r", str(RATE), "-b", "16", "-c", "2", tone, "synth", "4", "sine", "1000", "gain", "-12")
        source = frames(tone)

        # Normalise (33148): the copy's peak is the level the normaliser's integer gain reaches.
        work = tempfile.mkdtemp(dir=top)
        rc, out = edit(work, "place %s 0 0\nselect 0 0\ncommand 33148\n" % tone, "n.ovq")
        made = copies(work)
        check(rc == 0 and len(made) == 1, "33148 left one processed copy: %s %s" % (made, out))
        if made:
            peak = int(np.abs(source).max())
            gain = (100 * 128 // 100) * NORMALISER_FULL_SCALE // peak
            want = (gain * int(source.max())) >> 7
            got = sox_maximum_amplitude(made[0]) * 32768
            check(abs(got - want) <= 1, "normalised maximum %.1f, expected %d (sox stat)" % (got, want))
            check(abs(got - NORMALISER_FULL_SCALE) <= NORMALISER_FULL_SCALE / gain + 1,
                  "normalised maximum %.1f near the full scale %d" % (got, NORMALISER_FULL_SCALE))

        # Pitch shift (33152) by +12 semitones: one octave, the length kept.
        work = tempfile.mkdtemp(dir=top)
        rc, out = edit(work, "place %s 0 0\nselect 0 0\ncommand 33152 12\n" % tone, "p.ovq")
        made = copies(work)
        check(rc == 0 and len(made) == 1, "33152 left one processed copy: %s %s" % (made, out))
        if made:
            f = peak_frequency(made[0])
            check(abs(f - 2000.0) <= 0.25, "the pitched copy's FFT peak at %.3f Hz, expected 2000" % f)
            check(abs(len(frames(made[0])) - len(source)) <= 2, "the pitched copy keeps the length")

        # A cancelled requester (no number given) makes no copy.
        work = tempfile.mkdtemp(dir=top)
        rc, out = edit(work, "place %s 0 0\nselect 0 0\ncommand 33152\n" % tone, "c.ovq")
        check(rc == 0 and not copies(work), "a cancelled pitch request leaves no copy: " + out)

        # +6 dB (32809): the hard-disk mixdown 1.995 times the RMS of the plain one.
        work = tempfile.mkdtemp(dir=top)
        quiet, loud = os.path.join(work, "quiet.HDP"), os.path.join(work, "loud.HDP")
        rc1, out1 = edit(work, "place %s 0 0\nmixdown-hdp %s\n" % (tone, quiet), "q.ovq")
        rc2, out2 = edit(work, "place %s 0 0\nselect 0 0\ncommand 32809\nmixdown-hdp %s\n" % (tone, loud),
                         "l.ovq")
        check(rc1 == 0 and rc2 == 0, "the mixdowns ran: " + out1 + out2)
        if rc1 == 0 and rc2 == 0:
            ratio = rms(os.path.join(work, "loud.WAV")) / rms(os.path.join(work, "quiet.WAV"))
            want = 10 ** (6 / 20)
            check(abs(ratio / want - 1) <= 0.005, "the mixdowns' RMS ratio %.5f, expected %.5f" % (ratio, want))

        # An id the document does not take is refused by name.
        work = tempfile.mkdtemp(dir=top)
        rc, out = edit(work, "command 1\n", "x.ovq")
        check(rc != 0 and "no command 1" in out, "an unknown command is refused: " + out)

    if failures:
        print("%d failure(s)" % len(failures))
        sys.exit(1)
    print("ok")


if __name__ == "__main__":
    main()
