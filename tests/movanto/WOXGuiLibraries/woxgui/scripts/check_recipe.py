#!/usr/bin/env python3
"""Rebuilds stretched track bitmaps with ImageMagick and compares them with the fader's.

check_recipe.py DIR SOURCE CASES: each line "name kind l t r b el et er eb cx cy got.bmp";
kind 1 stacks the top cap, the middle row scaled to the middle height and the bottom cap
(-append); kind 3 puts the left cap, the middle column scaled and the right cap side by side
(+append). Rows are counted from the source's top. AE must be 0. Prints "ok" or the differences.
"""
import subprocess
import sys


def main():
    folder, source, cases = sys.argv[1:4]
    bad = []
    for line in open(cases):
        f = line.split()
        if not f:
            continue
        name, kind = f[0], int(f[1])
        l, t, r, b, el, et, er, eb, cx, cy = map(int, f[2:12])
        got = f[12]
        want = f"{folder}/{name}_want.png"
        w, h = r - l, b - t
        crop = lambda cw, ch, x, y: ["(", source, "-crop", f"{cw}x{ch}+{x}+{y}", "+repage"]
        if kind == 1:
            mid = cy - et - eb
            cmd = ["convert"] + crop(w, et, l, t) + [")"] + crop(w, 1, l, t + et) + ["-scale", f"{w}x{mid}!", ")"] \
                + crop(w, eb, l, b - eb) + [")", "-append"]
        else:
            mid = cx - el - er
            cmd = ["convert"] + crop(el, h, l, t) + [")"] + crop(1, h, l + el, t) + ["-scale", f"{mid}x{h}!", ")"] \
                + crop(er, h, r - er, t) + [")", "+append"]
        subprocess.run(cmd + ["-type", "TrueColor", want], check=True)
        res = subprocess.run(["compare", "-metric", "AE", got, want, "null:"], capture_output=True, text=True)
        ae = res.stderr.strip().split()[0] if res.stderr.strip() else "?"
        if ae != "0":
            bad.append(f"{name}: AE {ae}")
    print("\n".join(bad) if bad else "ok")
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
