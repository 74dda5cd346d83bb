#!/usr/bin/env python3
"""The mix kernels through frametool against numpy forms of their formulas (mix_formulas.py,
written from the descriptions): random frames, alphas 0, 1, 128, 254, 255 and random, volumes 0,
1, 128, 255, 256 and above. With SSE off the plain loops must match bit for bit; with SSE on the
vector routines must match their own formulas, single steps before and after the aligned blocks
included (the destination is placed at several offsets from a 64-byte boundary).
Usage: mix_kernels_check.py <frametool>"""
import os
import subprocess
import sys
import tempfile

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import mix_formulas as F  # noqa: E402

FRAMETOOL = sys.argv[1]
RNG = np.random.default_rng(20261228)
ALPHAS = (0, 1, 128, 254, 255)
VOLUMES = (0, 1, 128, 255, 256, 300)
failures = []


def picture(w, h, channels=3):
    return RNG.integers(0, 256, (h, w, channels), dtype=np.uint8)


def alpha_plane(w, h, kind):
    if kind == "random":
        return RNG.integers(0, 256, (h, w), dtype=np.uint8)
    if kind == "blocks":  # uniform runs of 16 pixels between random ones
        a = RNG.integers(0, 256, (h, w), dtype=np.uint8).reshape(-1)
        for start in range(0, a.size, 48):
            a[start:start + 16] = RNG.choice([0, 255])
        return a.reshape(h, w)
    return np.full((h, w), kind, dtype=np.uint8)


def write_pnm(path, a):
    """a: top-down rows, (h, w, 3) blue-green-red or (h, w) grey."""
    h, w = a.shape[:2]
    with open(path, "wb") as f:
        f.write(f"{'P6' if a.ndim == 3 else 'P5'}\n{w} {h}\n255\n".encode())
        f.write((a[..., ::-1] if a.ndim == 3 else a).tobytes())


def read_pnm(path, shape):
    data = open(path, "rb").read()
    pixels = np.frombuffer(data[len(data) - int(np.prod(shape)):], dtype=np.uint8).reshape(shape)
    return pixels[..., ::-1] if len(shape) == 3 else pixels


def run(tmp, kernel, pictures, **params):
    """pictures: top-down arrays; the result has the first one's shape. frametool stores rows
    bottom first, so memory order is the arrays' rows reversed."""
    paths = []
    for i, a in enumerate(pictures):
        path = os.path.join(tmp, f"in{i}.{'ppm' if a.ndim == 3 else 'pgm'}")
        write_pnm(path, a)
        paths.append(path)
    out_shape = pictures[0].shape if params.get("out") != "alpha" else pictures[2].shape
    out = os.path.join(tmp, "out." + ("ppm" if len(out_shape) == 3 else "pgm"))
    cmd = [FRAMETOOL, kernel, *(f"{k.replace('_', '-')}={v}" for k, v in params.items()), *paths, out]
    res = subprocess.run(cmd, capture_output=True, text=True)
    if res.returncode != 0:
        raise RuntimeError(f"{' '.join(cmd)}: {res.stderr}")
    return read_pnm(out, out_shape)


def memory(a):
    """Pixels in memory order (bottom row first) as a flat run of pixels."""
    return a[::-1].reshape(-1, *a.shape[2:])


def from_memory(flat, shape):
    return flat.reshape(shape)[::-1]


def check(name, got, want):
    if not np.array_equal(got, want):
        bad = np.argwhere(got != want)
        i = tuple(bad[0])
        failures.append(f"{name}: {len(bad)} bytes differ, first at {i}: ours {got[i]}, formula {want[i]}")


