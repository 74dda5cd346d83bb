#!/usr/bin/env python3
"""Compares captured playback streams with numpy.

same A B MIN_FRAMES: the two WAV captures hold the same 16-bit frames from their first frame on,
over the shorter one, which holds at least MIN_FRAMES frames.
raw A B CHANNELS MIN_FRAMES: the same for a WAV capture A and a raw 16-bit stream B (SDL's disk
driver), both aligned on their first frame that is not silent.
sound A MIN_FRAMES: the WAV capture A holds at least MIN_FRAMES frames, and none of its tenths of
a second over them is silent (below 1% of full scale).
"""
import sys
import wave

import numpy as np


def wav_frames(path):
    with wave.open(path, "rb") as w:
        if w.getsampwidth() != 2:
            sys.exit(f"{path}: {w.getsampwidth() * 8}-bit samples, 16 expected")
        data = np.frombuffer(w.readframes(w.getnframes()), dtype="<i2")
        return data.reshape(-1, w.getnchannels())


def raw_frames(path, channels):
    data = np.fromfile(path, dtype="<i2")
    return data[: len(data) // channels * channels].reshape(-1, channels)


def from_first_sound(frames):
    loud = np.nonzero(np.any(frames != 0, axis=1))[0]
    return frames[loud[0]:] if len(loud) else frames[:0]


def compare(a, b, minimum):
    n = min(len(a), len(b))
    if n < minimum:
        sys.exit(f"only {n} frames to compare, {minimum} needed (lengths {len(a)}, {len(b)})")
    diff = np.nonzero(np.any(a[:n] != b[:n], axis=1))[0]
    if len(diff):
        i = diff[0]
        sys.exit(f"frame {i} of {n} differs: {a[i].tolist()} against {b[i].tolist()}")
    print(f"{n} frames equal")


def main():
    mode = sys.argv[1]
    if mode == "same":
        compare(wav_frames(sys.argv[2]), wav_frames(sys.argv[3]), int(sys.argv[4]))
    elif mode == "raw":
        channels = int(sys.argv[4])
        a = from_first_sound(wav_frames(sys.argv[2]))
        b = from_first_sound(raw_frames(sys.argv[3], channels))
        compare(a, b, int(sys.argv[5]))
    elif mode == "sound":
        frames = wav_frames(sys.argv[2]).astype(np.float64)
        minimum = int(sys.argv[3])
        if len(frames) < minimum:
            sys.exit(f"only {len(frames)} frames, {minimum} needed")
        window = 4410
        for start in range(0, minimum - window + 1, window):
            rms = float(np.sqrt(np.mean(frames[start:start + window] ** 2)))
            if rms < 327.68:
                sys.exit(f"frames {start} to {start + window} are silent (RMS {rms:.1f})")
        print(f"{minimum} frames heard")
    else:
        sys.exit(f"unknown mode {mode}")


if __name__ == "__main__":
    main()
