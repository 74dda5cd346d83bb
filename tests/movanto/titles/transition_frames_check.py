#!/usr/bin/env python3
"""Frames of the video engine across a transition against ffmpeg's filters and a numpy model.
The engine's frames are top-down BGR24 rows without padding, one after the other, for the output
frames first .. first+count-1 of the filter's result at 25 frames per second.

  cross A B W H FIRST COUNT RAW   xfade=transition=fade:duration=1:offset=4 of A and B (within 2
                                  levels on average per frame), and the weights of the overlap in
                                  numpy, B's share k x 1920 x 256 / 48000 at frame k (within 1)
  out CLIP W H START DURATION FIRST COUNT RAW   CLIP fading out to black from START over DURATION
                                  seconds: against ffmpeg's geq of the linear fade (within 2 levels
                                  on average per frame), and the opacity in numpy, the level
                                  round(f x 256) of the fade f at the frame's time (within 1)
  in CLIP W H START DURATION FIRST COUNT RAW    the same fading in from black

ffmpeg's own fade filter ramps over one frame more than the duration it is given (at 25 frames per
second a 0.5 s fade falls by 1/13 a frame, not 1/12.5), so the linear fade is given to geq."""
import subprocess
import sys
import tempfile

import numpy as np


def frames(inputs, graph, w, h, first, count):
    with tempfile.NamedTemporaryFile(suffix=".raw") as out:
        cmd = ["ffmpeg", "-nostdin", "-loglevel", "error", "-y"]
        for i in inputs:
            cmd += ["-i", i]
        cmd += ["-filter_complex", graph + ",select=between(n\\,%d\\,%d)" % (first, first + count - 1),
                "-vsync", "0", "-pix_fmt", "bgr24", "-f", "rawvideo", out.name]
        subprocess.run(cmd, check=True)
        return np.fromfile(out.name, dtype=np.uint8).reshape(-1, h, w, 3).astype(np.int64)


def engine(path, w, h, count):
    got = np.fromfile(path, dtype=np.uint8).reshape(-1, h, w, 3).astype(np.int64)
    if got.shape[0] != count:
        sys.exit("the engine gave %d frames, not %d" % (got.shape[0], count))
    return got


def check_mean(got, want, what):
    ok = True
    for k in range(got.shape[0]):
        mean = float(np.abs(got[k] - want[k]).mean())
        if mean > 2.0:
            print("%s frame %d: %.2f levels on average" % (what, k, mean))
            ok = False
    return ok


mode = sys.argv[1]
if mode == "cross":
    a, b, w, h, first, count, raw = sys.argv[2:9]
    w, h, first, count = int(w), int(h), int(first), int(count)
    got = engine(raw, w, h, count)
    ok = check_mean(got, frames([a, b], "xfade=transition=fade:duration=1:offset=4", w, h, first, count), "xfade")
    lower = frames([a], "null", w, h, first, count)
    upper = frames([b], "null", w, h, first - 100, count)
    for k in range(count):
        share = k * 1920 * 256 // 48000
        model = np.minimum(255, (upper[k] * share + lower[k] * (256 - share)) >> 8)
        worst = int(np.abs(got[k] - model).max())
        if worst > 1:
            print("model frame %d: %d levels" % (k, worst))
            ok = False
    sys.exit(0 if ok else 1)
clip, w, h, start, duration, first, count, raw = sys.argv[2:10]
w, h, first, count = int(w), int(h), int(first), int(count)
st, d = float(start), float(duration)
got = engine(raw, w, h, count)
ramp = "(T-%s)/%s" % (start, duration) if mode == "in" else "(%s+%s-T)/%s" % (start, duration, duration)
f = "clip(%s\\,0\\,1)" % ramp
graph = "format=gbrp,geq=r='r(X\\,Y)*%s':g='g(X\\,Y)*%s':b='b(X\\,Y)*%s'" % (f, f, f)
ok = check_mean(got, frames([clip], graph, w, h, first, count), "geq " + mode)
plain = frames([clip], "null", w, h, first, count)
for k in range(count):
    t = (first + k) / 25.0
    fade = min(1.0, max(0.0, (t - st) / d if mode == "in" else (st + d - t) / d))
    level = int(np.floor(fade * 256 + 0.5))
    worst = int(np.abs(got[k] - ((plain[k] * level) >> 8)).max())
    if worst > 1:
        print("model frame %d: %d levels" % (k, worst))
        ok = False
sys.exit(0 if ok else 1)
