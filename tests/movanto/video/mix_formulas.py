"""The pixel formulas of the frame mixes, written from their descriptions with numpy (never from
the C++ code). Arrays are uint8 pictures of shape (rows, columns, 3) in byte order blue, green,
red, and alpha planes of shape (rows, columns); every kernel here works pixel by pixel, so row
order does not matter. Results are uint8 arrays."""
import numpy as np


def t(v):
    return (v * 65536) // 255


def sat(x):
    return np.clip(x, 0, 255).astype(np.uint8)


def i64(a):
    return np.asarray(a).astype(np.int64)


def clamp_volume(v):
    return min(v, 256)


# ---- plain loops ----

def alpha_mix_with_alpha_bitmap(d, s, a, v, base=256):
    v = clamp_volume(v)
    k = i64(a)[..., None] * t(v)
    w = base * 65536 - k
    return sat((i64(s) * k + i64(d) * w + (1 << 23)) >> 24)


def alpha_mix(d, s, a, v, saturate):
    v = clamp_volume(v)
    j = (1 << 24) - i64(a)[..., None] * t(v)
    r = i64(s) + ((i64(d) * j) >> 24)
    return sat(r) if saturate else (r & 255).astype(np.uint8)


def alpha_mix_from_rgba(d, s4, v):
    v = clamp_volume(v)
    k = i64(s4[..., 3])[..., None] * t(v)
    return sat((i64(s4[..., :3]) * k + i64(d) * ((1 << 24) - k) + (1 << 23)) >> 24)


def over_mix(d, s, v):
    if v & 0xFFFF == 0:
        return d.copy()
    v = clamp_volume(v)
    if v == 256:
        return s.copy()
    return sat(i64(s) + ((i64(d) * (256 - v)) >> 8))


def add_mix(d, s):
    return sat(i64(d) + i64(s))


def add_mix_scaled(d, s, v):
    if v >= 256:
        return add_mix(d, s)
    return sat(i64(d) + ((v * i64(s)) >> 8))


