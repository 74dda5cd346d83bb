#!/usr/bin/python3
"""Reads a capture of the reverb dialog in reverberation mode with PIL and checks its picture.

Usage: reverb_dialog_check.py <png> <client x> <client y> <time ms> <intensity %> [mode]

The client origin is where the dialog's client area lies in the capture. Checked, in client
pixels: the black area (40, 250) ... (439, 349); the RGB(0, 128, 0) grid at y = 250, 300, 350 and
x = 80, 120, ... 440; the direct sound at x = 40 and 41 from y = 300; and the decay column of each
x = 41 ... 439: heights 50, then trunc((2 / ((x - 40) * 25 / a + 1) - 1) * 50) while above 0,
bright green laid under the same curve in RGB(0, trunc(b * 0.01 * 255), 0) with a dark-green top
at the opacity trunc(b * 0.01 * 255). Blended pixels may differ by one step of rounding. The
other modes (0 ... 3) draw bright bars instead: echoes every trunc(a * 40 / 1000) + 1 pixels from
x = 40 + a * 40 / 1000, heights b / 2 and then b % of the one before (at most 100), in mode 2 each
followed by five taps a * 40 / 5000 pixels apart leftwards; modes 0 and 3 one bar; mode 3 without
the direct sound.
"""
import sys

from PIL import Image

BLACK, DARK, BRIGHT = (0, 0, 0), (0, 128, 0), (0, 255, 0)
LEFT, TOP, RIGHT, BOTTOM = 40, 250, 440, 350


def blend(under, over, alpha):
    return round(under * (1 - alpha / 255) + over * alpha / 255)


def echo_bars(a, b, mode):
    """Column -> height of the bright bars of modes 0 ... 3."""
    bars = {}

    def bar(x, h):
        if LEFT <= x < RIGHT and h > 0:
            bars[x] = max(bars.get(x, 0), min(h, BOTTOM - TOP))

    first = LEFT + a * 40 // 1000
    if mode in (0, 3):
        bar(first, b * 50 // 100)
        return bars
    x, h = first, b * 50 // 100
    while x < RIGHT and h > 0:
        bar(x, h)
        if mode == 2:
            for i, tap in enumerate((0.9, 0.6, 0.4, 0.8, 0.2)):
                bar(x - i * (a * 40 // 5000), int(h * tap))
        x += a * 40 // 1000 + 1
        h = min(b * h // 100, 100)
    return bars


def expected_picture(a, b, mode):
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
    if mode != 3:
        for x in (40, 41):
            for y in range(300, BOTTOM):
                exp[x, y] = (BRIGHT, 0)
    if mode != 4:
        for x, h in echo_bars(a, b, mode).items():
            for y in range(BOTTOM - h, BOTTOM):
                exp[x, y] = (BRIGHT, 0)
    elif b > 0:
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
    mode = int(sys.argv[6]) if len(sys.argv) > 6 else 4
    img = Image.open(png).convert("RGB")
    if img.width < ox + RIGHT + 1 or img.height < oy + BOTTOM + 1:
        print(f"capture {img.width}x{img.height} does not hold the picture at ({ox}, {oy})")
        return 1
    bad = []
    for (x, y), (colour, tol) in sorted(expected_picture(a, b, mode).items()):
        got = img.getpixel((ox + x, oy + y))
        if any(abs(g - e) > tol for g, e in zip(got, colour)):
            bad.append(f"({x}, {y}): {got} instead of {colour}")
    if bad:
        print(f"{len(bad)} pixels differ, for example:")
        print("\n".join(bad[:12]))
        return 1
    print(f"picture of mode {mode}, time {a} ms, intensity {b} % as drawn")
    return 0


if __name__ == "__main__":
    sys.exit(main())
