#!/usr/bin/env python3
"""The deinterlacer through frametool against a numpy form of its filter and field geometry
(exactly, on every kernel, for grey, RGB24 and YUY2 pictures made by ffmpeg), and against ffmpeg's
pp=fd (the -1, 4, 2, 4, -1 filter) within 2 on the rebuilt lines of a woven interlaced picture.

Usage: deinterlace_check.py <frametool>"""

import os
import subprocess
import sys
import tempfile

import numpy as np

from deinterlace_model import model

TOOL = sys.argv[1]
failures = []


def run(*args):
    subprocess.run([str(a) for a in args], check=True, stdout=subprocess.PIPE, stderr=subprocess.PIPE)


def ffmpeg_picture(path, size, pix_fmt, source="testsrc2"):
    """One frame of width x height; for an even height two successive frames of a moving test
    source woven into one interlaced frame."""
    w, h = (int(v) for v in size.split("x"))
    if h % 2 == 0:
        chain = "%s=size=%dx%d:rate=50,tinterlace=mode=merge" % (source, w, h // 2)
    else:
        chain = "%s=size=%dx%d:rate=50" % (source, w, h)
    chain += ",format=%s" % pix_fmt
    args = ["ffmpeg", "-v", "error", "-f", "lavfi", "-i", chain, "-frames:v", "1"]
    if path.endswith(".raw"):
        args += ["-f", "rawvideo"]
    run(*(args + ["-y", path]))


def read_pnm(path):
    data = open(path, "rb").read()
    fields, pos = [], 0
    while len(fields) < 4:
        while data[pos:pos + 1].isspace():
            pos += 1
        start = pos
        while not data[pos:pos + 1].isspace():
            pos += 1
        fields.append(data[start:pos])
    pos += 1
    w, h = int(fields[1]), int(fields[2])
    channels = 3 if fields[0] == b"P6" else 1
    a = np.frombuffer(data[pos:pos + w * h * channels], dtype=np.uint8)
    return a.reshape(h, w, channels) if channels == 3 else a.reshape(h, w)


def check(name, got, want):
    got = np.asarray(got, dtype=np.int64)
    want = np.asarray(want, dtype=np.int64)
    if got.shape != want.shape:
        failures.append("%s: shape %s vs %s" % (name, got.shape, want.shape))
    elif (got != want).any():
        at = np.argwhere(got != want)[:3].tolist()
        failures.append("%s: differs at %s" % (name, at))
    else:
        print("ok   %s" % name)


with tempfile.TemporaryDirectory() as tmp:
    # Grey and RGB24 through PGM/PPM (stored bottom-up, so the model runs on the flipped rows).
    for kind, size, ext, pix in (("grey", "320x240", "pgm", "gray"), ("rgb24", "640x360", "ppm", "rgb24"),
                                 ("rgb24-637", "637x101", "ppm", "rgb24"), ("grey-odd", "48x7", "pgm", "gray")):
        src = os.path.join(tmp, "%s.%s" % (kind, ext))
        ffmpeg_picture(src, size, pix)
        img = read_pnm(src)
        kernels = ("c", "mmx") if kind == "rgb24-637" else ("c", "mmx", "sse", "sse2")
        for field in ("top", "bottom"):
            for half in (1, 2):
                keep_top = (field == "top") != (half == 2)
                want = model(img[::-1], keep_top, True)[::-1]
                for kernel in kernels:
                    out = os.path.join(tmp, "out-%s-%s-%d-%s.%s" % (kind, field, half, kernel, ext))
                    run(TOOL, "deinterlace", "field=" + field, "half=%d" % half, "kernel=" + kernel, src, out)
                    check("%s field=%s half=%d %s" % (kind, field, half, kernel), read_pnm(out), want)

    # YUY2 through raw rows (stored top-down).
    w, h = 720, 576
    src = os.path.join(tmp, "yuy2.raw")
    ffmpeg_picture(src, "%dx%d" % (w, h), "yuyv422")
    mem = np.fromfile(src, dtype=np.uint8).reshape(h, w * 2)
    for field in ("top", "bottom"):
        want = model(mem, field == "top", False)
        for kernel in ("c", "mmx", "sse", "sse2"):
            out = os.path.join(tmp, "yuy2-%s-%s.raw" % (field, kernel))
            run(TOOL, "deinterlace", "field=" + field, "kernel=" + kernel, "yuy2=1", "width=%d" % w,
                "height=%d" % h, "bits=16", src, out)
            check("yuy2 field=%s %s" % (field, kernel), np.fromfile(out, dtype=np.uint8).reshape(h, w * 2), want)

    # ffmpeg's pp=fd keeps the even (top-field) lines and rebuilds the odd ones with the same
    # taps, rounding once at the end where we truncate each term: within 2.
    src = os.path.join(tmp, "woven.pgm")
    ffmpeg_picture(src, "352x288", "gray")
    pp = os.path.join(tmp, "pp.pgm")
    run("ffmpeg", "-v", "error", "-i", src, "-vf", "pp=fd", "-y", pp)
    ours = os.path.join(tmp, "ours.pgm")
    run(TOOL, "deinterlace", "field=top", "kernel=sse2", src, ours)
    a = read_pnm(ours).astype(np.int64)
    b = read_pnm(pp).astype(np.int64)
    rebuilt = slice(3, a.shape[0] - 3, 2)
    diff = np.abs(a[rebuilt] - b[rebuilt])
    woven = read_pnm(src).astype(np.int64)
    changed = np.abs(woven[rebuilt] - a[rebuilt]).max()
    if diff.max() > 2:
        failures.append("pp=fd: rebuilt lines differ by up to %d" % diff.max())
    elif changed < 16:
        failures.append("pp=fd: the woven picture shows no combing to rebuild (max change %d)" % changed)
    else:
        print("ok   pp=fd within %d on the rebuilt lines (combing of up to %d removed)" % (diff.max(), changed))
    kept = slice(2, a.shape[0] - 2, 2)
    check("pp=fd kept lines", a[kept], woven[kept])

if failures:
    print("\n".join("FAIL " + f for f in failures))
    sys.exit(1)
