#!/usr/bin/env python3
"""Checks the program's sample conversions against numpy doing the same on the same buffers.

Usage: sample_convert_check.py <folder>. The folder holds the raw little-endian buffers that the
test wrote (inputs and the program's outputs). Exit status 0 when everything matches.
"""
import json
import pathlib
import sys

import numpy as np

F32 = np.dtype('<f4')
S16 = np.dtype('<i2')


def load(folder, name, dtype):
    return np.frombuffer((folder / name).read_bytes(), dtype=dtype)


def load24(folder, name):
    b = np.frombuffer((folder / name).read_bytes(), dtype=np.uint8).reshape(-1, 3).astype(np.int32)
    v = b[:, 0] | (b[:, 1] << 8) | (b[:, 2] << 16)
    return (v ^ 0x800000) - 0x800000


def round_clip(y, lo, hi):
    # NaN counts as silence; everything else is clipped, then rounded to nearest (ties to even).
    y = np.where(np.isnan(y), np.float32(0), y)
    return np.rint(np.clip(y, np.float32(lo), np.float32(hi))).astype(np.int32)


failures = []


def check(name, got, want):
    got = np.asarray(got)
    want = np.asarray(want)
    if got.shape != want.shape:
        failures.append(f'{name}: {got.shape} values, numpy has {want.shape}')
        return
    bad = np.nonzero(got != want)[0]
    if bad.size:
        i = bad[0]
        failures.append(f'{name}: {bad.size} differ, first at {i}: {got[i]} against numpy {want[i]}')


def main():
    folder = pathlib.Path(sys.argv[1])
    meta = json.loads((folder / 'meta.json').read_text())
    with np.errstate(invalid='ignore', over='ignore'):
        x = load(folder, 'f32_in.bin', F32)

        # float -> 16 and 24 bit without dither.
        check('float to 16', load(folder, 's16_from_f32.bin', S16),
              round_clip(x * np.float32(32767.99609375), -32768, 32767))
        check('float to 24', load24(folder, 's24_from_f32.bin'),
              round_clip(x * np.float32(8388607.0), -8388608, 8388352))

        # With a constant dither table the start position does not matter.
        c = np.float32(meta['constant_dither'])
        y16 = (x * np.float32(8388607.0) + c) * np.float32(0.00390625)
        check('float to 16, constant dither', load(folder, 's16_dither_const.bin', S16),
              round_clip(y16, -32768, 32767))
        y24 = x * np.float32(8388607.0) + c * np.float32(0.00390625)
        check('float to 24, constant dither', load24(folder, 's24_dither_const.bin'),
              round_clip(y24, -8388608, 8388352))

        # Random dither (noise of up to one step either way): within one step of the undithered
        # value, unbiased, and actually there.
        xs = load(folder, 'f32_sine.bin', F32)
        got = load(folder, 's16_dither_random.bin', S16).astype(np.int64)
        exact = xs.astype(np.float64) * 8388607.0 / 256.0
        err = got - exact
        if np.max(np.abs(err)) > 1.5:
            failures.append(f'random dither: error {np.max(np.abs(err))} steps')
        if abs(np.mean(err)) > 0.02:
            failures.append(f'random dither: mean error {np.mean(err)} steps')
        if np.std(err) < 0.3:
            failures.append(f'random dither: error spread {np.std(err)}: no noise applied')

    # 16-bit -> float, and the stereo split into two float channels.
    s = load(folder, 's16_in.bin', S16)
    scale16 = np.float32(2.0 ** -15)
    check('16 to float', load(folder, 'f32_from_s16.bin', F32), s.astype(np.float32) * scale16)
    check('16 stereo split, left', load(folder, 'f32_split16_l.bin', F32), s[0::2].astype(np.float32) * scale16)
    check('16 stereo split, right', load(folder, 'f32_split16_r.bin', F32), s[1::2].astype(np.float32) * scale16)
    check('16 split, left', load(folder, 's16_split_l.bin', S16), s[0::2])
    check('16 split, right', load(folder, 's16_split_r.bin', S16), s[1::2])
    inter = np.empty(s.size, dtype=np.int16)
    inter[0::2] = s[: s.size // 2]
    inter[1::2] = s[s.size // 2:]
    check('16 interleave', load(folder, 's16_interleaved.bin', S16), inter)

    # 24-bit -> float: float(1/8388607) for the mono form, 2^-23 for the stereo split.
    v24 = load24(folder, 's24_in.bin')
    check('24 to float', load(folder, 'f32_from_s24.bin', F32),
          v24.astype(np.float32) * np.float32(1.0 / 8388607.0))
    scale23 = np.float32(2.0 ** -23)
    check('24 stereo split, left', load(folder, 'f32_split24_l.bin', F32), v24[0::2].astype(np.float32) * scale23)
    check('24 stereo split, right', load(folder, 'f32_split24_r.bin', F32), v24[1::2].astype(np.float32) * scale23)
    check('24 to 16', load(folder, 's16_from_s24.bin', S16), (v24 >> 8).astype(np.int16))
    check('16 to 24', load24(folder, 's24_from_s16.bin'), s.astype(np.int32) * 256)

    # Unsigned 8-bit -> 16-bit (shift 8) and float.
    u8 = np.frombuffer((folder / 'u8_in.bin').read_bytes(), dtype=np.uint8).astype(np.int32)
    check('u8 to 16', load(folder, 's16_from_u8.bin', S16), ((u8 - 128) << 8).astype(np.int16))
    check('u8 to float', load(folder, 'f32_from_u8.bin', F32), (u8 - 128).astype(np.float32) * np.float32(0.0078125))

    for f in failures:
        print(f)
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
