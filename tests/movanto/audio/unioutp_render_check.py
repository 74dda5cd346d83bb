#!/usr/bin/env python3
"""Checks arrangement renders from outside.

Usage: unioutp_render_check.py <folder>. cases.json names the 16-bit sources (raw little-endian,
interleaved) and, per scene, the tracks, objects, range, play mode and buffer count; the test
wrote <scene>_float.raw (the float mix) and <scene>_int16.raw (16-bit mix, device buffers).

1. A numpy model of the mix formulas (buffer and range handling, object pieces, quadratic and
   cosine fades, rubber volume, pan and filter curves, gains, balance, pan law, track sums), worked out
   from the formulas rather than from the program, must reproduce the float renders within 1e-6
   and the 16-bit ones within 1 LSB.
2. sox -m of the tracks rendered alone equals the all-track render within 1e-6.
3. sox reverse of the forward render equals the reverse render within 1e-6 (a mix without
   curves and bent fades, which are the same wherever the blocks fall).
4. A constant object with one-second cosine fades of curve 100 equals sox fade h, curve 0 sox
   fade t, within 1e-4.
"""
import json
import math
import pathlib
import subprocess
import sys

import numpy as np

F32 = np.float32
VOLUME = 65537.0 / 4294967296.0
PI_F = float(np.float32(3.1415925))
COSINE_LEVEL = float(np.float32(1.5259022e-5))
STOP_AT_END, BACKWARDS, RANGE_ONCE = 0x08, 0x10, 0x40


def lround(x):
    return np.sign(x) * np.floor(np.abs(x) + 0.5)


class Mix:
    """One mix format's arithmetic over stereo blocks (float32 or int16 held in int64)."""

    def __init__(self, is_float):
        self.f = is_float

    def zeros(self, frames):
        return np.zeros(2 * frames, dtype=np.float32 if self.f else np.int64)

    def convert(self, values16):
        return values16.astype(np.float32) * F32(1.0 / 32768.0) if self.f else values16.astype(np.int64)

    def gain(self, block, value):
        value = float(F32(value))
        if value == 65535.0:
            return block
        if self.f:
            return block * F32(value * VOLUME)
        return np.clip((block * int(value)) >> 16, -32768, 32767)

    def ramp16(self, block, start, end):
        n = len(block)
        step = (float(end) - float(start)) / n
        mag = abs(step)
        delta = (int(mag) << 32) + int((mag - math.floor(mag)) * 4294967296.0)
        i = np.arange(n, dtype=object)
        if end < start:
            gains = [max((start << 32) - k * delta, 0) >> 32 for k in range(n)]
        else:
            gains = [((start << 32) + k * delta) >> 32 for k in range(n)]
        g = np.array(gains, dtype=np.int64)
        del i
        return np.clip((block * g) >> 16, -32768, 32767)

    def gain_ramp(self, block, ls, le, scale):
        n = len(block)
        if self.f:
            f = scale / 65536.0
            g0 = F32(ls / 16384.0 * f)
            step = F32((le / 16384.0 * f - float(g0)) / n)
            return block * (g0 + np.arange(n, dtype=np.float32) * step)

        def q16(v):
            return int(min(max(math.trunc(scale * v / 16384.0), 0), 4294967295))
        return self.ramp16(block, q16(ls), q16(le))

    def quadratic(self, block, b, c, curve, length, e):
        n = len(block)
        curve = max(-100, min(100, curve))
        a = -curve if b > c else curve
        k = (a + 100) / 100.0
        # The kernel starts at fade position e and then steps: G += I, I += o.
        j = np.arange(n, dtype=np.float64)

        def gains(b, m, o):
            return b + e * (m + (e * o) / 2.0) + j * (m + e * o) + o * j * (j - 1) / 2.0
        if self.f:
            s = (c - b) * VOLUME / length
            m = float(F32(s * k))
            o = (s - m) * 2.0 / length
            return (block.astype(np.float64) * gains(b * VOLUME, m, o)).astype(np.float32)
        slope_levels = (c - b) / length
        if curve == 0:
            return self.ramp16(block, int(max(0.0, b + slope_levels * e)), int(max(0.0, b + slope_levels * (n + e))))
        s = slope_levels / 65536.0
        m = s * k
        o = (s - m) * 2.0 / length
        return lround(block * gains(b / 65536.0, m, o)).astype(np.int64)

    def cosine(self, block, level, curve, length, e, fade_in):
        g = max(-100, min(100, curve))
        u = (e + np.arange(len(block), dtype=np.float64)) / length
        c = np.cos(PI_F * u)
        factor = (g * 0.005) * (1 - c) + (1 - g * 0.01) * u if fade_in else (g * 0.005) * (1 + c) + (1 - g * 0.01) * (1 - u)
        v = block.astype(np.float64) * (level * COSINE_LEVEL) * factor
        return v.astype(np.float32) if self.f else np.trunc(v).astype(np.int64)

    def scale_channel(self, block, channel, factor):
        out = block.copy()
        if self.f:
            out[channel::2] = out[channel::2] * F32(factor)
        else:
            out[channel::2] = np.clip((out[channel::2] * int(factor * 65536.0)) >> 16, -32768, 32767)
        return out

    def add(self, dst, src):
        if self.f:
            return dst + src
        return np.clip(dst + src, -32768, 32767)

    def pan(self, src, p):
        """The source scaled by the fixed pan law, ready to be added."""
        out = src.copy()
        if p == 0:
            return out
        ch, a = (1, p + 32768) if p < 0 else (0, 32768 - p)
        if self.f:
            out[ch::2] = F32(a) * F32(1.0 / 32768.0) * out[ch::2]
        else:
            out[ch::2] = (a * out[ch::2]) >> 15
        return out

    def pan_ramp(self, src, ch, start, end):
        frames = len(src) // 2
        out = src.copy()
        if self.f:
            step = float(F32((end - start) * (1.0 / 32768.0) / frames))
            g = start / 32768.0 + np.arange(frames) * step
            out[ch::2] = (src[ch::2].astype(np.float64) * g).astype(np.float32)
        else:
            a, b = start, end
            step = int(((b - a) * 65536) / frames)
            g = a * 65536 + np.arange(frames, dtype=np.int64) * step
            out[ch::2] = (src[ch::2] * g) >> 31
        return out


