#!/usr/bin/python3
"""A model of an object's local source position (reverse, clamping, stroboscope, speed, time
stretch, loops) and of the reader's frame at a millisecond (floor of ms x rate / 1000), judging the
frame numbers fetched through the reader."""
import math
import sys
from fractions import Fraction

bpm = float(sys.argv[2])
RATE = 48000


def rnd(x):
    return int(math.floor(abs(x) + 0.5)) * (1 if x >= 0 else -1)


def trunc_div(a, b):
    q = abs(a) // abs(b)
    return q if (a >= 0) == (b > 0) else -q


def local_position(start_zeit, start, end, factor, loop_start, loop_end, rev, dbl, half, two, halfstrobe, pos):
    off = pos - start_zeit
    local = end - off if rev else start + off
    local = max(local, start)
    local = min(local, end)
    p = local
    if two or halfstrobe:
        step = int(RATE * 240 / bpm)
        if two:
            step = trunc_div(step, 2)
        if halfstrobe:
            step = trunc_div(step, 8)
        if step > 0:
            p = p - (p - trunc_div(p, step) * step)
    if dbl:
        p *= 2
    if half:
        p = trunc_div(p, 2)
    if abs(factor - 1.0) >= 1e-6:
        ostart, oend = int(start * factor), int(end * factor)
        if factor <= 1.0:
            p = rnd(factor * p)
        elif p >= end:
            p = oend
        elif p <= start:
            p = ostart
        else:
            p = rnd((p - start) / (end - start) * (oend - ostart)) + ostart
    if loop_end:
        length = loop_end - loop_start
        p = p - length * ((p - loop_start) // length)
    return p


bad = 0
n = 0
for line in open(sys.argv[1]):
    f = line.split()
    rate = float(Fraction(f[0]))
    vals = list(map(float, f[2:]))
    sz, st, en, fac, ls, le, rev, dbl, half, two, hs, pos, ours_local, number = vals
    local = local_position(int(sz), int(st), int(en), fac, int(ls), int(le), rev, dbl, half, two, hs, int(pos))
    ms = int(local * 1000 / RATE + 1.0)
    frames = int(34 * rate)  # frames in the clip
    want = math.floor(ms * rate / 1000 + 1e-6)
    if want >= frames:
        want = -2  # past the clip: the reader's last frame or none; not judged
    n += 1
    if int(ours_local) != local or (want != -2 and int(number) != want):
        bad += 1
        if bad < 20:
            print('differs', f[1], f[0], 'pos', int(pos), 'local', int(ours_local), local, 'frame', int(number), want)
print('fetches', n, 'bad', bad)
sys.exit(1 if bad or n < 2000 else 0)
