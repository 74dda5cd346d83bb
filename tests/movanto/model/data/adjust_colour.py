#!/usr/bin/env python3
"""Colours adjusted in brightness and HLS saturation with Python's colorsys.

Input lines "colour brightness saturation" (colour as 0xBBGGRR); output the adjusted colour.
"""
import colorsys
import math
import sys


def byte(x):
    return max(0, min(255, math.floor(x * 255 + 0.5)))


def adjust(colour, brightness, saturation):
    r, g, b = colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF
    if brightness < 100:
        r, g, b = (brightness * c // 100 for c in (r, g, b))
    h, l, s = colorsys.rgb_to_hls(r / 255.0, g / 255.0, b / 255.0)
    s *= saturation * 0.01
    r, g, b = colorsys.hls_to_rgb(h, l, s)
    return byte(r) | byte(g) << 8 | byte(b) << 16


if __name__ == "__main__":
    with open(sys.argv[2], "w") as out:
        for line in open(sys.argv[1]):
            c, bright, sat = map(int, line.split())
            out.write("%d\n" % adjust(c, bright, sat))
