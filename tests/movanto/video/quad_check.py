#!/usr/bin/python3
"""Judges the quadrangle geometry from outside: rectangles turned with numpy rotation matrices
and projected from the view point, opencv's perspective transform of the rectangle's centre,
opencv's pointPolygonTest and shapely's contains for the inside tests."""
import sys

import cv2
import numpy as np
from shapely.geometry import Polygon, box, Point


def rot(axis, a):
    c, s = np.cos(a), np.sin(a)
    if axis == 'x':
        return np.array([[1, 0, 0], [0, c, s], [0, -s, c]])
    if axis == 'y':
        return np.array([[c, 0, -s], [0, 1, 0], [s, 0, c]])
    return np.array([[c, s, 0], [-s, c, 0], [0, 0, 1]])


def project(pts, v):
    s = v[2] / (v[2] - pts[:, 2])
    return np.stack([v[0] + (pts[:, 0] - v[0]) * s, v[1] + (pts[:, 1] - v[1]) * s], axis=1)


bad = 0
turned = points = rects = 0
for line in open(sys.argv[1]):
    f = line.split()
    if f[0] == 'T':
        l, t, r, b, ax, ay, az, vx, vy, vz = map(float, f[1:11])
        ours = np.array(list(map(float, f[11:19]))).reshape(4, 2)
        corners = np.array([[l, t, 0], [r, t, 0], [r, b, 0], [l, b, 0]], dtype=float)
        centre = np.array([(l + r) / 2, (t + b) / 2, 0.0])
        m = rot('z', -az) @ rot('y', ay) @ rot('x', ax)
        pts = (corners - centre) @ m.T + centre
        want = project(pts, (vx, vy, vz))
        if np.max(np.abs(want - ours)) > 1e-6:
            bad += 1
            print('turned quad differs', f[1:11], ours.tolist(), want.tolist())
        # The rectangle's centre goes where the perspective transform onto our quad puts it.
        h = cv2.getPerspectiveTransform(corners[:, :2].astype(np.float32), ours.astype(np.float32))
        got = cv2.perspectiveTransform(np.array([[centre[:2]]], dtype=np.float64), h)[0, 0]
        cpt = project(((np.zeros((1, 3))) @ m.T + centre), (vx, vy, vz))[0]
        if np.hypot(*(got - cpt)) > 1e-2 * max(1.0, np.hypot(*cpt) / 1000):
            bad += 1
            print('centre differs', got, cpt)
        turned += 1
    elif f[0] == 'P':
        q = np.array(list(map(float, f[1:9]))).reshape(4, 2)
        px, py = float(f[9]), float(f[10])
        inside = int(f[11])
        rl, rt, rr, rb = map(int, f[12:16])
        rin = int(f[16])
        poly = Polygon(q)
        if abs(poly.exterior.distance(Point(px, py))) > 1e-9:
            want = cv2.pointPolygonTest(q.astype(np.float32).reshape(-1, 1, 2), (px, py), False) >= 0
            # float32 contour: judge only points clearly away from the edges
            if poly.exterior.distance(Point(px, py)) > 1e-3:
                if want != bool(inside):
                    bad += 1
                    print('point', q.tolist(), px, py, inside, want)
                points += 1
        rb_ = box(rl, rt, rr, rb)
        near = any(poly.exterior.distance(Point(c)) < 1e-9 for c in rb_.exterior.coords) or \
            any(rb_.exterior.distance(Point(c)) < 1e-9 for c in q)
        if not near:
            want = poly.contains(rb_)
            if want != bool(rin):
                bad += 1
                print('rect', q.tolist(), (rl, rt, rr, rb), rin, want)
            rects += 1
print('turned', turned, 'points', points, 'rects', rects, 'bad', bad)
if turned < 200 or points < 9000 or rects < 9000:
    print('too few cases judged')
    sys.exit(1)
sys.exit(1 if bad else 0)
