#!/usr/bin/env python3
"""Checks a capture of curves drawn over object rows (a BMP) against the drawing rules.

The scene file lists rows: "row X Y W H start end low high objstart objend edited colour" and
after each row its points "point position value selected". For every row the vertex rows follow
y = Y + 1 + floor((high - value) * (H - 2) / (high - low) + 0.5), the columns
x = X + floor((position - start) * W / (end - start) + 0.5). An edited curve has a 6 x 6 handle
centred on each vertex (rows y - 2 .. y + 3, columns x - 3 .. x + 2, clipped to the row), framed
in the line colour and filled with the shadow colour (the line at 35 % brightness); a selected
point has a 2 x 2 centre square in the line colour. A curve that is not edited is drawn at 21 %
saturation and has no handles. Prints what differs; exits 1 when anything does.
"""
import sys

import numpy as np
from PIL import Image

sys.path.insert(0, __file__.rsplit("/", 1)[0])
from adjust_colour import adjust  # noqa: E402


def rgb(colour):
    return (colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF)


def main():
    image = np.asarray(Image.open(sys.argv[1]).convert("RGB")).astype(int)
    rows = []
    for line in open(sys.argv[2]):
        w = line.split()
        if w[0] == "row":
            rows.append({"v": list(map(int, w[1:13])), "points": []})
        elif w[0] == "point":
            rows[-1]["points"].append(tuple(map(int, w[1:4])))
    faults = []
    checked = 0

    def expect(x, y, colour, what):
        nonlocal checked
        checked += 1
        got = tuple(image[y, x])
        if got != rgb(colour):
            faults.append("%s at (%d, %d): %s, expected %s" % (what, x, y, got, rgb(colour)))

    for row in rows:
        X, Y, W, H, start, end, low, high, ostart, oend, edited, line_colour = row["v"]
        shadow = adjust(line_colour, 35, 100)
        if not edited:
            line_colour, shadow = adjust(line_colour, 100, 21), adjust(shadow, 100, 21)

        def vy(value):
            return Y + 1 + int(np.floor((high - value) * (H - 2) / (high - low) + 0.5))

        def vx(position):
            return X + int(np.floor((position - start) * W / (end - start) + 0.5))

        vertices = [(vx(p), vy(v), sel) for p, v, sel in row["points"]]
        # The line reaches from the object's start to the first vertex and from the last vertex
        # to the object's end, level; between the handles it keeps within a pixel of the ideal.
        first, last = vertices[0], vertices[-1]
        margin = 4 if edited else 0
        for x in range(vx(ostart), first[0] - margin):
            expect(x, first[1], line_colour, "lead-in line")
            expect(x, first[1] + 1, shadow, "lead-in shadow")
        for x in range(last[0] + margin, vx(oend) - 1):
            expect(x, last[1], line_colour, "closing line")
            if last[1] + 1 < Y + H:
                expect(x, last[1] + 1, shadow, "closing shadow")
        for (x0, y0, _), (x1, y1, _) in zip(vertices, vertices[1:]):
            for x in range(x0 + margin, x1 - margin):
                ideal = y0 + (y1 - y0) * (x - x0) / (x1 - x0)
                near = [yy for yy in range(int(ideal) - 1, int(ideal) + 3)
                        if tuple(image[yy, x]) == rgb(line_colour)]
                checked += 1
                if not near:
                    faults.append("segment misses column %d near row %.1f" % (x, ideal))
        for x, y, sel in vertices:
            left, right = max(0, x - X - 3), min(W, x - X + 3)
            top, bottom = max(0, y - Y - 2), min(H, y - Y + 4)
            if not edited:
                # No frame: the pixels two rows above and three below the vertex stay empty.
                for yy in (y - 2, y + 3):
                    checked += 1
                    if tuple(image[yy, x]) != (0, 0, 0):
                        faults.append("dimmed curve has a handle at (%d, %d)" % (x, yy))
                continue
            for yy in range(top + Y, bottom + Y):
                for xx in range(left + X, right + X):
                    frame = yy in (top + Y, bottom + Y - 1) or xx in (left + X, right + X - 1)
                    cx, cy = (left + right) // 2 - 1 + X, (top + bottom) // 2 - 1 + Y
                    centre = sel and cx <= xx < cx + 2 and cy <= yy < cy + 2
                    expect(xx, yy, line_colour if frame or centre else shadow,
                           "handle frame" if frame else "handle centre" if centre else "handle fill")
    for f in faults[:20]:
        print(f)
    print("%d pixels checked, %d faults" % (checked, len(faults)))
    return 1 if faults or checked < 100 else 0


sys.exit(main())
