#!/usr/bin/env python3
"""Outside models of the conversion of objects from older files, written from the tables.

  steps FILE       each line: kind line a b c d format rotation flags STEPS COMPARISONS...; the steps
                   and the comparisons with every milestone and three other releases must equal
                   the model of the release comparison and the step gates
  encodings FILE   65536 rows of 8 doubles (value -32768.. in order): position fraction and back,
                   static scale and back, curve scale and back, first static scale and back
  spline FILE      "key POS left top width height" rows, then "at POS ..." rows: each must lie on
                   scipy's natural cubic splines through the keyframes, at the time the geometric
                   size reaches
  patch FILE LINE A B C D [FORMAT]
                   writes the release LINE A.B.C.D into the project's header (product line and
                   fixed version block; of a project or an effect file) and FORMAT into every
                   object's format version word
  titlepos FILE H V
                   writes the relative position of the older title placement scheme (the title
                   record's floats at offsets 60 and 64 of chunk "titl") into every title record
  markers FILE     prints the marker types of the project file in file order
  frame PNG ROW WIDTH LEFT
                   PIL measures the run of lit pixels in the row of the rendered frame: its width
                   and left edge must be WIDTH and LEFT within one pixel
"""
import math
import struct
import sys

import numpy as np

MILESTONES = [(14, 2, 0, 0, 0), (15, 2, 5, 0, 0), (16, 3, 0, 0, 0), (17, 9, 0, 0, 0), (17, 9, 0, 1, 0),
              (16, 3, 5, 0, 0), (19, 1, 0, 0, 0), (18, 2, 0, 0, 0), (14, 3, 5, 0, 0), (15, 3, 5, 0, 0),
              (20, 1, 0, 0, 0), (25, 3, 0, 0, 0), (21, 2, 0, 0, 0), (27, 0, 0, 0, 0)]


def words(a, b, c, d):
    return (a << 16) | b, (c << 16) | d


def compare(line_r, ver, line, a, b, c, d):
    ms, ls = words(*ver)
    if line_r == 0:
        return 0
    if line_r <= 13 or ms == 0:
        return line_r - line
    def diff(v):
        vm, vl = words(*v)
        return ms - vm if ms != vm else ls - vl
    if line_r == line:
        return diff((a, b, c, d))
    try:
        start = MILESTONES.index((line, a, b, c, d))
    except ValueError:
        return 0
    for row in MILESTONES[start:]:
        if row[0] == line_r:
            r = diff(row[1:])
            return 1 if r == 0 else r
    return -1


def steps(kind, line, ver, fmt, rotation, flags):
    picture, title, video = kind & 0x2000, kind & 0x10000, kind & 0x10
    s = 0
    if picture and compare(line, ver, 14, 2, 0, 0, 0) < 0:
        s |= 1
    if title and any(compare(line, ver, *m) < 0 for m in [(16, 4, 5, 0, 0), (15, 4, 0, 0, 0), (14, 4, 0, 0, 0)]):
        s |= 2
    if title and fmt <= 2:
        s |= 4
    if title:
        s |= 8
    if fmt < 5:
        s |= 16
    if fmt == 5 and picture and line == 16 and ver[:3] in [(7, 5, 0), (7, 5, 1)] and rotation in (1, 3):
        s |= 32
    if fmt < 6:
        s |= 64
    if fmt < 7:
        s |= 128
    if fmt < 8:
        s |= 256
    if flags & 2:
        s |= 512
    return s


def check_steps(path):
    bad = 0
    for n, text in enumerate(open(path)):
        f = [int(x) for x in text.split()]
        kind, line, a, b, c, d, fmt, rot, flags, got = f[:10]
        want = steps(kind, line, (a, b, c, d), fmt, rot, flags)
        against = MILESTONES + [(16, 4, 5, 0, 0), (15, 4, 0, 0, 0), (14, 4, 0, 0, 0)]
        compared = [compare(line, (a, b, c, d), *m) for m in against]
        if want != got or compared != f[10:]:
            want = (want, compared)
            if bad < 5:
                print('line', n + 1, text.strip(), 'model', want)
            bad += 1
    if bad:
        print(bad, 'rows differ')
        return 1
    print('ok')
    return 0


