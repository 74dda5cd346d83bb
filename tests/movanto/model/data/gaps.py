#!/usr/bin/env python3
"""Common gaps of arrangements, worked out apart from the program.

Input lines: "A from to periods framerate mask" opens an arrangement, then one line per track:
"T start end kind start end kind ...". Output per arrangement: "count longestStart longestEnd"
followed by the gaps "start end ..." on one line.
"""
import math
import sys


def track_gaps(objects, lo, hi, mask, frame):
    spans = sorted((s, e) for s, e, k in objects if k & mask and s < hi and e > lo)
    holes = []
    pos = lo
    for s, e in spans:
        if s > pos:
            holes.append((pos, s))
        pos = max(pos, e)
    if hi > pos:
        holes.append((pos, hi))
    return [(s, e) for s, e in holes if e - s >= frame]


def intersect(a, b):
    out = []
    for s1, e1 in a:
        for s2, e2 in b:
            s, e = max(s1, s2), min(e1, e2)
            if s < e:
                out.append((s, e))
    return sorted(out)


def main():
    arrangements = []
    for line in open(sys.argv[1]):
        words = line.split()
        if not words:
            continue
        if words[0] == "A":
            lo, hi, periods, rate, mask = int(words[1]), int(words[2]), int(words[3]), float(words[4]), int(words[5])
            arrangements.append([lo, hi, math.ceil(periods / rate), mask, []])
        else:
            nums = list(map(int, words[1:]))
            arrangements[-1][4].append([tuple(nums[i:i + 3]) for i in range(0, len(nums), 3)])
    with open(sys.argv[2], "w") as out:
        for lo, hi, frame, mask, tracks in arrangements:
            common = None
            for objects in tracks:
                gaps = track_gaps(objects, lo, hi, mask, frame)
                common = gaps if common is None else intersect(common, gaps)
            common = common or []
            longest = (-1, -1)
            best = -1
            for s, e in common:
                if e - s >= best:
                    best, longest = e - s, (s, e)
            out.write("%d %d %d\n" % (len(common), longest[0], longest[1]))
            out.write(" ".join("%d %d" % g for g in common) + "\n")


main()