def plain_checks(tmp):
    w, h = 37, 23  # odd width: rows have padding, never the vector path
    for kind in (*ALPHAS, "random"):
        d, s, a = picture(w, h), picture(w, h), alpha_plane(w, h, kind)
        for v in VOLUMES:
            tag = f"alpha {kind} volume {v}"
            if v:
                check("AlphaMixWithAlphaBitmap " + tag, run(tmp, "alpha-mix", [d, s, a], volume=v),
                      F.alpha_mix_with_alpha_bitmap(d, s, a, v))
                for saturate in (0, 1):
                    check(f"AlphaMix saturate {saturate} " + tag,
                          run(tmp, "alpha-mix", [d, s, a], volume=v, premultiplied=1, saturate=saturate),
                          F.alpha_mix(d, s, a, v, saturate))
                s4 = np.concatenate([s, a[..., None]], axis=-1)
                check("AlphaMixFromRGBA " + tag, run(tmp, "rgba-mix", [d, s, a], volume=v),
                      F.alpha_mix_from_rgba(d, s4, v))
            check("AddMix24ScaledAlpha " + tag, run(tmp, "add-mix-alpha", [d, s, a], volume=v),
                  F.add_mix_scaled_alpha(d, s, v, a))
        for colour in (0x00FF8000, 0x00123456):
            check(f"FillColourThroughAlpha alpha {kind}", run(tmp, "fill-colour-alpha", [d, a], colour=colour),
                  F.fill_colour_through_alpha(d, colour, a))
        g = RNG.integers(0, 256, (h, w), dtype=np.uint8)
        check(f"FillValueThroughAlpha alpha {kind}", run(tmp, "fill-value-alpha", [g, a], value=77),
              F.fill_value_through_alpha(g, 77, a))
        for lower, upper in ((0, 100), (20, 60), (50, 50)):
            check(f"LumaKeyAlpha8 {lower}-{upper} alpha {kind}",
                  run(tmp, "luma-alpha", [a, s], lower=lower, upper=upper), F.luma_key_alpha8(a, s, lower, upper))
    d, s = picture(w, h), picture(w, h)
    for v in VOLUMES + (65536, 65537):
        check(f"OverMix24 volume {v}", run(tmp, "over-mix", [d, s], volume=v), F.over_mix(d, s, v))
        check(f"AddMix24Scaled volume {v}", run(tmp, "add-mix", [d, s], volume=v), F.add_mix_scaled(d, s, v))
    g1, g2 = (RNG.integers(0, 256, (h, w), dtype=np.uint8) for _ in range(2))
    check("AddMix8Bit", run(tmp, "add-mix-8", [g1, g2]), F.add_mix(g1, g2))
    # Cross-fades with and without alpha planes; the destination alpha counts only beside the
    # source alpha unless it is marked valid.
    for dv, sv in ((0, 0), (1, 255), (128, 128), (200, 100), (255, 1), (100, 256), (256, 30)):
        da, sa = alpha_plane(w, h, "random"), alpha_plane(w, h, "random")
        for mode in ("none", "src", "dst", "both", "both-valid"):
            use_da = mode in ("dst", "both", "both-valid")
            use_sa = mode in ("src", "both", "both-valid")
            valid = 1 if mode in ("dst", "both-valid") else 0
            params = dict(dv=dv, sv=sv, dst_alpha=int(use_da), src_alpha=int(use_sa), valid=valid)
            got = run(tmp, "cross-fade", [d, s, da, sa], **params)
            got_alpha = run(tmp, "cross-fade", [d, s, da, sa], out="alpha", **params)
            eff_da = da if use_da and (valid or use_sa) else None
            if dv > 255:
                want, want_a = d, da
            elif sv > 255:
                want = s
                want_a = sa if (use_sa and eff_da is not None) else da
            else:
                want, want_a = F.cross_fade(d, s, dv, sv, eff_da, sa if use_sa else None, bool(valid))
                if want_a is None:
                    want_a = da
            check(f"CrossFade {dv}/{sv} {mode}", got, want)
            check(f"CrossFade {dv}/{sv} {mode} alpha", got_alpha, want_a)
    # The object keys and the luma key.
    for kind in ("blue", "green", "white", "black"):
        for upper, lower in ((50, 20), (80, 10), (30, 30), (0, 0)):
            for v in VOLUMES:
                check(f"{kind} key {upper}/{lower} volume {v}",
                      run(tmp, "colour-key", [d, s], kind=kind, upper=upper, lower=lower, volume=v),
                      F.threshold_key(kind, d, s, upper, lower, v))
    for box in ((0, 10, 0, 10, 0, 10), (40, 200, 90, 120, 0, 255)):
        for v in VOLUMES:
            check(f"transparent key {box} volume {v}",
                  run(tmp, "colour-key", [d, s], kind="transparent", box=",".join(map(str, box)), volume=v),
                  F.transparent_key(d, s, *box, v))
    m = picture(w, h)
    for lower, upper in ((0, 100), (20, 60), (40, 40)):
        check(f"LumaKeyMix24 {lower}-{upper}", run(tmp, "luma-mix", [d, s, m], lower=lower, upper=upper),
              F.luma_key_mix(d, s, m, lower, upper))
    rw, rh = 19, 11
    rd, rs = picture(rw, rh), picture(rw, rh) // 4  # flat gradients as well as steep ones
    for threshold, shift in ((0, 2), (40, 1), (120, 3), (2000, 0)):
        # The relief walks memory rows: bottom first.
        want = F.relief(rd[::-1], rs[::-1], threshold, 2, 2, shift)[::-1]
        check(f"relief {threshold}/{shift}", run(tmp, "relief", [rd, rs], threshold=threshold, shift=shift), want)


def vector_checks(tmp):
    w, h = 36, 5  # a multiple of 4: whole gap-free rows
    for offset in (0, 1, 7, 16, 33):  # the destination's distance from a 64-byte boundary
        for kind in (*ALPHAS, "random", "blocks"):
            d, s, a = picture(w, h), picture(w, h), alpha_plane(w, h, kind)
            for v in (1, 128, 255, 256, 300):
                got = run(tmp, "alpha-mix", [d, s, a], volume=v, sse=1, offset=offset)
                if v >= 256:
                    want = F.alpha_blend_sse2(memory(d), memory(s), memory(a), offset)
                else:
                    want = F.alpha_blend_volume_sse2(memory(d), memory(s), memory(a), v, offset)
                check(f"SSE2 blend offset {offset} alpha {kind} volume {v}", got, from_memory(want, d.shape))
        d, s = picture(w, h), picture(w, h)
        zero = np.zeros((h, w), np.uint8)
        for dv, sv in ((128, 128), (255, 1), (1, 255), (200, 56), (0, 0)):
            got = run(tmp, "cross-fade", [d, s, zero, zero], dv=dv, sv=sv, sse=1, offset=offset)
            want = F.cross_fade_sse2(memory(d).reshape(-1), memory(s).reshape(-1), dv, sv, offset)
            check(f"SSE2 cross-fade offset {offset} {dv}/{sv}", got, from_memory(want, d.shape))
        check(f"SSE2 add offset {offset}", run(tmp, "add-mix", [d, s], volume=256, sse=1, offset=offset),
              F.add_bytes_sse2(d, s))
        for f in (0, 1, 128, 255):
            check(f"SSE2 fade offset {offset} factor {f}", run(tmp, "scale-bytes", [d], factor=f, offset=offset),
                  F.scale_bytes_sse2(d, f))


def main():
    with tempfile.TemporaryDirectory() as tmp:
        plain_checks(tmp)
        vector_checks(tmp)
    for f in failures:
        print(f)
    print(f"{len(failures)} mismatches")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
