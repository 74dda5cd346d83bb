#!/usr/bin/python3
"""Reads a grabbed track's WAVE and ".H0" from outside: soxi, python's wave module, a RIFF walk
from the layout table, numpy beside the source frames, and the overview's peaks recomputed.
Usage: format_save_check.py WAVE OVERVIEW SOURCE_RAW FRAMES. Prints "ok" or what differs."""
import math
import struct
import subprocess
import sys
import wave

import numpy as np


def soxi(flag, path):
    return subprocess.run(["soxi", flag, path], check=True, capture_output=True, text=True).stdout.strip()


def main():
    path, overview, source, frames = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
    problems = []
    for flag, want in (("-c", "2"), ("-r", "44100"), ("-b", "16"), ("-s", str(frames))):
        got = soxi(flag, path)
        if got != want:
            problems.append("soxi %s: %s, not %s" % (flag, got, want))
    with wave.open(path, "rb") as w:
        if (w.getnchannels(), w.getsampwidth(), w.getframerate(), w.getnframes()) != (2, 2, 44100, frames):
            problems.append("wave module: %r" % (w.getparams(),))
    data = open(path, "rb").read()
    riff, size, form = struct.unpack_from("<4sI4s", data, 0)
    if riff != b"RIFF" or form != b"WAVE" or size != len(data) - 8:
        problems.append("RIFF header %r %d %r (file %d)" % (riff, size, form, len(data)))
    chunks = {}
    at = 12
    while at + 8 <= len(data):
        cid, csize = struct.unpack_from("<4sI", data, at)
        chunks[cid] = (at, csize)
        at += 8 + csize + (csize & 1)
    fmt = chunks.get(b"fmt ")
    if not fmt or fmt[1] != 18:
        problems.append("fmt chunk %r" % (fmt,))
    else:
        tag, ch, rate, bps, align, bits, extra = struct.unpack_from("<HHIIHHH", data, fmt[0] + 8)
        if (tag, ch, rate, bps, align, bits, extra) != (1, 2, 44100, 176400, 4, 16, 0):
            problems.append("fmt record %r" % ((tag, ch, rate, bps, align, bits, extra),))
    dchunk = chunks.get(b"data")
    if not dchunk or dchunk[0] != 38 or dchunk[1] != frames * 4:
        problems.append("data chunk %r" % (dchunk,))
    else:
        got = np.frombuffer(data, "<i2", frames * 2, 46).reshape(-1, 2)
        want = np.fromfile(source, "<i2", frames * 2).reshape(-1, 2)
        if not np.array_equal(got, want):
            problems.append("samples differ from the source at %d" % int(np.argmax(np.any(got != want, 1))))
        records = np.fromfile(overview, "<i2").reshape(-1, 2)
        groups = math.ceil(frames / 128)
        if len(records) != groups:
            problems.append("overview: %d records, not %d" % (len(records), groups))
        else:
            pad = np.concatenate([want.astype(np.int32), np.zeros((groups * 128 - frames, 2), np.int32)])
            g = pad.reshape(groups, 128, 2)
            # The padding of the last group must not count: recompute it from its own frames.
            high = g.max(1)
            low = g.min(1)
            tail = frames - (groups - 1) * 128
            high[-1] = want[-tail:].max(0)
            low[-1] = want[-tail:].min(0)
            peaks = np.where(low == -32768, 32767, np.maximum(high, -low))
            if not np.array_equal(peaks, records):
                problems.append("overview peaks differ at record %d" % int(np.argmax(np.any(peaks != records, 1))))
    print("ok" if not problems else "; ".join(problems))


main()
