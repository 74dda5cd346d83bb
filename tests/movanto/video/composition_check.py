#!/usr/bin/env python3
"""The composition steps of the built-in chain through frametool against outside tools on
frames that ffmpeg makes (gradients, testsrc2):
- level scaling equals ffmpeg's lutrgb=r='floor((val*L+128)/256)' (g, b alike), byte for byte;
- the mix with the unprocessed frame equals ffmpeg's blend=all_expr='floor((A*(32768-L)+B*L)/32768)';
- the key alpha of every key and the anti-flicker filter equal numpy forms written from their rules;
- sub-pixel moves by .25, .5 and .75 equal a numpy form of the two-tap rule and stay within 1 of
  opencv's warpAffine of the translation (INTER_LINEAR) inside the picture.
Usage: composition_check.py <frametool>"""
import os
import subprocess
import sys
import tempfile

import cv2
import numpy as np

FRAMETOOL = sys.argv[1]
RNG = np.random.default_rng(20261229)
failures = []


def run(*args):
    r = subprocess.run([str(a) for a in args], capture_output=True, text=True)
    if r.returncode != 0:
        raise SystemExit(f"{args[0]} failed: {r.stderr[-2000:]}")


def read_pnm(path):
    data = open(path, "rb").read()
    parts, at = [], 0
    while len(parts) < 4:
        while data[at:at + 1].isspace():
            at += 1
        if data[at:at + 1] == b"#":
            at = data.index(b"\n", at) + 1
            continue
        end = at
        while not data[end:end + 1].isspace():
            end += 1
        parts.append(data[at:end])
        at = end
    at += 1
    w, h = int(parts[1]), int(parts[2])
    ch = 3 if parts[0] == b"P6" else 1
    a = np.frombuffer(data[at:at + w * h * ch], dtype=np.uint8)
    return a.reshape((h, w, 3) if ch == 3 else (h, w))


def write_pnm(path, a):
    h, w = a.shape[:2]
    with open(path, "wb") as f:
        f.write(f"{'P6' if a.ndim == 3 else 'P5'}\n{w} {h}\n255\n".encode())
        f.write(np.ascontiguousarray(a).tobytes())


def ffmpeg_source(tmp, name, size):
    out = os.path.join(tmp, f"{name}_{size}.ppm")
    run("ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", f"{name}=s={size}:d=1" + (":seed=7" if name == "gradients" else ""), "-frames:v", "1",
        "-pix_fmt", "rgb24", out)
    return out


def expect_equal(what, ours, ref, tolerance=0):
    diff = np.abs(ours.astype(np.int32) - ref.astype(np.int32))
    if ours.shape != ref.shape or diff.max() > tolerance:
        failures.append(f"{what}: max difference {diff.max() if ours.shape == ref.shape else 'shape'}")


def check_levels(tmp, src):
    for level in (0, 1, 77, 128, 200, 255):
        ours = os.path.join(tmp, "levels.ppm")
        run(FRAMETOOL, "scale-levels", f"level={level}", src, ours)
        ref = os.path.join(tmp, "levels_ref.ppm")
        lut = f"floor((val*{level}+128)/256)"
        run("ffmpeg", "-v", "error", "-y", "-i", src, "-vf", f"lutrgb=r='{lut}':g='{lut}':b='{lut}'",
            "-pix_fmt", "rgb24", ref)
        expect_equal(f"ScaleImageLevels {level} vs lutrgb", read_pnm(ours), read_pnm(ref))
    ours = os.path.join(tmp, "levels.ppm")
    run(FRAMETOOL, "scale-levels", "level=100", "round=0", src, ours)
    expect_equal("ScaleImageLevels 100 without rounding up", read_pnm(ours),
                 ((read_pnm(src).astype(np.int32) * 100 + 127) >> 8).astype(np.uint8))


