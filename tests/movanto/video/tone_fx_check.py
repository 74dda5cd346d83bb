#!/usr/bin/python3
"""Checks the colour, tone, blur and sharpen effects of the built-in chain from outside.

Frames of ffmpeg's testsrc2 and gradients (720x576 and 1920x1080) go through tonetool; the results
are compared with ffmpeg's negate, colorchannelmixer and lutrgb (exact), opencv's filter2D with
replicated borders (exact for the sharpen, within 1 for the blur's interior), scipy's correlate
with the edges renormalised (within 1), and numpy forms of the effects' rules (exact).

Usage: tone_fx_check.py <tonetool>"""

import os
import shutil
import subprocess
import sys
import tempfile

import cv2
import numpy as np
from scipy import ndimage

TOOL = sys.argv[1]
TMP = tempfile.mkdtemp(prefix="tonefx")
FAILURES = []


def ffmpeg_frame(source, w, h):
    out = os.path.join(TMP, "src_%s_%d.bgr" % (source, w))
    # gradients picks random colours unless given a seed: a fixed one keeps the check repeatable.
    seed = ":seed=7" if source == "gradients" else ""
    subprocess.run(["ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "%s=size=%dx%d:rate=1%s" % (source, w, h, seed),
                    "-frames:v", "1", "-f", "rawvideo", "-pix_fmt", "bgr24", out], check=True)
    return out


def load(path, w, h):
    return np.fromfile(path, dtype=np.uint8).reshape(h, w, 3)


def tool(group, w, h, src, args):
    out = os.path.join(TMP, "out.bgr")
    r = subprocess.run([TOOL, group, str(w), str(h), src, out] + args, check=True, capture_output=True, text=True)
    return load(out, w, h), r.stdout


def ffmpeg_filter(src, w, h, vf):
    out = os.path.join(TMP, "ff.bgr")
    subprocess.run(["ffmpeg", "-v", "error", "-y", "-f", "rawvideo", "-pix_fmt", "bgr24", "-s", "%dx%d" % (w, h),
                    "-i", src, "-vf", vf, "-f", "rawvideo", "-pix_fmt", "bgr24", out], check=True)
    return load(out, w, h)


def expect_equal(name, got, want):
    diff = int(np.count_nonzero(got != want))
    print("%-48s %s" % (name, "exact" if diff == 0 else "%d bytes differ" % diff))
    if diff:
        FAILURES.append(name)


def expect_within(name, got, want, limit, mask=None):
    d = np.abs(got.astype(np.float64) - want.astype(np.float64))
    if mask is not None:
        d = d[mask]
    err = float(d.max()) if d.size else 0.0
    print("%-48s max error %.3f" % (name, err))
    if err > limit:
        FAILURES.append(name)


def lut_apply(img, lut):
    return lut[img]


# --- numpy forms of the rules ------------------------------------------------------------------

def brightness_table(v):
    b = 1.0 + v / 32768.0
    i = np.arange(256, dtype=np.float64)
    t = np.trunc((b - 1.0) * 256.0 + i * (2.0 - b)) if b > 1.0 else np.trunc(b * i)
    return np.clip(t, 0, 255).astype(np.uint8)


def white_balance_tables(colour):
    r, g, b = colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF
    c = (r + g + b) // 3
    tables = []
    for ref in (b, g, r):
        i = np.arange(256)
        if ref == 255:
            t = i * min(c + 1, 256) >> 8
        elif ref == 0:
            t = np.where((i == 0) | (c == 0), 0, 255)
        else:
            x = c * i / ref
            t = np.where(x < 1.0, 0, np.minimum(255, np.trunc(x)))
        tables.append(t.astype(np.uint8))
    return tables