def curve_at(points, x):
    previous = None
    for (x1, y1) in points:
        if x1 > x:
            if previous is None:
                return y1
            x0, y0 = previous
            return y1 if x1 == x0 else int(y0 + (y1 - y0) * (x - x0) / (x1 - x0))
        previous = (x1, y1)
    return previous[1] if previous else 0


def curve_pieces(points, start, end):
    pieces, frm = [], start
    for (x, y) in points:
        if frm >= end:
            break
        if x <= frm:
            continue
        to = min(x, end)
        pieces.append((frm, to, curve_at(points, frm), y if to == x else curve_at(points, to)))
        frm = to
    if frm < end:
        v = curve_at(points, frm)
        pieces.append((frm, end, v, v))
    return pieces


class Model:
    def __init__(self, cases, folder, is_float):
        self.mix = Mix(is_float)
        self.sources = []
        for s in cases['sources']:
            v = np.fromfile(folder / s['file'], dtype='<i2')
            if s['channels'] == 1:
                v = np.repeat(v, 2)
            self.sources.append(v)

    def excluded(self, scene, t):
        tr = scene['tracks'][t]
        if tr['mute']:
            return True
        return not tr['solo'] and any(x['solo'] for x in scene['tracks'])

    def fetch(self, o, pos, frames):
        m = o['startSample'] + pos - o['start'] + np.arange(frames)
        ls, le = o['loop']
        if le > ls:
            before = m < ls
            m = np.where(before, m, ls + (m - ls) % (le - ls))
        src = self.sources[o['source']]
        idx = np.stack([2 * m, 2 * m + 1], axis=1).reshape(-1)
        block = self.mix.convert(src[idx])
        if o.get('halvedByTempo'):
            # the tempo stand-in halves what it pulls (16-bit: arithmetic shift); its feed gives
            # silence before a loop's start
            block = block * np.float32(0.5) if self.mix.f else block >> 1
            if le > ls:
                block = np.where(np.repeat(before, 2), 0, block).astype(block.dtype)
        return self.mix.zeros(frames) if o['muted'] else block

    def volume_curve(self, block, o, obj_start, scale):
        for (frm, to, a, b) in curve_pieces(o['volumePoints'], obj_start, obj_start + len(block) // 2):
            i0, i1 = 2 * (frm - obj_start), 2 * (to - obj_start)
            ls, le = int((a + 32768) * 0.25), int((b + 32768) * 0.25)
            if ls != le:
                block[i0:i1] = self.mix.gain_ramp(block[i0:i1], ls, le, scale)
            else:
                block[i0:i1] = self.mix.gain(block[i0:i1], scale * ls / 16384.0)
        return block

    def filter_curves(self, block, o, track, obj_start):
        # Kinds 1 and 2: a one-pole low-pass and high-pass per channel, a = level / 2^14 ramped
        # sample by sample, s += a (x - s), the state kept per track and channel; kind 3 a gain
        # ramp. 16-bit: s with 8 fraction bits, outputs saturated.
        states = self.states.setdefault(track, [0.0] * 4 if self.mix.f else [0] * 4)
        frames = len(block) // 2
        for kind, points in zip((1, 2, 3), o.get('filterPoints', [[], [], []])):
            if not points:
                continue
            for (frm, to, a, b) in curve_pieces(points, obj_start, obj_start + frames):
                ls = min(16383, max(0, int((a + 32768) * 0.25)))
                le = min(16383, max(0, int((b + 32768) * 0.25)))
                n, at = to - frm, frm - obj_start
                for side in (0, 1):
                    k = 2 * (kind - 1) + side
                    s = states[k] if kind < 3 else 0
                    for i in range(n):
                        j = 2 * (at + i) + side
                        x = block[j]
                        if self.mix.f:
                            g = F32((ls + (le - ls) * i / n) / 16384.0)
                            if kind == 3:
                                block[j] = x * g
                                continue
                            s = F32(s + g * F32(x - s))
                            block[j] = s if kind == 1 else F32(x - s)
                        else:
                            d = (le - ls) * i
                            g = ls + (abs(d) // n) * (1 if d >= 0 else -1)
                            if kind == 3:
                                block[j] = max(-32768, min(32767, (int(x) * g) >> 14))
                                continue
                            s += (g * (int(x) * 256 - s)) >> 14
                            low = (s + 128) >> 8
                            block[j] = max(-32768, min(32767, low if kind == 1 else int(x) - low))
                    if kind < 3:
                        states[k] = s
        return block

    def rubber(self, block, o, track, obj_start, scale):
        if o['volumePoints']:
            block = self.volume_curve(block, o, obj_start, scale)
        return self.filter_curves(block, o, track, obj_start)

    def pan_curve(self, block, o, obj_start):
        out = self.mix.zeros(len(block) // 2)
        level = lambda v: 32767 - v if v >= 0 else 32767 + v
        for (frm, to, a, b) in curve_pieces(o['panPoints'], obj_start, obj_start + len(block) // 2):
            k, at = to - frm, frm - obj_start
            parts = []
            if (a >= 0) == (b >= 0):
                parts.append((a >= 0, at, k, level(a), level(b)))
            else:
                split = int(a * k / (a - b))
                if split > 0:
                    parts.append((a >= 0, at, split, level(a), 32767))
                parts.append((b >= 0, at + split, k - split, 32767, level(b)))
            for (right, f0, n, s, e) in parts:
                if n < 1:
                    continue
                out[2 * f0:2 * (f0 + n)] = self.mix.pan_ramp(block[2 * f0:2 * (f0 + n)], 1 if right else 0, s, e)
        return out

    def object_into(self, scene, track, objects, i, P, n):
        o = objects[i]
        tr = scene['tracks'][track]
        start, end = o['start'], o['end']
        audible = end if i + 1 >= len(objects) else min(end, objects[i + 1]['start'])
        out = self.mix.zeros(n)
        if P + n <= start or audible <= P or o['fadeIn'] + o['fadeOut'] > end - start:
            return out
        fi, fo = o['fadeIn'], o['fadeOut']
        tv = tr['volume'] + 32768
        with_object = tv * o['volume'] / 65535.0
        frm = start
        for piece, to in enumerate([start + fi, end - fo, end]):
            s, e = max(frm, P, start), min(to, P + n, audible)
            frm = to
            if e <= s:
                continue
            k = e - s
            obj_start = max(0, o['startSample'] + s - start)
            block = self.fetch(o, s, k)
            has_curve = len(o['volumePoints']) > 0
            if piece == 0:
                block = self.rubber(block, o, track, obj_start, 65535.0)
                block = self.fade(block, o, True, 2 * fi, 2 * max(0, P - start))
                if not has_curve:
                    block = self.mix.gain(block, tv)
            elif piece == 1:
                block = self.rubber(block, o, track, obj_start, o['volume'])
                if not has_curve:
                    block = self.mix.gain(block, with_object)
            else:
                block = self.rubber(block, o, track, obj_start, 65535.0)
                block = self.fade(block, o, False, 2 * fo, 2 * max(0, P - (end - fo)))
                if not has_curve:
                    block = self.mix.gain(block, tv)
            d = o['balance']
            if d > 0:
                block = self.mix.scale_channel(block, 0, 1 - d)
            elif d < 0:
                block = self.mix.scale_channel(block, 1, 1 + d)
            mixed = self.pan_curve(block, o, obj_start) if o['panPoints'] else self.mix.pan(block, tr['pan'])
            out[2 * (s - P):2 * (e - P)] = mixed
        return out

    def fade(self, block, o, fade_in, length, position):
        curve = o['curveIn'] if fade_in else o['curveOut']
        if o['cosineIn' if fade_in else 'cosineOut']:
            return self.mix.cosine(block, o['volume'], curve, length, position, fade_in)
        b, c = (0.0, o['volume']) if fade_in else (o['volume'], 0.0)
        return self.mix.quadratic(block, b, c, curve, length, position)

    def tracks_block(self, scene, P, n):
        dest = self.mix.zeros(n)
        for t in range(len(scene['tracks'])):
            if self.excluded(scene, t):
                continue
            objects = [o for o in scene['objects'] if o['track'] == t]
            track = self.mix.zeros(n)
            for i in range(len(objects)):
                # Objects never overlap in these scenes, so each adds into silence.
                track = self.mix.add(track, self.object_into(scene, t, objects, i, P, n))
            dest = self.mix.add(dest, track)
        return dest

    def render(self, scene):
        self.states = {}
        n = scene['frames']
        s, e = sorted(scene['range'])
        backwards = bool(scene['mode'] & BACKWARDS)
        stop_at_end = bool(scene['mode'] & STOP_AT_END)
        p, stopped, out = scene['start'], False, []
        for _ in range(scene['buffers']):
            buf = self.mix.zeros(n)
            if stopped:
                out.append(buf)
                continue

            def put(P, frames, at):
                buf[2 * at:2 * (at + frames)] = self.tracks_block(scene, P, frames)
            if not backwards:
                d = e - p
                if d >= n:
                    put(p, n, 0)
                    p += n
                else:
                    if d > 0:
                        put(p, d, 0)
                    k = max(d, 0)
                    r = n - k
                    if stop_at_end:
                        stopped = True
                    else:
                        L = e - s
                        m = r // L
                        if m > 0:
                            put(s, L, k)
                            for j in range(k + L, n):
                                buf[2 * j:2 * j + 2] = buf[2 * (j - L):2 * (j - L) + 2]
                            p = s + r - m * L
                        else:
                            put(s, r, k)
                            p = s + r
            else:
                h = p - s
                if h >= n:
                    put(p - n, n, 0)
                    p -= n
                else:
                    if h > 0:
                        put(s, h, n - h)
                    p = s
                    if stop_at_end:
                        stopped = True
                    else:
                        L = e - s
                        r = n - max(h, 0)
                        m = r // L
                        if m > 0:
                            put(s, L, r - L)
                            for j in range(r - L - 1, -1, -1):
                                buf[2 * j:2 * j + 2] = buf[2 * (j + L):2 * (j + L) + 2]
                            p = e - (r - m * L)
                        else:
                            put(e - r, r, 0)
                            p = e - r
                frames = buf.reshape(-1, 2)[::-1]
                buf = frames.reshape(-1).copy()
            out.append(buf)
        return np.concatenate(out)


def sox(*args):
    subprocess.run(['sox', *map(str, args)], check=True, capture_output=True)


def to_wav(folder, name, values, rate):
    raw = folder / (name + '.tmp.raw')
    values.astype('<f4').tofile(raw)
    wav = folder / (name + '.wav')
    sox('-t', 'raw', '-r', rate, '-e', 'floating-point', '-b', 32, '-c', 2, raw, '-e', 'floating-point', '-b', 32, wav)
    return wav


def from_sox(folder, name, inputs, effects=()):
    raw = folder / (name + '.out.raw')
    sox(*inputs, '-t', 'raw', '-e', 'floating-point', '-b', 32, raw, *effects)
    return np.fromfile(raw, dtype='<f4')


def main():
    folder = pathlib.Path(sys.argv[1])
    cases = json.loads((folder / 'cases.json').read_text())
    rate = cases['rate']
    failures = []
    scenes = {s['name']: s for s in cases['scenes']}
    renders = {}
    for name in scenes:
        renders[name] = np.fromfile(folder / (name + '_float.raw'), dtype='<f4')
        renders[name + '16'] = np.fromfile(folder / (name + '_int16.raw'), dtype='<i2').astype(np.int64)

    # 1. The model.
    for is_float in (True, False):
        model = Model(cases, folder, is_float)
        for name, scene in scenes.items():
            if name.startswith('fade') and not is_float:
                continue
            want = model.render(scene)
            got = renders[name] if is_float else renders[name + '16']
            if len(got) != len(want):
                failures.append(f'{name}: {len(got)} values, the model has {len(want)}')
                continue
            diff = np.abs(got.astype(np.float64) - want.astype(np.float64))
            limit = 1e-6 if is_float else 1.0
            if not np.all(diff <= limit):
                i = int(np.argmax(diff))
                bad = np.nonzero(diff > limit)[0]
                print(f'{name}: {len(bad)} values differ, frames {bad[0] // 2} .. {bad[-1] // 2}')
                failures.append(f'{name} {"float" if is_float else "int16"}: value {i} (frame {i // 2}) is '
                                f'{got[i]}, the model says {want[i]} (largest difference {diff[i]})')
            if not np.any(want):
                failures.append(f'{name}: the model renders silence')

    # 2. sox -m of the tracks alone.
    main_render = renders['main']
    args = ['-m']
    for t in range(3):
        args += ['-v', 1, to_wav(folder, f'alone{t}', renders[f'alone{t}'], rate)]
    summed = from_sox(folder, 'summed', args)
    if np.max(np.abs(main_render)) >= 1.0:
        failures.append('main: the render clips, the sox sum cannot be compared')
    elif len(summed) != len(main_render) or np.max(np.abs(summed - main_render)) > 1e-6:
        failures.append(f'sox -m of the tracks differs from the all-track render by '
                        f'{np.max(np.abs(summed[:len(main_render)] - main_render[:len(summed)]))}')

    # 3. sox reverse of the forward render.
    played = 2 * (scenes['plain']['range'][1] - scenes['plain']['range'][0])
    forward = to_wav(folder, 'forward', renders['plain'][:played], rate)
    reversed_by_sox = from_sox(folder, 'reversed', [forward], ['reverse'])
    got = renders['plainreverse'][:played]
    if np.max(np.abs(reversed_by_sox - got)) > 1e-6:
        failures.append(f'sox reverse of the forward render differs from the reverse render by '
                        f'{np.max(np.abs(reversed_by_sox - got))}')

    # 4. sox fade h and t.
    source = cases['sources'][2]
    constant = np.fromfile(folder / source['file'], dtype='<i2').astype(np.float32) / 32768.0
    for name, kind in (('fadeh', 'h'), ('fadet', 't')):
        obj = scenes[name]['objects'][0]
        length = obj['end'] - obj['start']
        src = to_wav(folder, name + '_src', constant[:2 * length], rate)
        want = from_sox(folder, name + '_sox', [src],
                        ['fade', kind, f'{obj["fadeIn"]}s', f'{length}s', f'{obj["fadeOut"]}s'])
        got = renders[name][:2 * length]
        if len(want) != len(got) or np.max(np.abs(want - got)) > 1e-4:
            failures.append(f'{name}: sox fade {kind} differs by {np.max(np.abs(want[:len(got)] - got[:len(want)]))}')

    for f in failures:
        print(f)
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