def round_half_away(x):
    return np.sign(x) * np.floor(np.abs(x) + 0.5)


def check_encodings(path):
    rows = np.fromfile(path, dtype='<f8').reshape(-1, 8)
    v = np.arange(-32768, 32768, dtype=np.float64)
    if len(rows) != len(v):
        print('rows', len(rows))
        return 1
    n = round_half_away(-26214.5) + 32768
    pos = np.clip(v / 65534 + 0.5, 0, 1)
    pos_back = round_half_away((pos - 0.5) * 65534)
    st = (v + 32768) / n
    st_back = round_half_away(n * st) - 32768
    t = v / 32768
    cs = np.where(t > 0, 1 + t + 8 * t * t, 1 + t)
    tb = np.where(cs > 1, np.maximum(0, (np.sqrt(1 + 32 * np.maximum(cs - 1, 0)) - 1) / 16), cs - 1)
    cs_back = round_half_away(32768 * tb)
    old = np.maximum(0, (v + 32768) / 32768)
    old_back = round_half_away(32768 * old) - 32768
    model = np.stack([pos, pos_back, st, st_back, cs, cs_back, old, old_back], axis=1)
    names = ['position', 'position back', 'scale', 'scale back', 'curve', 'curve back', 'old', 'old back']
    failed = 0
    for i, name in enumerate(names):
        tol = 1e-12 if i % 2 == 0 else 0
        bad = np.nonzero(np.abs(model[:, i] - rows[:, i]) > tol)[0]
        if len(bad):
            print(name, 'differs at value', int(v[bad[0]]), 'model', model[bad[0], i], 'got', rows[bad[0], i])
            failed = 1
    # exact round trips: positions -32767..32767, both static scales, the curve scale everywhere
    exact = [(1, v >= -32767), (3, v == v), (5, v == v), (7, v == v)]
    for i, where in exact:
        bad = np.nonzero((rows[:, i] != v) & where)[0]
        if len(bad):
            print(names[i], 'not a round trip at', int(v[bad[0]]), rows[bad[0], i])
            failed = 1
    if round_half_away(n * 1.0) - 32768 != -26215 or round_half_away(n * 2.0) - 32768 != -19662:
        print('model constants')
        failed = 1
    print('ok' if not failed else 'failed')
    return failed


def interpolate_scale(p, p0, s0, p1, s1):
    if p == p0 or p0 == p1 or s0 == s1:
        return s0
    if p == p1:
        return s1
    small = 1.0 / 16
    if s0 < small:
        if s1 < small:
            return s0 + (s1 - s0) * (p - p0) / (p1 - p0)
        s0 = small
    s1 = max(s1, small)
    return s0 * (s1 / s0) ** ((p - p0) / (p1 - p0))


def check_spline(path):
    from scipy.interpolate import CubicSpline
    keys, ats = [], []
    for text in open(path):
        f = text.split()
        (keys if f[0] == 'key' else ats).append([float(x) for x in f[1:]])
    keys = np.array(keys)
    t = keys[:, 0] - keys[0, 0]
    splines = [CubicSpline(t, keys[:, i], bc_type='natural') for i in (1, 2, 3, 4)]
    failed = 0
    for at, left, top, width, height in ats:
        d = max(i for i in range(len(keys)) if keys[i, 0] <= at)
        want = []
        for edge, size in ((0, 2), (1, 3)):
            s0, s1 = keys[d, 1 + size], keys[d + 1, 1 + size]
            tt = at - keys[0, 0]
            if abs(s1 - s0) > 0.001 * max(abs(s0), abs(s1)):
                s = interpolate_scale(at, keys[d, 0], s0, keys[d + 1, 0], s1)
                tt = t[d] + (s - s0) * (t[d + 1] - t[d]) / (s1 - s0)
            want.append((float(splines[edge](tt)), float(splines[size](tt))))
        got = ((left, width), (top, height))
        for (wx, ws), (gx, gs) in zip(want, got):
            if abs(wx - gx) > 0.01 or abs(ws - gs) > 0.01:
                print('at', at, 'model', wx, ws, 'got', gx, gs)
                failed = 1
    print('ok' if not failed else 'failed')
    return failed


