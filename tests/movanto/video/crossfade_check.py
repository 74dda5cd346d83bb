#!/usr/bin/env python3
"""A cross-fade of two clips against numpy: ffmpeg decodes frame n of the lower clip and frame m
of the upper one as top-down BGR24; the expected picture is min(255, (upper x su + lower x sl) >> 8)
per byte, and the engine's picture (top-down BGR24 rows without padding) must equal it exactly.
Usage: crossfade_check.py <lower.avi> <n> <upper.avi> <m> <lower share> <upper share> <w> <h> <engine.raw>"""
import subprocess
import sys
import tempfile

import numpy as np

lower, n, upper, m, sl, su, w, h, engine = sys.argv[1:10]
n, m, sl, su, w, h = int(n), int(m), int(sl), int(su), int(w), int(h)


def decode(path, index):
    with tempfile.NamedTemporaryFile(suffix=".raw") as out:
        subprocess.run(["ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-i", path, "-vf",
                        "select=eq(n\\,%d)" % index, "-vsync", "0", "-frames:v", "1", "-pix_fmt", "bgr24",
                        "-f", "rawvideo", out.name], check=True)
        return np.fromfile(out.name, dtype=np.uint8).reshape(h, w, 3).astype(np.int64)


expected = np.minimum(255, (decode(upper, m) * su + decode(lower, n) * sl) >> 8).astype(np.uint8)
got = np.fromfile(engine, dtype=np.uint8).reshape(h, w, 3)
worst = int(np.abs(got.astype(np.int64) - expected).max())
print("largest difference", worst)
sys.exit(0 if worst == 0 else 1)
