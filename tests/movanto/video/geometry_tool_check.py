#!/usr/bin/python3
"""Objects through the frame tool's geometry against a Python model of the geometry's own
formulas: anti-cropping margins, output rectangles with crop and quarter turns, the placement fit
of pictures, centre-based position rectangles and the plane turn of the quad (numpy rotation)."""
import json
import math
import os
import random
import subprocess
import sys
import tempfile

import numpy as np

tool = sys.argv[1]


def rnd(x):  # half away from zero
    return int(math.floor(abs(x) + 0.5)) * (1 if x >= 0 else -1)


def margins(rect, m):
    l0, t0, r0, b0 = rect
    L, T, R, B = m
    W, H = r0 - l0, b0 - t0
    w1 = rnd((200 - L - R) * W * 0.005)
    h1 = rnd((200 - T - B) * H * 0.005)
    dx = (200 - R) / (400 - L - R) * (W + w1) - w1
    dy = H - (200 - T) / (400 - T - B) * (H + h1)
    return [l0 + rnd(dx), t0 + rnd(dy), l0 + rnd(w1 + dx), t0 + rnd(dy + h1)]


def fit(rect, a):
    l, t, r, b = rect
    w, h = r - l, b - t
    if a > w / h:
        nh = max(rnd(w / a), 1)
        off = rnd((h - nh) * 0.5)
        return [l, t + off, r, t + off + nh]
    nw = max(rnd(h * a), 1)
    off = rnd((w - nw) * 0.5)
    return [l + off, t, l + off + nw, b]


def turn_rect(r, w, h, t):
    l, tp, rr, b = r
    return {0: r, 1: [h - b, l, h - tp, rr], 2: [w - rr, h - b, w - l, h - tp], 3: [tp, w - rr, b, w - l]}[t]


random.seed(11)
bad = 0
with tempfile.TemporaryDirectory() as d:
    for n in range(150):
        w, h = random.choice([(720, 576), (1920, 1080), (1080, 1920), (640, 480)])
        fw, fh = random.choice([(720, 576), (1920, 1080), (1280, 720)])
        turn = random.randrange(4)
        kind = random.choice([0, 1])
        fxw = random.randrange(-30000, 30000)
        fxx = random.randrange(-20000, 20000)
        fxy = random.randrange(-20000, 20000)
        rot = random.randrange(-40000, 40000)
        m = [random.randrange(0, 30) for _ in range(4)]
        crop = [random.randrange(0, w // 3), random.randrange(0, h // 3),
                random.randrange(2 * w // 3, w), random.randrange(2 * h // 3, h)]
        obj = {"width": w, "height": h, "aspect": w / h, "turn": turn, "kind": kind,
               "fx": [9, fxw, 6, fxx, 7, fxy, 84, 0, 11, rot], "frame": [fw, fh], "frameAspect": fw / fh,
               "margins": m, "crop": crop}
        src, dst = os.path.join(d, 'o.json'), os.path.join(d, 'r.json')
        json.dump(obj, open(src, 'w'))
        subprocess.check_call([tool, 'geometry', src, dst])
        got = json.load(open(dst))
        # output rectangle: crop, turned, moved to the origin
        r = turn_rect(crop, w, h, turn)
        want_out = [0, 0, r[2] - r[0], r[3] - r[1]]
        frame = margins([0, 0, fw, fh], m)
        problems = []
        if got['output'] != want_out:
            problems.append(('output', got['output'], want_out))
        if got['frameRect'] != frame:
            problems.append(('frame', got['frameRect'], frame))
        # placement: pictures and videos fit the display aspect of the cropped, turned part (square
        # pixels); a video whose aspect differs from the frame's by less than 3 % both ways fills it
        cw, ch = want_out[2], want_out[3]
        place = fit(frame, cw / ch)
        PW, PH, FW0, FH0 = place[2] - place[0], place[3] - place[1], frame[2] - frame[0], frame[3] - frame[1]
        if (PW, PH) == (FW0, FH0) or (kind == 0 and (FW0 - PW) * 100 < FW0 * 3 and (FH0 - PH) * 100 < FH0 * 3):
            place = frame
        if got['placement'] != place:
            problems.append(('placement', got['placement'], place))
        # position: centre-based from the frame rectangle, size from the placement
        FW, FH = frame[2] - frame[0], frame[3] - frame[1]
        pw = max(0.0, (fxw + 32768) / 32768) * (place[2] - place[0])
        ph = place[3] - place[1]
        cx = frame[0] + FW / 2 + FW * fxx / 32767
        cy = frame[1] + FH / 2 - FH * fxy / 32767
        pos = [cx - pw / 2, cy - ph / 2, cx + pw / 2, cy + ph / 2]
        if max(abs(a - b) for a, b in zip(got['pos'], pos)) > 1e-6:
            problems.append(('pos', got['pos'], pos))
        # quad: the rectangle turned by minus the angle about its centre (square pixels here)
        a = -rot / 65536 * 2 * math.pi
        c, s = math.cos(a), math.sin(a)
        corners = np.array([[pos[0], pos[1]], [pos[2], pos[1]], [pos[2], pos[3]], [pos[0], pos[3]]])
        centre = corners.mean(axis=0)
        m2 = np.array([[c, s], [-s, c]])
        want_q = (corners - centre) @ m2.T + centre
        gq = np.array(got['quad']).reshape(4, 2)
        if np.max(np.abs(gq - want_q)) > 1e-6:
            problems.append(('quad', gq.tolist(), want_q.tolist()))
        if problems:
            bad += 1
            print(obj, problems)
print('objects', 150, 'bad', bad)
sys.exit(1 if bad else 0)
