#!/usr/bin/python3
"""Expected texts of the 29.97 non-drop format (code 15) with exact fractions: the position snapped
down to a whole frame of the frame base, the time scaled by 0.999, frames counted down with the
program's 0.000001 tolerance.  usage: scripts_format15.py RATE BASE POSITION... """
import sys
from fractions import Fraction as F
import math

rate, base = int(sys.argv[1]), int(sys.argv[2])
for arg in sys.argv[3:]:
    pos = int(arg)
    frame = math.floor(F(pos) * base / rate + F(1, 1000000))
    snapped = F(frame) * rate / base
    s = snapped / rate * F(999, 1000)
    total = math.floor(s)
    frames = math.floor((s - total) * base + F(1, 1000000))
    h, m, sec = total // 3600, (total // 60) % 60, total % 60
    print("%d %02d:%02d:%02d:%02d" % (pos, h, m, sec, frames))
