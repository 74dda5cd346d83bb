#!/usr/bin/env python3
"""Judges the level meter from outside.

scale CASES: each line "style R length head highPos lowPos lo hi m n value got"; the pixels
    are recomputed from the meter's scale rules and must equal got.
pixels CAPTURE CASES DIR BG LEDS: each line "name x y W H style alpha count offset thickness gap
    v0 v1 ..." describes one meter in the capture; the expected picture is assembled with
    ImageMagick from the background and LED bitmaps (crop and composite at the lit rectangles)
    and compared with AE 0, or, with alpha blending, blended with numpy and compared within 1.
Prints "ok" or the differences.
"""
import math
import subprocess
import sys

import numpy as np
from PIL import Image

HORIZONTAL, LOG, REVERSE, NELK, REDUCTION, ALPHA = 0x1, 0x4, 0x8, 0x20, 0x400, 0x1000


def trunc(x):
    if not math.isfinite(x):
        return 0
    return int(x)  # toward zero


def value_to_pixels(style, R, length, head, high_pos, low_pos, lo, hi, m, n, value):
    if not math.isfinite(value):
        return 0
    if R == 0:
        R = 1.0
    U = length - head
    v = min(max(value, 0.0), R)
    above = (value - v) * U / R if value > v else 0.0
    if style & LOG:
        d = lo if v == 0 else max(min(20 * math.log10(v / R), hi), lo)
        p = U * (d - lo) / (hi - lo) if hi != lo else 0.0
    elif style & NELK:
        x = v - R
        a = length - high_pos if high_pos else 0.7 * U
        b = length - low_pos if low_pos else 0.1 * U
        m = max(m, -R)
        n = max(n, -R)
        if x > m:
            p = (x - m) * (U - a) / (-m) + a if m != 0 else 0.0
        elif x > n:
            p = (x - n) * (a - b) / (m - n) + b if m != n else 0.0
        else:
            p = v * b / (n + R) if n + R != 0 else 0.0
        p += above
    else:
        p = U * v / R + above
    return min(max(trunc(p), 0), max(length, 0))


def scale(cases):
    bad = []
    for line in open(cases):
        f = line.split()
        if not f:
            continue
        style = int(f[0])
        R, length, head, hp, lp = float(f[1]), int(f[2]), int(f[3]), int(f[4]), int(f[5])
        lo, hi, m, n, value, got = float(f[6]), float(f[7]), int(f[8]), int(f[9]), float(f[10]), int(f[11])
        want = value_to_pixels(style, R, length, head, hp, lp, lo, hi, m, n, value)
        if want != got:
            bad.append(f"{line.strip()}: want {want}")
    return bad


def lit_rect(style, W, H, level, pos, thick):
    if style & HORIZONTAL:
        if style & REDUCTION:
            c = (W + 1) // 2
            a0, a1 = min(c, level), max(c, level)
        elif style & REVERSE:
            a0, a1 = W - level, W
        else:
            a0, a1 = 0, level
        return (a0, pos, a1, pos + thick)
    if style & REDUCTION:
        c = (H + 1) // 2
        a0, a1 = min(H - level, H - c), max(H - level, H - c)
    elif style & REVERSE:
        a0, a1 = 0, level
    else:
        a0, a1 = H - level, H
    return (pos, a0, pos + thick, a1)


def pixels(capture, cases, folder, bg, leds):
    shot = np.asarray(Image.open(capture).convert("RGB")).astype(int)
    bad = []
    for line in open(cases):
        f = line.split()
        if not f:
            continue
        name = f[0]
        x, y, W, H, style, alpha, count, offset, thick, gap = map(int, f[1:11])
        values = [float(v) for v in f[11:11 + count]]
        length = W if style & HORIZONTAL else H
        expected = f"{folder}/{name}_expected.png"
        cmd = ["convert", bg, "-crop", f"{W}x{H}+0+0", "+repage"]
        rects = []
        for i, v in enumerate(values):
            level = value_to_pixels(style, 1.0, length, 0, 0, 0, -50.0, 0.0, -10, -70, v)
            pos = offset + i * (thick + gap)
            l, t, r, b = lit_rect(style, W, H, level, pos, thick)
            l, t, r, b = max(l, 0), max(t, 0), min(r, W), min(b, H)
            if r > l and b > t:
                rects.append((l, t, r, b))
                cmd += ["(", leds, "-crop", f"{r - l}x{b - t}+{l}+{t}", "+repage", ")",
                        "-geometry", f"+{l}+{t}", "-composite"]
        cmd += ["-type", "TrueColor", expected]
        subprocess.run(cmd, check=True)
        got = shot[y:y + H, x:x + W]
        if style & ALPHA:
            base = np.asarray(Image.open(bg).convert("RGB")).astype(float)[:H, :W]
            led = np.asarray(Image.open(leds).convert("RGB")).astype(float)[:H, :W]
            want = base.copy()
            for l, t, r, b in rects:
                want[t:b, l:r] = led[t:b, l:r] * alpha / 255.0 + base[t:b, l:r] * (255 - alpha) / 255.0
            diff = np.abs(got - want)
            if diff.max() > 1.0:
                yy, xx = np.unravel_index(diff.max(axis=2).argmax(), diff.shape[:2])
                bad.append(f"{name}: blend differs by {diff.max()} at {xx},{yy}: got {got[yy, xx]} want {want[yy, xx]}")
            continue
        Image.fromarray(got.astype(np.uint8)).save(f"{folder}/{name}_got.png")
        r = subprocess.run(["compare", "-metric", "AE", f"{folder}/{name}_got.png", expected, "null:"],
                           capture_output=True, text=True)
        ae = r.stderr.strip().split()[0] if r.stderr.strip() else "?"
        if ae != "0":
            bad.append(f"{name}: AE {ae}")
    return bad


def main():
    if sys.argv[1] == "scale":
        bad = scale(sys.argv[2])
    else:
        bad = pixels(*sys.argv[2:7])
    print("\n".join(bad) if bad else "ok")
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
