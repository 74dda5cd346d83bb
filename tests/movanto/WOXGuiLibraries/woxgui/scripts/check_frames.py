#!/usr/bin/env python3
"""Judges captured colour frames with numpy.

check_frames.py CAPTURE CASES: each line is "line x y W H" (an etched line: the dark line and
the light line of the frame's rules, exactly; a vertical line when W <= H) or
"ink x y W H l t r b" (text drawn in black on white: every inked pixel lies inside (l, t, r, b)
of the frame, and there is ink). Prints "ok" or the differences.
"""
import sys

import numpy as np
from PIL import Image

DARK, LIGHT = (1, 1, 1), (255, 255, 255)


def main():
    shot = np.asarray(Image.open(sys.argv[1]).convert("RGB")).astype(int)
    bad = []
    for line in open(sys.argv[2]):
        f = line.split()
        if not f:
            continue
        kind, x, y, W, H = f[0], *map(int, f[1:5])
        area = shot[y:y + H, x:x + W]
        if kind == "line":
            want = np.full((H, W, 3), -1)
            if W > H:
                want[0, 0:W] = DARK
                want[1, 1:W] = LIGHT
            else:
                want[1:H, 1] = LIGHT
                want[0:H, 0] = DARK
            mask = want[..., 0] >= 0
            if not np.array_equal(area[mask], want[mask]):
                bad.append(f"line {x},{y}: {area[..., 0].tolist()}")
        else:
            l, t, r, b = map(int, f[5:9])
            ink = np.argwhere((area != 255).any(axis=2))
            if len(ink) == 0:
                bad.append(f"ink {x},{y}: none")
                continue
            ys, xs = ink[:, 0], ink[:, 1]
            if xs.min() < l or xs.max() >= r or ys.min() < t or ys.max() >= b:
                bad.append(f"ink {x},{y}: {xs.min()},{ys.min()}..{xs.max()},{ys.max()} outside {l},{t},{r},{b}")
    print("\n".join(bad) if bad else "ok")
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
