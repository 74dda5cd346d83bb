#!/usr/bin/env python3
"""Judges captured knobs with numpy.

check_knob.py CAPTURE CASES, one knob per line:
  "plain x y W H cx cy inset value max default endless" - a solid face (100, 100, 100) and an
      indicator in white, or (160, 160, 160) at the default: every indicator pixel lies within
      1.5 pixels of the segment from the centre to (trunc(cx - r sin t), trunc(cy + r cos t)),
      r = cx - inset, t the value's angle; the segment's far end is inked.
  "extended x y W H cx cy value max endless aw ah pw ph" - face blue, arc red, pointer green:
      inside the arc's rectangle, pixels more than one pixel inside the swept polygon (C, the
      start vertex, the corners by the strict tests, E) are red, pixels more than one pixel
      outside are blue, away from the pointer's square.
Prints "ok" or the differences.
"""
import math
import sys

import numpy as np
from PIL import Image


def angle(value, maximum, endless):
    v = min(max(value, 0), max(maximum, 0))
    if maximum <= 0:
        return 0.0 if endless else 30.0
    return v * 360 / maximum if endless else v * 300 / maximum + 30


def round_half_away(x):
    return int(math.floor(abs(x) + 0.5)) * (1 if x >= 0 else -1)


def seg_distance(px, py, ax, ay, bx, by):
    dx, dy = bx - ax, by - ay
    L = dx * dx + dy * dy
    t = np.clip(((px - ax) * dx + (py - ay) * dy) / L, 0, 1) if L else np.zeros_like(px)
    return np.hypot(px - (ax + t * dx), py - (ay + t * dy))


def inside(px, py, poly):
    # Non-zero winding number, pixel centres.
    wn = np.zeros(px.shape, dtype=int)
    n = len(poly)
    for i in range(n):
        (x0, y0), (x1, y1) = poly[i], poly[(i + 1) % n]
        cross = (x1 - x0) * (py - y0) - (px - x0) * (y1 - y0)
        up = (y0 <= py) & (y1 > py) & (cross > 0)
        down = (y0 > py) & (y1 <= py) & (cross < 0)
        wn += up.astype(int) - down.astype(int)
    return wn != 0


def edge_distance(px, py, poly):
    d = np.full(px.shape, np.inf)
    for i in range(len(poly)):
        (x0, y0), (x1, y1) = poly[i], poly[(i + 1) % len(poly)]
        d = np.minimum(d, seg_distance(px, py, x0, y0, x1, y1))
    return d


def main():
    shot = np.asarray(Image.open(sys.argv[1]).convert("RGB")).astype(int)
    bad = []
    for line in open(sys.argv[2]):
        f = line.split()
        if not f:
            continue
        kind = f[0]
        x, y, W, H = map(int, f[1:5])
        area = shot[y:y + H, x:x + W]
        py, px = np.mgrid[0:H, 0:W].astype(float)
        if kind == "plain":
            cx, cy, inset, value, maximum, default, endless = map(int, f[5:12])
            t = angle(value, maximum, endless) * 0.017453333333333335
            r = cx - inset
            tip = (int(cx - r * math.sin(t)), int(cy + r * math.cos(t)))
            colour = (160, 160, 160) if value == default else (255, 255, 255)
            ink = (area == colour).all(axis=2)
            if not ink.any():
                bad.append(f"plain {x},{y}: no indicator")
                continue
            d = seg_distance(px, py, cx, cy, tip[0], tip[1])
            if d[ink].max() > 1.5:
                bad.append(f"plain {x},{y}: indicator {d[ink].max():.2f} from the segment to {tip}")
            near_tip = np.hypot(px - tip[0], py - tip[1]) <= 1.5
            if not ink[near_tip].any():
                bad.append(f"plain {x},{y}: tip {tip} not inked")
        else:
            cx, cy, value, maximum, endless, aw, ah, pw, ph = map(int, f[5:14])
            theta = angle(value, maximum, endless)
            a = theta * 3.1415927 * 0.0055555557
            dy = H - cy
            E = (round_half_away(cx - dy * math.sin(a)), round_half_away(cy + dy * math.cos(a)))
            poly = [(cx, cy)]
            s = 0.0 if endless else 30 * math.pi / 180  # the sweep's start
            fy = H - cy  # the face is the control's size
            start = (round_half_away(cx - fy * math.sin(s)), round_half_away(cy + fy * math.cos(s)))
            if start[0] != 0:
                poly.append(start)
            for limit, corner in ((45, (0, H)), (135, (0, 0)), (225, (W, 0)), (315, (W, H))):
                if theta > limit:
                    poly.append(corner)
            poly.append(E)
            cxp, cyp = px + 0.5, py + 0.5
            ins = inside(cxp, cyp, poly)
            far = edge_distance(cxp, cyp, poly) > 1.5
            arc_box = (px >= cx - aw // 2) & (px < cx - aw // 2 + aw) & (py >= cy - ah // 2) & (py < cy - ah // 2 + ah)
            g = max(pw, ph)
            pointer = (px >= cx - g // 2 - 1) & (px < cx - g // 2 + g + 1) & (py >= cy - g // 2 - 1) & (py < cy - g // 2 + g + 1)
            red = (area == (255, 0, 0)).all(axis=2)
            blue = (area == (0, 0, 255)).all(axis=2)
            want_red = arc_box & ins & far & ~pointer
            want_blue = (~arc_box | (~ins & far)) & ~pointer
            if want_red.any() and not red[want_red].all():
                bad.append(f"extended {x},{y} value {value}: {int((~red[want_red]).sum())} arc pixels missing")
            if not blue[want_blue].all():
                bad.append(f"extended {x},{y} value {value}: {int((~blue[want_blue]).sum())} face pixels wrong")
    print("\n".join(bad) if bad else "ok")
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