def walk(data, at, end, found):
    """Every chunk of a RIFF form: (id, payload offset, size)."""
    while at + 8 <= end:
        cid = data[at:at + 4]
        size = int.from_bytes(data[at + 4:at + 8], 'little')
        found.append((cid, at + 8, size))
        if cid in (b'RIFF', b'LIST'):
            walk(data, at + 12, at + 8 + size, found)
        at += 8 + size + (size & 1)
    return found


def patch(path, line, a, b, c, d, fmt=None):
    """The writer's release in the header and, when given, every object's format version word."""
    data = bytearray(open(path, 'rb').read())
    chunks = walk(data, 0, len(data), [])
    # the project header, or the header record of an effect file (the same 1804-byte layout)
    headers = [o for cid, o, n in chunks if cid == b'SVIP' or (n == 1804 and cid[:1] == b'S')]
    if not headers:
        print('no header')
        return 1
    ms, ls = (a << 16) | b, (c << 16) | d
    for o in headers:
        data[o + 20:o + 24] = line.to_bytes(4, 'little', signed=True)
        block = o + 40
        for i, word in enumerate([0xFEEF04BD, 0x10000, ms, ls, ms, ls]):
            data[block + 4 * i:block + 4 * i + 4] = word.to_bytes(4, 'little')
    if fmt is not None:
        for cid, o, n in chunks:
            if cid == b'oeff' and n >= 224:
                data[o + 220:o + 224] = fmt.to_bytes(4, 'little', signed=True)
    open(path, 'wb').write(data)
    print('ok')
    return 0


def title_position(path, horizontal, vertical):
    """The older scheme's placement fractions into every 136-byte title record."""
    data = bytearray(open(path, 'rb').read())
    records = [o for cid, o, n in walk(data, 0, len(data), []) if cid == b'titl' and n == 136]
    if not records:
        print('no title record')
        return 1
    for o in records:
        struct.pack_into('<ff', data, o + 60, horizontal, vertical)
    open(path, 'wb').write(data)
    print('ok')
    return 0


def markers(path):
    """The types of the markers, in file order."""
    data = open(path, 'rb').read()
    print(' '.join(str(int.from_bytes(data[o + 64:o + 68], 'little', signed=True))
                   for cid, o, n in walk(data, 0, len(data), []) if cid == b'crsr'))
    return 0


def check_frame(path, row, width, left):
    from PIL import Image
    im = Image.open(path).convert('RGB')
    lit = [x for x in range(im.size[0]) if sum(im.getpixel((x, row))) > 0]
    if not lit:
        print('no lit pixel in row', row)
        return 1
    got_left, got_width = lit[0], lit[-1] + 1 - lit[0]
    if abs(got_width - width) > 1 or abs(got_left - left) > 1:
        print('row %d: width %d left %d, want %g and %g' % (row, got_width, got_left, width, left))
        return 1
    return 0


def main():
    if len(sys.argv) < 3:
        print(__doc__)
        return 2
    if sys.argv[1] == 'steps':
        return check_steps(sys.argv[2])
    if sys.argv[1] == 'patch':
        return patch(sys.argv[2], *[int(x) for x in sys.argv[3:]])
    if sys.argv[1] == 'titlepos':
        return title_position(sys.argv[2], float(sys.argv[3]), float(sys.argv[4]))
    if sys.argv[1] == 'markers':
        return markers(sys.argv[2])
    if sys.argv[1] == 'spline':
        return check_spline(sys.argv[2])
    if sys.argv[1] == 'frame':
        return check_frame(sys.argv[2], int(sys.argv[3]), float(sys.argv[4]), float(sys.argv[5]))
    if sys.argv[1] == 'encodings':
        return check_encodings(sys.argv[2])
    print('unknown check', sys.argv[1])
    return 2


if __name__ == '__main__':
    sys.exit(main())
