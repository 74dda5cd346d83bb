#!/usr/bin/env python3
"""Reference values of natural cubic splines, for the curve tests.

Input file: pairs of lines, "K x0 y0 x1 y1 ..." (the knots) and "Q t0 t1 ..." (the positions).
Output: one line per pair with the spline's value at each position, as %.17g.
"""
import sys

from scipy.interpolate import CubicSpline


def main(path):
    lines = [line.split() for line in open(path) if line.strip()]
    out = []
    for knots, queries in zip(lines[0::2], lines[1::2]):
        assert knots[0] == "K" and queries[0] == "Q"
        values = [float(v) for v in knots[1:]]
        xs, ys = values[0::2], values[1::2]
        spline = CubicSpline(xs, ys, bc_type="natural")
        out.append(" ".join("%.17g" % float(spline(float(t))) for t in queries[1:]))
    sys.stdout.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main(sys.argv[1])
