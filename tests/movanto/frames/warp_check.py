#!/usr/bin/python3
"""WarpBitmap against PIL's affine transform: the source rectangle's corner pixel centres land on
the destination rectangle's corners (its width and height less one pixel), bilinear in between,
pixels outside the rectangle untouched. PIL's AFFINE transform takes the inverse map in its own
pixel-centre convention (centres at +0.5), so the map is converted before it is handed over."""
import os
import subprocess
import sys
import tempfile

import numpy as np
from PIL import Image

TOOL = sys.argv[1]
failures = []


def save_bmp(path, a):
    Image.fromarray(a.astype(np.uint8)).save(path)


def pil_model(src, srect, frect, shape):
    """The warp as PIL computes it: output pixel (x, y), top-down, from the inverse map."""
    l, t, r, b = srect
    x0, y0, x1, y1 = frect
    w, h = max(0.0, x1 - x0 - 1), max(0.0, y1 - y0 - 1)
    # Forward map of pixel centres (top-down): source (l, t) -> (x0, y0), (r-1, t) -> (x0+w, y0),
    # (l, b-1) -> (x0, y0+h).
    sx, sy = w / (r - 1 - l), h / (b - 1 - t)
    # Inverse in integer-centred coordinates: src = (dst - x0) / sx + l.
    a_, c_ = 1 / sx, l - x0 / sx
    e_, f_ = 1 / sy, t - y0 / sy
    # PIL: input' = A output' + c with ' = +0.5 offsets.
    c_pil = c_ + 0.5 - a_ * 0.5
    f_pil = f_ + 0.5 - e_ * 0.5
    img = Image.fromarray(src.astype(np.uint8))
    out = img.transform((shape[1], shape[0]), Image.AFFINE, (a_, 0, c_pil, 0, e_, f_pil), resample=Image.BILINEAR)
    return np.asarray(out).astype(np.int64), (a_, c_, e_, f_)


with tempfile.TemporaryDirectory() as d:
    p = lambda name: os.path.join(d, name)
    rng = np.random.default_rng(6123)
    src = rng.integers(0, 256, (23, 31, 3))
    cases = [("enlarge", (0, 0, 31, 23), (3.0, 2.0, 60.0, 45.0)),
             ("reduce", (4, 3, 29, 21), (5.5, 4.25, 18.5, 14.75)),
             ("stretch one axis", (2, 2, 20, 12), (0.0, 10.0, 50.0, 20.0)),
             ("fractional corner", (0, 0, 31, 23), (10.3, 7.6, 40.9, 33.2))]
    for name, srect, frect in cases:
        dst = np.full((48, 64, 3), 17)
        save_bmp(p("src.bmp"), src)
        save_bmp(p("dst.bmp"), dst)
        subprocess.run([TOOL, "warp", "frect=%g,%g,%g,%g" % frect, "srect=%d,%d,%d,%d" % srect,
                        p("dst.bmp"), p("src.bmp"), p("out.bmp")], check=True, stdout=subprocess.PIPE)
        got = np.asarray(Image.open(p("out.bmp")).convert("RGB")).astype(np.int64)
        want, (a_, c_, e_, f_) = pil_model(src, srect, frect, dst.shape)
        # Compare where the source point lies inside the source rectangle with a pixel of margin
        # (PIL blends in its border there); outside the rectangle the destination is untouched.
        ys, xs = np.mgrid[0:dst.shape[0], 0:dst.shape[1]]
        sxs, sys_ = a_ * xs + c_, e_ * ys + f_
        l, t, r, b = srect
        inner = (sxs >= l + 1) & (sxs <= r - 2) & (sys_ >= t + 1) & (sys_ <= b - 2)
        outside = (sxs < l - 0.01) | (sxs > r - 1 + 0.01) | (sys_ < t - 0.01) | (sys_ > b - 1 + 0.01)
        diff = np.abs(got - want)[inner]
        if diff.size == 0 or diff.max() > 1:
            failures.append("%s: %d pixels inside differ by more than 1 (max %d)"
                            % (name, int((diff > 1).sum()), int(diff.max()) if diff.size else -1))
        if (got[outside] != 17).any():
            failures.append("%s: %d pixels outside the rectangle changed" % (name, int((got[outside] != 17).any(axis=-1).sum())))

if failures:
    print("\n".join(failures))
    sys.exit(1)
print("warp: all cases within 1 of PIL")
