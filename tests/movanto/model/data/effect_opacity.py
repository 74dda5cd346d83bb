#!/usr/bin/env python3
"""Reference opacity levels of video objects, written independently of the program with numpy.

Input (argv[1]): one case per line,
    volume level active47 value47 start tempEnd fadeIn fadeOut renderFlags position sweep from to
where sweep names the quantity that runs from..to (inclusive) while the others stay as given:
"pos" the timeline position, "v47" the value of the video-level effect, "vol" the object volume,
"level" the arrangement's video level.
Output (argv[2]): per case one line of the levels 0..256, separated by blanks.
Rules: a 16-bit value v counts as (v + 32768) / 65535, 32767 as exactly 1.0; the volume as
volume / 65535, 65535 as 1.0; inside the fade-in span [start, start + fadeIn) the fade is
(pos - start) / fadeIn, strictly inside the fade-out span (tempEnd - fadeOut, tempEnd) it is
(tempEnd - pos) / fadeOut; a factor gives round-half-away(factor * 256) limited to 0..256.
"""
import sys

import numpy as np


def factor16(v):
    v = np.asarray(v, dtype=np.float64)
    return np.where(v == 32767, 1.0, (v + 32768.0) / 65535.0)


def to_level(f):
    return np.clip(np.trunc(np.asarray(f, dtype=np.float64) * 256.0 + 0.5), 0, 256).astype(np.int64)


def levels(volume, level, active47, value47, start, temp_end, fade_in, fade_out, flags, pos):
    pos = np.asarray(pos, dtype=np.int64)
    n = pos.shape[0]
    volume = np.broadcast_to(np.asarray(volume, dtype=np.float64), (n,))
    level = np.broadcast_to(np.asarray(level, dtype=np.float64), (n,))
    value47 = np.broadcast_to(np.asarray(value47, dtype=np.float64), (n,))

    f = np.where(volume == 65535, 1.0, volume / 65535.0)
    f = np.where(level != 32767, f * factor16(level), f)
    if active47:
        f = f * factor16(value47)

    fade = np.ones(n)
    if not flags & 2:
        in_out = (pos > temp_end - fade_out) & (pos < temp_end)
        in_in = (pos >= start) & (pos < start + fade_in)
        with np.errstate(divide="ignore", invalid="ignore"):
            fade = np.where(in_out, (temp_end - pos) / float(max(fade_out, 1)), fade)
            fade = np.where(in_in, (pos - start) / float(max(fade_in, 1)), fade)
    fading = to_level(fade) < 256
    f = np.where(fading, f * fade, f)
    out = to_level(f)
    if flags & 1:
        out[:] = 256
    return out


def main():
    with open(sys.argv[1]) as src, open(sys.argv[2], "w") as dst:
        for line in src:
            parts = line.split()
            if not parts:
                continue
            vol, lvl, act, v47, start, tend, fin, fout, flags, position = (int(x) for x in parts[:10])
            sweep, lo, hi = parts[10], int(parts[11]), int(parts[12])
            run = np.arange(lo, hi + 1, dtype=np.int64)
            fixed = np.full(run.shape, position, dtype=np.int64)
            args = dict(volume=vol, level=lvl, value47=v47, pos=fixed)
            key = {"pos": "pos", "v47": "value47", "vol": "volume", "level": "level"}[sweep]
            args[key] = run
            out = levels(args["volume"], args["level"], act, args["value47"], start, tend, fin, fout, flags,
                         args["pos"])
            dst.write(" ".join(str(int(x)) for x in out) + "\n")


if __name__ == "__main__":
    main()