def add_mix_alpha(d, s, a):
    return sat(i64(d) + (i64(a)[..., None] * i64(s)) // 255)


def add_mix_scaled_alpha(d, s, v, a):
    if v == 0:
        return d.copy()
    if v >= 256:
        return add_mix_alpha(d, s, a)
    return sat(i64(d) + (v * i64(a)[..., None] * i64(s)) // 65280)


def cross_fade(d, s, dv, sv, da=None, sa=None, dst_valid=False):
    """Returns (picture, destination alpha or None)."""
    if dv > 255:
        return d.copy(), da
    if dv + sv >= 257:
        sv = (sv * 256 * 2 + (dv + sv)) // (2 * (dv + sv))
        dv = 256 - sv
    D, S = i64(d), i64(s)
    if sa is None and not (da is not None and dst_valid):
        return sat((S * sv + D * dv) >> 8), da
    td, ts = t(dv), t(sv)
    AS = i64(sa)[..., None] if sa is not None else None
    AD = i64(da)[..., None] if da is not None else None
    if sa is not None and da is not None and dst_valid:
        out = (S * ts * AS + D * td * AD) >> 24
        nda = (dv * AD[..., 0] + sv * AS[..., 0]) >> 8
    elif sa is not None:
        out = (S * ts * AS + D * dv * 65536) >> 24
        nda = dv + ((sv * AS[..., 0]) >> 8) if da is not None else None
    else:
        out = (D * td * AD + S * sv * 65536) >> 24
        nda = sv + ((dv * AD[..., 0]) >> 8)
    return sat(out), (sat(nda) if nda is not None else None)


def widen16(c):
    return (c * 65536 * 2 + 255) // (2 * 255)


def fill_colour_through_alpha(d, colour, a):
    c16 = np.array([widen16((colour >> 16) & 255), widen16((colour >> 8) & 255), widen16(colour & 255)],
                   dtype=np.int64)
    A = i64(a)[..., None]
    return sat((A * c16 + i64(d) * (65535 - 257 * A)) >> 16)


def fill_value_through_alpha(d, value, a):
    w = widen16(value)
    A = i64(a)
    return sat((w * A + (255 - A) * i64(d) * 257) >> 16)


def luma_thresholds(lower, upper):
    lo = lower * 256 // 100
    hi = upper * 256 // 100
    k = (65536 // (hi - lo + (1 if hi == lo else 0))) * 65536 // 765
    return lo, hi, k, lo * 765 // 256


def luma_key_alpha8(a, key, lower, upper):
    _, _, k, base = luma_thresholds(lower, upper)
    w = np.clip(((i64(key).sum(axis=-1) - base) * k) >> 16, 0, 255)
    return ((i64(a) * w * 258) >> 16).astype(np.uint8)


# ---- object mix modes ----

def key_measure(kind, s):
    b, g, r = i64(s[..., 0]), i64(s[..., 1]), i64(s[..., 2])
    if kind == "blue":
        return 2 * b - r - g
    if kind == "green":
        return 2 * g - r - b
    if kind == "white":
        return (2 * (r + g + b)) // 3
    return 510 - (2 * (r + g + b)) // 3


def slope(hi, lo):
    return (1 << 24) // (hi - lo) if hi > lo else 1


def threshold_key(kind, d, s, upper, lower, v):
    """The four threshold keys; below full volume results saturate at 255."""
    if v == 0:
        return d.copy()
    v = clamp_volume(v)
    hi, lo = upper * 510 // 100, lower * 510 // 100
    m = key_measure(kind, s)[..., None]
    D, S = i64(d), i64(s)
    if v == 256:
        sl = slope(hi, lo)
        w = (sl * (hi - m)) >> 16
        blend = (S * w + D * (256 - w)) >> 8
        out = np.where(m <= lo, S, np.where(m <= hi, blend, D))
        return sat(out)
    lo2, hi2 = (lo * v) >> 8, (hi * v) >> 8
    sl = slope(hi2, lo2) if kind == "blue" else slope(hi, lo)
    w = (sl * (hi2 - m)) >> 16
    k = 256 - ((v * w) >> 8)
    near = S + (((256 - v) * D) >> 8)
    blend = (D * k + S * w) >> 8
    return sat(np.where(m <= lo2, near, np.where(m <= hi2, blend, D)))


def transparent_key(d, s, rmin, rmax, gmin, gmax, bmin, bmax, v):
    if v == 0:
        return d.copy()
    v = clamp_volume(v)
    lo = np.array([bmin, gmin, rmin], dtype=np.int64)
    hi = np.array([bmax, gmax, rmax], dtype=np.int64)
    if v == 256:
        lo, hi = lo - 5, hi + 5
    else:
        lo, hi = (lo * v) >> 8, (hi * v) >> 8
    S, D = i64(s), i64(d)
    outside = ((S < lo) | (S > hi)).any(axis=-1)[..., None]
    keyed = S if v == 256 else S + (((256 - v) * D) >> 8)
    return sat(np.where(outside, keyed, D))


def luma_key_mix(d, s, mask, lower, upper):
    _, _, k, base = luma_thresholds(lower, upper)
    w = (((i64(mask).sum(axis=-1) - base) * k) >> 16)[..., None]
    D, S = i64(d), i64(s)
    blend = (D * (256 - w) + w * S) >> 8
    return sat(np.where(w <= 0, D, np.where(w >= 256, S, blend)))


def relief(d, s, threshold, darken, brighten, shift):
    """Rows in memory order (row 0 first); writes into copies."""
    d = i64(d).copy()
    s = i64(s).copy()
    h, w, _ = d.shape
    bright = s.sum(axis=-1)  # brightness of the unprocessed rows stays valid: see the description
    for i in range(1, h):
        for j in range(w):
            g = bright[i, j]
            dx = g - (bright[i, j - 1] if j > 0 else g)
            dy = g - bright[i - 1, j]
            if dx * dx + dy * dy < threshold * threshold:
                s[i - 1, j] = d[i, j]
                continue
            src = d[min(max(i + dy, 0), h - 1), min(max(j + dx, 0), w - 1)]
            out = np.minimum(255, src + (s[i - 1, j] >> shift))
            if dx < 0 and dy < 0:
                out = np.maximum(0, out - (((-dx - dy) >> darken) & 255))
            elif dx >= 0 and dy >= 0:
                out = np.minimum(255, out + (((dx + dy) >> brighten) & 255))
            s[i - 1, j] = out
    d[1:] = s[:-1]
    return d.astype(np.uint8)


# ---- the vector routines (their own rounding) ----

def _head(address, align, unit, count):
    n = 0
    while n < count and address % align:
        address += unit
        n += 1
    return n


def alpha_blend_sse2(d, s, a, address):
    """d, s: (pixels, 3); a: (pixels,); address: of d's first byte."""
    D, S, A = i64(d), i64(s), i64(a)[:, None]
    n = len(a)
    head = _head(address, 16, 3, n)
    end = head + (n - head) // 16 * 16
    single = (S * A + D * (255 - A)) >> 8
    out = single.copy()
    for b in range(head, end, 16):
        blk = a[b:b + 16]
        if (blk == 0).all():
            out[b:b + 16] = D[b:b + 16]
        elif (blk == 255).all():
            out[b:b + 16] = S[b:b + 16]
        else:
            Ab = A[b:b + 16]
            out[b:b + 16] = np.minimum(255, ((D[b:b + 16] * (255 - Ab)) >> 8) + ((S[b:b + 16] * Ab) >> 8))
    return out.astype(np.uint8)


def alpha_blend_volume_sse2(d, s, a, v, address):
    D, S, A = i64(d), i64(s), i64(a)[:, None]
    n = len(a)
    head = _head(address, 16, 3, n)
    end = head + (n - head) // 16 * 16
    out = np.minimum(255, ((D * (65535 - A * v)) >> 16) + ((S * A * v) >> 16))
    for b in range(head, end, 16):
        blk = a[b:b + 16]
        Db, Sb = D[b:b + 16], S[b:b + 16]
        if (blk == 0).all():
            out[b:b + 16] = Db
        elif (blk == 255).all():
            out[b:b + 16] = Sb if v == 255 else np.minimum(255, ((Db * (256 - v)) >> 8) + ((Sb * v) >> 8))
        else:
            a2 = (A[b:b + 16] * v) >> 8
            out[b:b + 16] = np.minimum(255, ((Db * (255 - a2)) >> 8) + ((Sb * a2) >> 8))
    return out.astype(np.uint8)


def cross_fade_sse2(d, s, dv, sv, address):
    """d, s: flat byte runs."""
    D, S = i64(d), i64(s)
    n = len(d)
    head = _head(address, 16, 1, n)
    end = head + (n - head) // 32 * 32
    out = (S * sv + D * dv) >> 8
    out[head:end] = np.minimum(255, ((D[head:end] * dv) >> 8) + ((S[head:end] * sv) >> 8))
    return out.astype(np.uint8)


def add_bytes_sse2(d, s):
    return sat(i64(d) + i64(s))


def scale_bytes_sse2(d, f):
    return ((i64(d) * f + 128) >> 8).astype(np.uint8)