def check_mix(tmp, processed, unprocessed):
    for level in (1, 8192, 16384, 30000, 32767):
        ours = os.path.join(tmp, "mixed.ppm")
        run(FRAMETOOL, "mix-unprocessed", f"level={level}", processed, unprocessed, ours)
        ref = os.path.join(tmp, "mixed_ref.ppm")
        run("ffmpeg", "-v", "error", "-y", "-i", unprocessed, "-i", processed, "-filter_complex",
            f"[0][1]blend=all_expr='floor((A*(32768-{level})+B*{level})/32768)',format=rgb24", ref)
        expect_equal(f"MixWithUnprocessed {level} vs blend", read_pnm(ours), read_pnm(ref))


def anti_flimmer_model(top_down):
    """Pairs of memory rows of the bottom-up bitmap, weights summing to 256."""
    rows = top_down[::-1].astype(np.int32).copy()
    for y in range(0, rows.shape[0] - 1, 2):
        a, b = rows[y].copy(), rows[y + 1].copy()
        d = np.minimum(np.abs(a - b).sum(axis=1) * 128 // 256, 127)[:, None]
        rows[y] = (b * d + a * (256 - d)) >> 8
        rows[y + 1] = (b * (256 - d) + a * d) >> 8
    return rows[::-1].astype(np.uint8)


def check_anti_flimmer(tmp, sources):
    for src in sources:
        ours = os.path.join(tmp, "af.ppm")
        run(FRAMETOOL, "anti-flimmer", src, ours)
        expect_equal(f"DoAntiFlimmer {os.path.basename(src)}", read_pnm(ours), anti_flimmer_model(read_pnm(src)))
    # Two identical lines stay as they are.
    flat = np.repeat(RNG.integers(0, 256, (1, 64, 3), dtype=np.uint8), 6, axis=0)
    path = os.path.join(tmp, "flat.ppm")
    write_pnm(path, flat)
    ours = os.path.join(tmp, "af.ppm")
    run(FRAMETOOL, "anti-flimmer", path, ours)
    expect_equal("DoAntiFlimmer keeps equal lines", read_pnm(ours), flat)


def key_alpha_model(rgb, key, upper, lower, limits, rect):
    r, g, b = (rgb[..., i].astype(np.int64) for i in range(3))
    h, w = r.shape
    out = np.zeros((h, w), dtype=np.int64)
    l, t, rr, bb = rect
    covers = not (l >= 1 or t >= 1 or rr < w or bb < h)
    area = (slice(max(t, 0), min(bb, h)), slice(max(l, 0), min(rr, w)))
    if key in ("none", "opaque"):
        a = np.full((h, w), 255)
    elif key == "range":
        rl, rh, gl, gh, bl, bh = limits
        inside = (r >= rl - 5) & (r <= rh + 5) & (g >= gl - 5) & (g <= gh + 5) & (b >= bl - 5) & (b <= bh + 5)
        a = np.where(inside, 0, 255)
    else:
        d = {"bright": 2 * (r + g + b) // 3, "dark": 510 - 2 * (r + g + b) // 3, "blue": 2 * b - r - g,
             "green": 2 * g - r - b}[key]
        A, B = upper * 510 // 100, lower * 510 // 100
        c = 16777216 // (A - B) if B < A else 65536
        ramp = (65280 - (((d - B) * c) >> 16) * 255) >> 8
        a = np.where(d <= B, 255, np.where(d > A, 0, ramp))
    if covers:
        return a.astype(np.uint8)
    out[area] = a[area]
    return out.astype(np.uint8)


def check_keys(tmp, sources):
    cases = [("bright", 80, 40, None), ("bright", 50, 50, None), ("dark", 70, 20, None), ("blue", 60, 10, None),
             ("blue", 30, 0, None), ("green", 45, 5, None), ("range", 0, 0, (20, 200, 0, 120, 40, 255)),
             ("range", 0, 0, (0, 255, 0, 255, 0, 255)), ("opaque", 0, 0, None), ("none", 0, 0, None)]
    for src in sources:
        rgb = read_pnm(src)
        h, w = rgb.shape[:2]
        for key, upper, lower, limits in cases:
            for rect in ((0, 0, w, h), (0, 0, w - 1, h), (17, 33, w - 40, h - 9), (-50, -50, 10, 10)):
                ours = os.path.join(tmp, "alpha.pgm")
                args = [FRAMETOOL, "gen-alpha", f"key={key}", f"upper={upper}", f"lower={lower}",
                        "rect=" + ",".join(map(str, rect))]
                if limits:
                    args.append("limits=" + ",".join(map(str, limits)))
                run(*args, src, ours)
                expect_equal(f"GenAlpha {key} {upper}/{lower} {rect} {os.path.basename(src)}", read_pnm(ours),
                             key_alpha_model(rgb, key, upper, lower, limits or (0,) * 6, rect))


def smooth_model(dst, src, at, vertical):
    """The two-tap rule along one direction; outside the source the destination's own pixel."""
    out = dst.astype(np.int64).copy()
    whole = int(np.floor(at + 1e-6))
    frac = at - whole
    f = int(np.floor(frac * 256 + 0.5)) if not vertical else 256 - int(np.floor((1 - frac) * 256 + 0.5))
    s = src if not vertical else src.transpose(1, 0, 2)
    o = out if not vertical else out.transpose(1, 0, 2)
    rows, n = s.shape[:2]
    for k in range(n + 1):
        col = whole + k
        if not 0 <= col < o.shape[1]:
            continue
        here = o[:rows, col].copy()
        p0 = s[:, k].astype(np.int64) if k < n else here
        p1 = s[:, k - 1].astype(np.int64) if k >= 1 else here
        o[:rows, col] = (p0 * (256 - f) + p1 * f) >> 8
    return out.astype(np.uint8)


def check_smooth_moves(tmp, src_path):
    src = read_pnm(src_path)[:200, :300].copy()
    sp = os.path.join(tmp, "move_src.ppm")
    write_pnm(sp, src)
    dst = RNG.integers(0, 256, (260, 420, 3), dtype=np.uint8)
    dp = os.path.join(tmp, "move_dst.ppm")
    write_pnm(dp, dst)
    for vertical in (False, True):
        for frac in (0.25, 0.5, 0.75):
            at = 40 + frac
            ours_path = os.path.join(tmp, "moved.ppm")
            run(FRAMETOOL, "smooth-move", "dir=" + ("v" if vertical else "h"), f"at={at}", "fixed=0", dp, sp,
                ours_path)
            ours = read_pnm(ours_path)
            expect_equal(f"smooth move {'v' if vertical else 'h'} {frac} vs its rule", ours,
                         smooth_model(dst, src, at, vertical))
            m = np.float64([[1, 0, 0 if vertical else at], [0, 1, at if vertical else 0]])
            ref = cv2.warpAffine(src, m, (dst.shape[1], dst.shape[0]), dst=dst.copy(), flags=cv2.INTER_LINEAR,
                                 borderMode=cv2.BORDER_TRANSPARENT)
            # opencv leaves every pixel whose taps reach past the picture (its last row and
            # column too); the two edge lines blend with the destination here.
            if vertical:
                inside = (slice(42, 40 + src.shape[0] - 1), slice(0, src.shape[1] - 1))
            else:
                inside = (slice(0, src.shape[0] - 1), slice(42, 40 + src.shape[1] - 1))
            expect_equal(f"smooth move {'v' if vertical else 'h'} {frac} vs opencv warpAffine", ours[inside],
                         ref[inside], tolerance=1)


def main():
    with tempfile.TemporaryDirectory() as tmp:
        grad = ffmpeg_source(tmp, "gradients", "720x576")
        test = ffmpeg_source(tmp, "testsrc2", "720x576")
        grad_hd = ffmpeg_source(tmp, "gradients", "1920x1080")
        odd = os.path.join(tmp, "odd.ppm")
        write_pnm(odd, read_pnm(test)[:575, :717])
        check_levels(tmp, grad_hd)
        check_levels(tmp, odd)
        check_mix(tmp, test, grad)
        check_anti_flimmer(tmp, [test, odd])
        noise = os.path.join(tmp, "noise.ppm")
        write_pnm(noise, RNG.integers(0, 256, (61, 83, 3), dtype=np.uint8))
        check_keys(tmp, [noise, test])
        check_smooth_moves(tmp, test)
    for f in failures:
        print(f)
    print(f"{len(failures)} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
