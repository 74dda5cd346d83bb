# Reads lines "left top right bottom xMin xMax yMin yMax vx vy px py" and writes for each the
# pixel of the value and the value of the pixel, "px py vx vy", computed in python floats:
# pixel = round(width / xspan * (x - xMin)) + left (halves away from zero), clamped to the plot
# rectangle; value = xMin + xspan / width * (px - left), yMax + yspan / height * (top - py).
import math
import sys


def away(v):
    return int(math.floor(abs(v) + 0.5)) * (1 if v >= 0 else -1)


for line in open(sys.argv[1]):
    f = line.split()
    if not f:
        continue
    left, top, right, bottom = (int(v) for v in f[:4])
    x0, x1, y0, y1, vx, vy = (float(v) for v in f[4:10])
    px, py = int(f[10]), int(f[11])
    ox = away((right - left) / (x1 - x0) * (vx - x0)) + left
    oy = away((bottom - top) / (y1 - y0) * (y1 - vy)) + top
    ox = min(max(ox, min(left, right)), max(left, right))
    oy = min(max(oy, min(top, bottom)), max(top, bottom))
    wx = x0 + (x1 - x0) / (right - left) * (px - left)
    wy = y1 + (y1 - y0) / (bottom - top) * (top - py)
    print('%d %d %r %r' % (ox, oy, wx, wy))
