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


def stride(w, bits):
    return ((w * bits + 31) // 32) * 4


def picture(w, h, channels=3):
    return RNG.integers(0, 256, (h, w, channels), dtype=np.uint8)


def alpha_plane(w, h, kind):
    if kind == "random":
        return RNG.integers(0, 256, (h, w), dtype=np.uint8)
    if kind == "blocks":  # uniform runs of 16 and 32 pixels mixed with random ones
        a = RNG.integers(0, 256, (h, w), dtype=np.uint8).reshape(-1)
        for start in range(0, a.size, 48):
            a[start:start + 16] = RNG.choice([0, 255])
        return a.reshape(h, w)
    return np.full((h, w), kind, dtype=np.uint8)


def to_raw(a, bits):
    h, w = a.shape[:2]
    row = stride(w, bits)
    out = np.zeros((h, row), dtype=np.uint8)
    flat = a.reshape(h, -1)
    out[:, :flat.shape[1]] = flat
    return out.tobytes()


def from_raw(data, w, h, bits):
    row = stride(w, bits)
    a = np.frombuffer(data, dtype=np.uint8).reshape(h, row)[:, :w * bits // 8]
    return a.reshape(h, w, bits // 8) if bits > 8 else a.reshape(h, w)


def run(tmp, kernel, w, h, sse, offset, pictures, params):
    """pictures: list of (array, bits); the first is the destination, rewritten in place."""
    paths = []
    for i, (a, bits) in enumerate(pictures):
        p = os.path.join(tmp, f"in{i}.raw")
        with open(p, "wb") as f:
            f.write(to_raw(a, bits))
        paths.append(p)
    out = os.path.join(tmp, "out.raw")
    cmd = [FRAMETOOL, "mix", kernel, str(w), str(h), str(sse), str(offset), out, *paths, *map(str, params)]
    res = subprocess.run(cmd, capture_output=True, text=True)
    if res.returncode != 0:
        raise RuntimeError(f"{' '.join(cmd)}: {res.stderr}")
    with open(out, "rb") as f:
        data = f.read()
    results = [from_raw(data[:stride(w, pictures[0][1]) * h], w, h, pictures[0][1])]
    if len(data) > stride(w, pictures[0][1]) * h:  # a second result: the destination alpha
        results.append(from_raw(data[stride(w, pictures[0][1]) * h:], w, h, 8))
    return results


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
                check("AlphaMixWithAlphaBitmap " + tag,
                      run(tmp, "alphamix", w, h, 0, 0, [(d, 24), (s, 24), (a, 8)], [v, 256, 0, 0])[0],
                      F.alpha_mix_with_alpha_bitmap(d, s, a, v))
                for saturate in (0, 1):
                    check(f"AlphaMix saturate {saturate} " + tag,
                          run(tmp, "alphamix", w, h, 0, 0, [(d, 24), (s, 24), (a, 8)], [v, 256, 1, saturate])[0],
                          F.alpha_mix(d, s, a, v, saturate))
                s4 = np.concatenate([s, a[..., None]], axis=-1)
                check("AlphaMixFromRGBA " + tag, run(tmp, "rgbamix", w, h, 0, 0, [(d, 24), (s4, 32)], [v])[0],
                      F.alpha_mix_from_rgba(d, s4, v))
            check("AddMix24ScaledAlpha " + tag,
                  run(tmp, "addmix", w, h, 0, 0, [(d, 24), (s, 24), (a, 8)], [v])[0],
                  F.add_mix_scaled_alpha(d, s, v, a))
        check(f"AddMix24Alpha alpha {kind}", run(tmp, "addmix", w, h, 0, 0, [(d, 24), (s, 24), (a, 8)], [256])[0],
              F.add_mix_alpha(d, s, a))
        for colour in (0x00FF8000, 0x00123456):
            check(f"FillColourThroughAlpha alpha {kind}",
                  run(tmp, "fillcolour", w, h, 0, 0, [(d, 24), (a, 8)], [colour])[0],
                  F.fill_colour_through_alpha(d, colour, a))
        g = RNG.integers(0, 256, (h, w), dtype=np.uint8)
        check(f"FillValueThroughAlpha alpha {kind}", run(tmp, "fillvalue", w, h, 0, 0, [(g, 8), (a, 8)], [77])[0],
              F.fill_value_through_alpha(g, 77, a))
        for lower, upper in ((0, 100), (20, 60), (50, 50)):
            check(f"LumaKeyAlpha8 {lower}-{upper} alpha {kind}",
                  run(tmp, "lumaalpha", w, h, 0, 0, [(a, 8), (s, 24)], [lower, upper])[0],
                  F.luma_key_alpha8(a, s, lower, upper))
    d, s = picture(w, h), picture(w, h)
    for v in VOLUMES + (65536, 65537):
        check(f"OverMix24 volume {v}", run(tmp, "overmix", w, h, 0, 0, [(d, 24), (s, 24)], [v])[0],
              F.over_mix(d, s, v))
        check(f"AddMix24Scaled volume {v}", run(tmp, "addmix", w, h, 0, 0, [(d, 24), (s, 24)], [v])[0],
              F.add_mix_scaled(d, s, v))
    g1, g2 = (RNG.integers(0, 256, (h, w), dtype=np.uint8) for _ in range(2))
    check("AddMix8Bit", run(tmp, "add8", w, h, 0, 0, [(g1, 8), (g2, 8)], [])[0], F.add_mix(g1, g2))
    # Cross-fades with and without alpha planes.
    for dv, sv in ((0, 0), (1, 255), (128, 128), (200, 100), (255, 1), (100, 256), (256, 30)):
        da, sa = alpha_plane(w, h, "random"), alpha_plane(w, h, "random")
        for mode in ("none", "src", "dst", "both", "both-valid"):
            pics = [(d, 24), (s, 24)]
            use_da = mode in ("dst", "both", "both-valid")
            use_sa = mode in ("src", "both", "both-valid")
            valid = 1 if mode in ("dst", "both-valid") else 0
            pics += [(da if use_da else np.zeros((h, w), np.uint8), 8), (sa if use_sa else np.zeros((h, w), np.uint8), 8)]
            got = run(tmp, "crossfade", w, h, 0, 0, pics, [dv, sv, int(use_da), int(use_sa), valid])
            if sv > 255:
                want, want_a = s.copy(), (sa.copy() if use_sa and use_da else (da if use_da else None))
            else:
                eff_da = da if (use_da and (valid or use_sa)) else None
                want, want_a = F.cross_fade(d, s, dv, sv, eff_da, sa if use_sa else None, bool(valid))
                if use_da and want_a is None:
                    want_a = da
            check(f"CrossFade {dv}/{sv} {mode}", got[0], want)
            if use_da:
                check(f"CrossFade {dv}/{sv} {mode} alpha", got[1], want_a)
    # The object keys and the luma key.
    for kind in ("blue", "green", "white", "black"):
        for upper, lower in ((50, 20), (80, 10), (30, 30), (0, 0)):
            for v in VOLUMES:
                check(f"{kind} key {upper}/{lower} volume {v}",
                      run(tmp, "key", w, h, 0, 0, [(d, 24), (s, 24)], [kind, upper, lower, v])[0],
                      F.threshold_key(kind, d, s, upper, lower, v))
    for box in ((0, 10, 0, 10, 0, 10), (40, 200, 90, 120, 0, 255)):
        for v in VOLUMES:
            check(f"transparent key {box} volume {v}",
                  run(tmp, "transparent", w, h, 0, 0, [(d, 24), (s, 24)], [*box, v])[0],
                  F.transparent_key(d, s, *box, v))
    m = picture(w, h)
    for lower, upper in ((0, 100), (20, 60), (40, 40)):
        check(f"LumaKeyMix24 {lower}-{upper}",
              run(tmp, "lumamix", w, h, 0, 0, [(d, 24), (s, 24), (m, 24)], [lower, upper])[0],
              F.luma_key_mix(d, s, m, lower, upper))
    rw, rh = 19, 11
    rd, rs = picture(rw, rh), picture(rw, rh) // 4  # flat gradients as well as steep ones
    for threshold, shift in ((0, 2), (40, 1), (120, 3), (2000, 0)):
        check(f"relief {threshold}/{shift}",
              run(tmp, "relief", rw, rh, 0, 0, [(rd, 24), (rs, 24)], [threshold, shift])[0],
              F.relief(rd, rs, threshold, 2, 2, shift))


def vector_checks(tmp):
    w, h = 36, 5  # a multiple of 4: whole gap-free rows
    for offset in (0, 1, 7, 16, 33):
        address = offset  # frametool places the destination offset bytes past a 64-byte boundary
        for kind in (*ALPHAS, "random", "blocks"):
            d, s, a = picture(w, h), picture(w, h), alpha_plane(w, h, kind)
            for v in (1, 128, 255, 256, 300):
                got = run(tmp, "alphamix", w, h, 1, offset, [(d, 24), (s, 24), (a, 8)], [v, 256, 0, 0])[0]
                flat_d, flat_s, flat_a = d.reshape(-1, 3), s.reshape(-1, 3), a.reshape(-1)
                if v >= 256:
                    want = F.alpha_blend_sse2(flat_d, flat_s, flat_a, address)
                else:
                    want = F.alpha_blend_volume_sse2(flat_d, flat_s, flat_a, v, address)
                check(f"SSE2 blend offset {offset} alpha {kind} volume {v}", got.reshape(-1, 3), want)
        d, s = picture(w, h), picture(w, h)
        for dv, sv in ((128, 128), (255, 1), (1, 255), (200, 56), (0, 0)):
            got = run(tmp, "crossfade", w, h, 1, offset,
                      [(d, 24), (s, 24), (np.zeros((h, w), np.uint8), 8), (np.zeros((h, w), np.uint8), 8)],
                      [dv, sv, 0, 0, 0])[0]
            check(f"SSE2 cross-fade offset {offset} {dv}/{sv}", got.reshape(-1),
                  F.cross_fade_sse2(d.reshape(-1), s.reshape(-1), dv, sv, address))
        check(f"SSE2 add offset {offset}", run(tmp, "addmix", w, h, 1, offset, [(d, 24), (s, 24)], [256])[0],
              F.add_bytes_sse2(d, s))
        for f in (0, 1, 128, 255):
            got = run(tmp, "scale", w, h, 1, offset, [(d, 24)], [f])[0]
            check(f"SSE2 fade offset {offset} factor {f}", got, F.scale_bytes_sse2(d, f))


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