def levels_table(black, white):
    i = np.arange(256)
    t = np.where(i < black, 0, np.where(i >= white, 255, (i - black) * 255 // max(white - black, 1)))
    return t.astype(np.uint8)


def applied_levels(black, white):
    """The table the levels apply: none (the bytes kept) for a range with black at or above white."""
    return np.arange(256, dtype=np.uint8) if black >= white else levels_table(black, white)


def measured_levels(img):
    h, w, _ = img.shape
    threshold = max(1, w * h // 2560)
    points = []
    for ch in range(3):
        hist = np.bincount(img[:, :, ch].ravel(), minlength=256)
        hit = np.nonzero(hist >= threshold)[0]
        points.append((int(hit[0]), int(hit[-1])) if hit.size else (0, 255))
    return points  # blue, green, red


def rgb_shift(img, shifts, ratio):
    B, G, R = (img[:, :, i].astype(np.int64) for i in range(3))
    Y = np.trunc(0.587 * G + 0.299 * R + 0.114 * B).astype(np.int64)
    out = []
    for value, s in zip((R, G, B), shifts):
        if s == 0.0:
            out.append(value)
            continue
        L = int(255.0 - abs(s) * 220.0)
        O = 255 - L if s > 0 else 0
        out.append(O + L * value // 255)
    R1, G1, B1 = out
    Y1 = np.trunc(0.587 * G1 + 0.299 * R1 + 0.114 * B1).astype(np.int64)
    if ratio:
        k = np.where(Y1 > 0, Y / np.maximum(Y1, 1), 1.0)
        R2, G2, B2 = (np.trunc(v * k) for v in (R1, G1, B1))
    else:
        R2 = R1 + (Y - Y1)
        B2 = B1 + (Y - Y1)
        G2 = np.trunc((Y - 0.299 * R2 - 0.114 * B2) * 1.7035775127768313)
    return np.stack([np.clip(v, 0, 255) for v in (B2, G2, R2)], axis=2).astype(np.uint8)


def selective_blur(img, L, R):
    """The edge-preserving blur, in memory order (rows bottom-up), division rounded."""
    mem = img[::-1].astype(np.int64)
    h, w, _ = mem.shape
    A = ((2 * R + 1) ** 2 - 1) * L
    weights = np.zeros_like(mem)
    sums = np.zeros_like(mem)
    for dy in range(-R, R + 1):
        for dx in range(-R, R + 1):
            if dx == 0 and dy == 0:
                continue
            shifted = np.zeros_like(mem)
            inside = np.zeros(mem.shape, dtype=bool)
            ys, ye = max(0, -dy), min(h, h - dy)
            xs, xe = max(0, -dx), min(w, w - dx)
            shifted[ys:ye, xs:xe] = mem[ys + dy:ye + dy, xs + dx:xe + dx]
            inside[ys:ye, xs:xe] = True
            wi = np.where(inside, np.maximum(0, L - np.abs(mem - shifted)), 0)
            weights += wi
            sums += wi * shifted
    s = sums + mem * (A - weights)
    return np.minimum(255, (s + A // 2) // A).astype(np.uint8)[::-1]


def selective_sharpen(img, L, k):
    mem = img[::-1].astype(np.int64)
    h, w, _ = mem.shape
    offsets = [(dy, dx) for dy in (-1, 0, 1) for dx in (-1, 0, 1) if (dy, dx) != (0, 0)]
    count = np.zeros((h, w, 1), dtype=np.int64)
    planes = []
    for dy, dx in offsets:
        shifted = np.zeros_like(mem)
        inside = np.zeros(mem.shape, dtype=bool)
        ys, ye = max(0, -dy), min(h, h - dy)
        xs, xe = max(0, -dx), min(w, w - dx)
        shifted[ys:ye, xs:xe] = mem[ys + dy:ye + dy, xs + dx:xe + dx]
        inside[ys:ye, xs:xe] = True
        planes.append((shifted, inside))
        count += inside[:, :, :1]
    weight = -(k - 1) / np.maximum(count, 1)
    diff = sum(np.where(inside, np.abs(mem - shifted), 0) for shifted, inside in planes)
    total = (k * mem).astype(np.float64)
    for shifted, inside in planes:  # memory rows upwards, then columns, as the filter walks them
        total = np.where(inside, np.trunc(total + weight * shifted), total)
    out = np.where(diff >= 8 * L, np.clip(total, 0, 255), mem)
    return out.astype(np.uint8)[::-1]


def box_kernel(value):
    a = min(max(value + 32768, 0), 65535)
    n = 3 + 2 * (a // 25000)
    outer = np.float32((a % 25000) / 25000.0 / (n * n))
    inner = np.float32((1.0 - (4 * n - 4) * float(outer)) / ((n - 2) ** 2))
    k = np.full((n, n), inner, dtype=np.float32)
    k[0, :] = k[-1, :] = k[:, 0] = k[:, -1] = outer
    return k


def main():
    frames = []
    for source in ("testsrc2", "gradients"):
        for w, h in ((720, 576), (1920, 1080)):
            frames.append((source, w, h, ffmpeg_frame(source, w, h)))
    for source, w, h, path in frames:
        img = load(path, w, h)
        tag = "%s %dx%d" % (source, w, h)
        # Colour shifts and quantizers: ffmpeg's filters.
        for args, vf, name in (
                (["29=1"], "negate", "FX_INVERSE = negate"),
                (["33=1"], "colorchannelmixer=rr=0:rb=1:gg=0:gr=1:bb=0:bg=1", "FX_FALSE_COL1 = colorchannelmixer"),
                (["34=1"], "colorchannelmixer=rr=0:rg=1:gg=0:gb=1:bb=0:br=1", "FX_FALSE_COL2 = colorchannelmixer"),
                (["35=1"], "lutrgb=r='bitand(val,224)':g='bitand(val,112)':b='bitand(val,112)'",
                 "FX_FALSE_COL3 = lutrgb"),
                (["36=1"], "lutrgb=r='bitand(val,224)+31':g='bitand(val,224)+31':b='bitand(val,224)+31'",
                 "FX_DIGITIZE1 = lutrgb"),
                (["31=1"], "lutrgb=r='bitand(val,192)+63':g='bitand(val,192)+63':b='bitand(val,192)+63'",
                 "FX_DIGITIZE2 = lutrgb"),
                (["32=1"], "lutrgb=r='if(gte(val,128),255,0)':g='if(gte(val,128),255,0)':b='if(gte(val,128),255,0)'",
                 "FX_DIGITIZE3 = lutrgb")):
            got, _ = tool("pixel", w, h, path, args)
            expect_equal("%s %s" % (name, tag), got, ffmpeg_filter(path, w, h, vf))
        got, _ = tool("color", w, h, path, ["85=1"])
        e = "16+trunc(val*219/255)"
        expect_equal("FX_COLOR_COMPRESSION = lutrgb " + tag, got,
                     ffmpeg_filter(path, w, h, "lutrgb=r='%s':g='%s':b='%s'" % (e, e, e)))
        # Black and white.
        got, _ = tool("pixel", w, h, path, ["gray"])
        grey = (img.astype(np.int64).sum(axis=2) // 3).astype(np.uint8)
        expect_equal("black and white = numpy " + tag, got, np.stack([grey] * 3, axis=2))
        if w != 720:
            continue
        # Tones by their numpy rules.
        for v in (-20000, 9000, 32767):
            got, _ = tool("color", w, h, path, ["12=%d" % v])
            expect_equal("RFX_BRIGHTNESS %d = numpy %s" % (v, tag), got, lut_apply(img, brightness_table(v)))
        for colour in (0x00E0C0A0, 0x0010FF80, 0x00FF00FF):
            got, _ = tool("color", w, h, path, ["95=%d" % colour])
            t = white_balance_tables(colour)
            want = np.stack([t[c][img[:, :, c]] for c in range(3)], axis=2)
            expect_equal("FX_WHITE_BALANCE %06X = numpy %s" % (colour, tag), got, want)
        # Automatic levels on a picture squeezed to 40..200, measured and stored back.
        squeezed = (40 + img.astype(np.int64) * 160 // 255).astype(np.uint8)
        sq_path = os.path.join(TMP, "squeezed.bgr")
        squeezed.tofile(sq_path)
        (bl, bh), (gl, gh), (rl, rh) = measured_levels(squeezed)
        got, out = tool("levels", w, h, sq_path, ["92=0x0000FFFF"])
        lo = min(255, max(0, int(0.587 * gl + 0.299 * rl + 0.114 * bl)))
        hi = min(255, max(0, int(0.587 * gh + 0.299 * rh + 0.114 * bh)))
        expect_equal("auto exposure stored " + tag, np.array([out.split()[0]]), np.array(["92=%d" % (hi << 16 | lo)]))
        expect_equal("auto exposure = numpy " + tag, got, applied_levels(lo, hi)[squeezed])
        got, out = tool("levels", w, h, sq_path, ["92=0x0000FFFF", "93=0"])
        words = out.split()
        expect_equal("auto colour stored " + tag, np.array(words),
                     np.array(["92=%d" % (rh << 16 | rl), "93=%d" % (gh << 16 | gl), "94=%d" % (bh << 16 | bl)]))
        want = np.stack([applied_levels(*p)[squeezed[:, :, c]] for c, p in enumerate(((bl, bh), (gl, gh), (rl, rh)))],
                        axis=2)
        expect_equal("auto colour = numpy " + tag, got, want)
        # A flat channel has no range to stretch: it keeps its bytes.
        flat = squeezed.copy()
        flat[:, :, 0] = 90
        flat_path = os.path.join(TMP, "flat.bgr")
        flat.tofile(flat_path)
        got, _ = tool("levels", w, h, flat_path, ["92=0x0000FFFF", "93=0"])
        want = np.stack([applied_levels(*p)[flat[:, :, c]] for c, p in enumerate(measured_levels(flat))], axis=2)
        expect_equal("auto colour, one channel flat = numpy " + tag, got, want)
        # RGB shift in both luminance modes.
        for ratio in (False, True):
            got, _ = tool("color", w, h, path, ["65=16384", "67=-8000"] + (["ratio"] if ratio else []))
            r, g, b = 16384 / 32768, 0.0, -8000 / 32768
            m = min(r, g, b) + (max(r, g, b) - min(r, g, b)) / 2
            shifts = [np.float32(np.float32(x) - np.float32(m)) for x in (r, g, b)]
            expect_equal("RGB shift%s = numpy %s" % (" by ratio" if ratio else "", tag), got,
                         rgb_shift(img, [float(s) for s in shifts], ratio))
        # Colour mask: brightness limited to colours whose red is at least 128 and blue below 100.
        mask = np.zeros(768, dtype=np.uint8)
        mask[128:256] = 255
        mask[256:512] = 255
        mask[512:612] = 255
        mask_path = os.path.join(TMP, "mask.bin")
        mask.tofile(mask_path)
        selected = (img[:, :, 2] >= 128) & (img[:, :, 0] < 100)
        got, _ = tool("color", w, h, path, ["68=1", "12=12000", "mask=" + mask_path])
        want = np.where(selected[:, :, None], lut_apply(img, brightness_table(12000)), img)
        expect_equal("colour mask with brightness = numpy " + tag, got, want)
        got, _ = tool("color", w, h, path, ["68=1", "mask=" + mask_path])
        stripes = np.broadcast_to((100 + 50 * (np.arange(w) % 3)).astype(np.uint8)[None, :, None], img.shape)
        expect_equal("colour mask stripes = numpy " + tag, got, np.where(selected[:, :, None], stripes, img))
        # Plain blur: opencv inside, scipy with renormalised edges everywhere.
        for v in (-20000, -7768, 0, 32767):
            got, _ = tool("blur", w, h, path, ["19=%d" % v])
            k = box_kernel(v).astype(np.float64)
            n = k.shape[0]
            mem = img[::-1].astype(np.float64)
            ones = np.ones(mem.shape[:2])
            norm = ndimage.correlate(ones, k, mode="constant", cval=0.0)
            want = np.stack([ndimage.correlate(mem[:, :, c], k, mode="constant", cval=0.0) / norm
                             for c in range(3)], axis=2)[::-1]
            expect_within("plain blur %d = scipy renormalised %s" % (v, tag), got, np.clip(want, 0, 255), 1.0)
            cvw = np.stack([cv2.filter2D(img[:, :, c].astype(np.float64), cv2.CV_64F, k[::-1],
                                         borderType=cv2.BORDER_REPLICATE) for c in range(3)], axis=2)
            inner = np.zeros(img.shape, dtype=bool)
            inner[n // 2:h - n // 2, n // 2:w - n // 2] = True
            expect_within("plain blur %d = opencv filter2D inside %s" % (v, tag), got, np.clip(cvw, 0, 255), 1.0,
                          inner)
        # Plain sharpen: filter2D, replicated borders, floored shift.
        for v in (0, 32767):
            got, _ = tool("blur", w, h, path, ["26=%d" % v])
            m = (v + 32768) // 683 // 8
            k = np.full((3, 3), -m, dtype=np.float64)
            k[1, 1] = 32 + 8 * m
            mem = img[::-1].astype(np.float64)
            want = np.stack([cv2.filter2D(mem[:, :, c], cv2.CV_64F, k, borderType=cv2.BORDER_REPLICATE)
                             for c in range(3)], axis=2)
            want = np.clip(np.floor(np.rint(want) / 32.0), 0, 255).astype(np.uint8)[::-1]
            expect_equal("plain sharpen %d = opencv filter2D %s" % (v, tag), got, want)
        # Selective filters by their rules (the blur's division rounded).
        for b, t in ((-20000, -20000), (0, 10000), (12000, 0), (32767, 32767)):
            got, _ = tool("blur", w, h, path, ["74=%d" % t, "19=%d" % b])
            L = max(1, (t + 32768) * 255 // 65535)
            R = (b + 32768) * 3 // 65535 + 1
            expect_equal("selective blur L=%d R=%d = numpy %s" % (L, R, tag), got, selective_blur(img, L, R))
        for s, t in ((-10000, -30000), (20000, -32000), (32767, 0)):
            got, _ = tool("blur", w, h, path, ["74=%d" % t, "26=%d" % s])
            L = max(1, (t + 32768) * 255 // 65535)
            k = (s + 32768) // 21845 + 1
            expect_equal("selective sharpen L=%d k=%d = numpy %s" % (L, k, tag), got, selective_sharpen(img, L, k))
    if FAILURES:
        print("FAILED:", ", ".join(FAILURES))
        sys.exit(1)
    print("all checks passed")


if __name__ == "__main__":
    try:
        main()
    finally:
        shutil.rmtree(TMP, ignore_errors=True)
