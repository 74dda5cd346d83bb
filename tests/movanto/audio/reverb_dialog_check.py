#!/usr/bin/python3
"""Reads a capture of the reverb dialog in reverberation mode with PIL and checks its picture.

Usage: reverb_dialog_check.py <png> <client x> <client y> <time ms> <intensity %>

The client origin is where the dialog's client area lies in the capture. Checked, in client
pixels: the black area (40, 250) ... (439, 349); the RGB(0, 128, 0) grid at y = 250, 300, 350 and
x = 80, 120, ... 440; the direct sound at x = 40 and 41 from y = 300; and the decay column of each
x = 41 ... 439: heights 50, then trunc((2 / ((x - 40) * 25 / a + 1) - 1) * 50) while above 0,
bright green laid under the same curve in RGB(0, trunc(b * 0.01 * 255), 0) with a dark-green top
at the opacity trunc(b * 0.01 * 255). Blended pixels may differ by one step of rounding.
"""
import sys

from PIL import Image

BLACK, DARK, BRIGHT = (0, 0, 0), (0, 128, 0), (0, 255, 0)
LEFT, TOP, RIGHT, BOTTOM = 40, 250, 440, 350


def blend(under, over, alpha):
    return round(under * (1 - alpha / 255) + over * alpha / 255)


def expected_picture(a, b):
    """Client pixel -> (colour, tolerance) over the picture's area."""
    exp = {}
    for x in range(LEFT, RIGHT):
        for y in range(TOP, BOTTOM):
            exp[x, y] = (BLACK, 0)
    for y in (250, 300, 350):
        for x in range(LEFT, RIGHT + 1):
            exp[x, y] = (DARK, 0)
    for x in range(80, RIGHT + 1, 40):
        for y in range(TOP, BOTTOM + 1):
            exp[x, y] = (DARK, 0)
    for x in (40, 41):
        for y in range(300, BOTTOM):
            exp[x, y] = (BRIGHT, 0)
    if b > 0:
        alpha = int(b * 0.01 * 255)
        body = (0, blend(255, alpha, alpha), 0)
        tip = (0, blend(255, 128, alpha), 0)
        x, h = 41, 50
        while x < RIGHT and h > 0:
            for y in range(BOTTOM - h + 1, BOTTOM):
                exp[x, y] = (body, 1)
            exp[x, BOTTOM - h] = (tip, 1)
            x += 1
            h = min(int((2 / ((x - 40) * 25 / a + 1) - 1) * 50), 50)
    return exp


def main():
    png, ox, oy, a, b = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4]), int(sys.argv[5])
    img = Image.open(png).convert("RGB")
    if img.width < ox + RIGHT + 1 or img.height < oy + BOTTOM + 1:
        print(f"capture {img.width}x{img.height} does not hold the picture at ({ox}, {oy})")
        return 1
    bad = []
    for (x, y), (colour, tol) in sorted(expected_picture(a, b).items()):
        got = img.getpixel((ox + x, oy + y))
        if any(abs(g - e) > tol for g, e in zip(got, colour)):
            bad.append(f"({x}, {y}): {got} instead of {colour}")
    if bad:
        print(f"{len(bad)} pixels differ, for example:")
        print("\n".join(bad[:12]))
        return 1
    print(f"picture of time {a} ms, intensity {b} % as drawn")
    return 0


if __name__ == "__main__":
    sys.exit(main())
