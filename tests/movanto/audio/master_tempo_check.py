#!/usr/bin/python3
"""Checks an arrangement played through a master tempo into the capture device.

  resample SOURCE CAPTURE START END FACTOR forward|reverse
      The source (mono 16-bit, made by sox) is heard from START at FACTOR source frames a frame:
      output frame k is numpy's linear interpolation of the source at START + (k + 1) x FACTOR
      (in reverse at END - 1 - (k + 1) x FACTOR), within one 16-bit step on both channels, for
      the frames that [START, END) lasts; after those frames the capture is silent.
      With a last argument "whole" the capture is a file written of the range alone (a mixdown
      or wave export): it holds exactly those frames.
  tempo SOURCE CAPTURE FACTOR
      The tempo without a change of pitch: the sounding part lasts as long as the file that
      `sox tempo FACTOR` makes of the source (within 2 %), and its main frequency is the
      source's and the one of sox's output (within 1 %).
"""
import os
import subprocess
import sys
import tempfile
import wave

import numpy as np


def frames(path):
    """The samples of a 16-bit WAVE file as frames by channels, read without sox."""
    with wave.open(path, "rb") as w:
        assert w.getsampwidth() == 2, path
        data = np.frombuffer(w.readframes(w.getnframes()), dtype="<i2").astype(np.float64)
        return data.reshape(-1, w.getnchannels()), w.getframerate()


def extent(signal, threshold=300.0):
    idx = np.nonzero(np.abs(signal) > threshold)[0]
    return (idx[0], idx[-1] + 1) if len(idx) else (0, 0)


def main_frequency(signal, rate):
    window = signal * np.hanning(len(signal))
    spectrum = np.abs(np.fft.rfft(window, 1 << 18))
    return np.argmax(spectrum) * rate / float(1 << 18)


def resample(source, capture, start, end, factor, direction, whole=None):
    src, _ = frames(source)
    out, _ = frames(capture)
    src = src[:, 0]
    start, end, factor = int(start), int(end), float(factor)
    heard = int(np.floor((end - start) / factor))
    if whole == "whole" and len(out) != heard:
        return "the file holds %d frames, %d expected" % (len(out), heard)
    if whole != "whole" and len(out) < heard + 1:
        return "the capture holds %d frames, %d expected" % (len(out), heard)
    steps = (np.arange(heard) + 1) * factor
    at = start + steps if direction == "forward" else end - 1 - steps
    want = np.clip(np.round(np.interp(at, np.arange(len(src)), src)), -32768, 32767)
    for channel in (0, 1):
        worst = np.max(np.abs(out[:heard, channel] - want))
        if worst > 1.0:
            k = int(np.argmax(np.abs(out[:heard, channel] - want)))
            return "channel %d differs by %g at frame %d" % (channel, worst, k)
    if np.any(out[heard:] != 0):
        return "sound after the %d frames of the range" % heard
    return None


def tempo(source, capture, factor):
    src, rate = frames(source)
    out, _ = frames(capture)
    with tempfile.TemporaryDirectory() as tmp:
        ref = os.path.join(tmp, "tempo.wav")
        subprocess.run(["sox", source, ref, "tempo", "-m", repr(float(factor))], check=True)
        sox_out, _ = frames(ref)
    a, b = extent(out[:, 0])
    c, d = extent(sox_out[:, 0])
    if b - a <= 0:
        return "nothing was heard"
    # sox's file is as long as the tempo makes the source; its last frames may fade out.
    if abs((b - a) / float(len(sox_out)) - 1.0) > 0.02:
        return "%d frames heard, sox tempo makes %d" % (b - a, len(sox_out))
    heard = main_frequency(out[a:b, 0], rate)
    for name, other in (("the source", main_frequency(src[:, 0], rate)),
                        ("sox tempo", main_frequency(sox_out[c:d, 0], rate))):
        if abs(heard / other - 1.0) > 0.01:
            return "main frequency %.1f Hz, %s %.1f Hz" % (heard, name, other)
    if np.max(np.abs(out[a:b, 1] - out[a:b, 0])) > 1.0:
        return "the channels differ"
    return None


if __name__ == "__main__":
    kind, args = sys.argv[1], sys.argv[2:]
    problem = resample(*args) if kind == "resample" else tempo(*args)
    if problem:
        print("FAIL:", problem)
        sys.exit(1)
    print("ok")
