# Judges rendered colour-wheel discs against colorsys. Each line of the list names a raw file
# (24-bit BGR, top row first) with: width asked, image width, height, zoom, value, background
# red, green, blue. Every pixel inside the disc must equal colorsys.hsv_to_rgb at the pixel's
# hue and saturation, channels truncated; a difference of one level is allowed only where the
# hue lies on a sector edge or 255 times the channel lies on a whole number. Pixels outside the
# disc and the four corners hold the background.
import colorsys
import math
import sys


def check(path, asked, f, e, zoom, value, back):
    data = open(path, 'rb').read()
    if len(data) != f * e * 3:
        return 'size of %s: %d bytes for %dx%d' % (path, len(data), f, e)
    if f != (asked + 3) // 4 * 4:
        return '%s: width %d for %d asked' % (path, f, asked)
    bad = 0
    worst = ''
    for y in range(e):
        r = y + 1  # the row counter of the row, counted from the bottom row e up to 1 at the top
        ny = (e - r - e // 2) / e
        for i in range(f):
            dx = i - f // 2
            nx = dx / f
            o = (y * f + i) * 3
            got = (data[o + 2], data[o + 1], data[o])
            if nx * nx + ny * ny >= 0.25:
                want, slack = back, (0, 0, 0)
            else:
                s = 2 * math.sqrt((nx / zoom) ** 2 + (ny / zoom) ** 2)
                h = math.degrees(math.atan2(dx, r - e // 2)) + 180
                rgb = colorsys.hsv_to_rgb((h / 360.0) % 1.0, s, value)
                want = tuple(int(255 * c) for c in rgb)
                edge = abs(h / 60 - round(h / 60)) < 1e-6
                slack = tuple(1 if edge or abs(255 * c - round(255 * c)) < 1e-6 else 0 for c in rgb)
            if any(abs(a - b) > k for a, b, k in zip(got, want, slack)):
                bad += 1
                if not worst:
                    worst = '%s pixel %d,%d: %s, colorsys %s' % (path, i, y, got, want)
    for (x, y) in ((0, 0), (f - 1, 0), (0, e - 1), (f - 1, e - 1)):
        o = (y * f + x) * 3
        if (data[o + 2], data[o + 1], data[o]) != back:
            return '%s corner %d,%d is not the background' % (path, x, y)
    if bad:
        return '%d pixels differ; first %s' % (bad, worst)
    return None


failures = []
for line in open(sys.argv[1]):
    p = line.split()
    if not p:
        continue
    msg = check(p[0], int(p[1]), int(p[2]), int(p[3]), float(p[4]), float(p[5]),
                (int(p[6]), int(p[7]), int(p[8])))
    if msg:
        failures.append(msg)
print('\n'.join(failures) if failures else 'ok')
