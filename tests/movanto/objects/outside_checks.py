#!/usr/bin/env python3
"""Outside checks of the object-editing tests, with numpy on files sox and the program wrote.

  resample IN.raw OUT.raw FACTOR CHANNELS   OUT equals the 12.20 fixed-point model of IN
  peak WAV                                  prints the strongest frequency of the first channel
  delete ORIG.wav EDIT.wav FROM TO          EDIT is ORIG without frames FROM..TO-1
  cutpaste ORIG.wav EDIT.wav FROM TO        EDIT is ORIG[FROM:TO] followed by the rest in order
  extract ORIG.wav EDIT.wav FROM TO         EDIT is exactly ORIG[FROM:TO]
  equal A.wav B.wav                         the same frames, sample for sample
  prefix A.wav B.wav FRAMES                 B begins with the FRAMES first frames of A
  rms A.wav B.wav                           prints rms(B) / rms(A)
  onsets WAV                                prints the frames where the envelope first rises
"""
import sys
import wave

import numpy as np


def read(path):
    with wave.open(path, 'rb') as w:
        channels, width, rate = w.getnchannels(), w.getsampwidth(), w.getframerate()
        data = w.readframes(w.getnframes())
    if width == 1:
        values = np.frombuffer(data, dtype=np.uint8).astype(np.int32) - 128
    else:
        values = np.frombuffer(data, dtype='<i2').astype(np.int32)
    return values.reshape(-1, channels), rate


def resample_model(values, factor, channels):
    step = int((1 << 20) / factor)
    frames = values.reshape(-1, channels)
    n_in = len(frames)

    def at(i):
        return frames[min(i, n_in - 1)]

    out_frames = []
    left, right, nxt = at(0).astype(np.int64), at(1).astype(np.int64), 2
    phase = 0
    count = OUT_VALUES // channels
    if channels == 1:
        out_frames.append(left.copy())
        count -= 1
    for _ in range(count):
        phase += step
        while phase >= (1 << 20):
            left, right = right, at(nxt).astype(np.int64)
            nxt += 1
            phase -= (1 << 20)
        out_frames.append(left + (((phase >> 5) * (right - left)) >> 15))
    return np.array(out_frames, dtype=np.int64).reshape(-1)


def peak(path):
    values, rate = read(path)
    x = values[:, 0].astype(np.float64)
    x = x * np.hanning(len(x))
    spectrum = np.abs(np.fft.rfft(x))
    k = int(np.argmax(spectrum[1:])) + 1
    a, b, c = np.log(spectrum[k - 1:k + 2] + 1e-12)
    offset = 0.5 * (a - c) / (a - 2 * b + c)
    return (k + offset) * rate / len(x)


def main():
    global OUT_VALUES
    cmd = sys.argv[1]
    if cmd == 'resample':
        inp = np.fromfile(sys.argv[2], dtype='<i2').astype(np.int64)
        out = np.fromfile(sys.argv[3], dtype='<i2').astype(np.int64)
        OUT_VALUES = len(out)
        model = resample_model(inp, float(sys.argv[4]), int(sys.argv[5]))
        model = model.astype(np.int16).astype(np.int64)
        bad = np.nonzero(model != out)[0]
        if len(bad):
            print('differs at', bad[:5], model[bad[:5]], out[bad[:5]])
            return 1
        print('ok')
        return 0
    if cmd == 'peak':
        print('%.3f' % peak(sys.argv[2]))
        return 0
    if cmd == 'onsets':
        values, rate = read(sys.argv[2])
        env = np.abs(values[:, 0]).astype(np.int64)
        loud = env > 0.5 * env.max()
        starts = np.nonzero(loud & ~np.concatenate(([False], loud[:-1])))[0]
        print(' '.join(str(s) for s in starts))
        return 0
    a, _ = read(sys.argv[2])
    b, _ = read(sys.argv[3])
    if cmd == 'rms':
        print('%.4f' % (np.sqrt(np.mean(b.astype(np.float64) ** 2)) / np.sqrt(np.mean(a.astype(np.float64) ** 2))))
        return 0
    if cmd == 'prefix':
        n = int(sys.argv[4])
        expect, got = a[:n], b[:n]
    elif cmd == 'equal':
        expect, got = a, b
    else:
        f, t = int(sys.argv[4]), int(sys.argv[5])
        if cmd == 'delete':
            expect = np.concatenate((a[:f], a[t:]))
        elif cmd == 'cutpaste':
            expect = np.concatenate((a[f:t], a[:f], a[t:]))
        elif cmd == 'extract':
            expect = a[f:t]
        else:
            print('unknown check', cmd)
            return 2
        got = b
    if expect.shape != got.shape:
        print('shape', expect.shape, 'got', got.shape)
        return 1
    bad = np.nonzero(np.any(expect != got, axis=1))[0]
    if len(bad):
        print('frames differ from', bad[0], 'count', len(bad))
        return 1
    print('ok')
    return 0


OUT_VALUES = 0
if __name__ == '__main__':
    sys.exit(main())
