#!/usr/bin/python3
"""Recomputes the echo and the motion detection of a run of frames with numpy, from their rules,
and compares them with ours.

    echo_motion_check.py echo|motion DIR VALUE [PALETTE.bmp]

DIR/frames.txt lists one frame per line as "width height"; DIR/in<i>.bin and DIR/out<i>.bin hold
each frame before and after our effect as 24-bit bottom-up rows padded to 4 bytes. Prints
"frames N", "max_difference N" and "differing N" over the pixel bytes (not the padding).
"""
import sys

import numpy as np


def load(path, w, h):
    stride = (3 * w + 3) // 4 * 4
    raw = np.fromfile(path, np.uint8)
    return raw.reshape(h, stride)[:, :3 * w].reshape(h, w, 3)


def palette_table(path):
    data = open(path, "rb").read()
    offset = int.from_bytes(data[10:14], "little")
    # The pixel rows in file order, 768 colours of blue, green, red each.
    return np.frombuffer(data, np.uint8, 768 * 260 * 3, offset).reshape(-1, 3)


def echo(frames, value):
    level = (value + 32768) // 2
    weights = np.array([0.9, 0.7, 0.2], np.float32)
    w = np.float32(level + 32767) / np.float32(65536) * weights
    rest = np.float32(1) - w
    history, out = None, []
    for f in frames:
        if history is not None and history.shape != f.shape:
            history = f.copy()  # a new size: the frame passes and seeds the history
            out.append(f.copy())
            continue
        if history is None:
            history = np.zeros_like(f)  # a new object starts with a black history
        previous, current = history, f
        blended = np.trunc(current.astype(np.float32) * w + previous.astype(np.float32) * rest)
        result = np.where((current.astype(int).sum(axis=2) > 1)[..., None], blended.astype(np.uint8), previous)
        history = result.copy()
        out.append(result)
    return out


def motion(frames, value, table):
    level = (max(-32768, min(32767, value)) + 32768) // 800 + 100
    base = (level + 60) * 768 + 767
    previous, acc, out = None, None, []
    for f in frames:
        if previous is None or previous.shape != f.shape:
            previous = np.zeros_like(f)
            acc = np.zeros(f.shape[:2], int)
        d = np.abs(f.astype(int) - previous.astype(int)).sum(axis=2)
        previous = f.copy()
        if level >= 160:
            number = base - d
        else:
            o = np.maximum(acc + d - level, 0)
            number = np.where(o <= 767, base - o, 0)
            acc = np.where(o <= 767, o, np.minimum(o, 1000))
        out.append(table[number])
    return out


def main():
    op, dir_, value = sys.argv[1], sys.argv[2], int(sys.argv[3])
    sizes = [tuple(map(int, line.split())) for line in open(f"{dir_}/frames.txt") if line.strip()]
    frames = [load(f"{dir_}/in{i}.bin", w, h) for i, (w, h) in enumerate(sizes)]
    ours = [load(f"{dir_}/out{i}.bin", w, h) for i, (w, h) in enumerate(sizes)]
    peer = echo(frames, value) if op == "echo" else motion(frames, value, palette_table(sys.argv[4]))
    diff = [np.abs(a.astype(int) - b.astype(int)) for a, b in zip(ours, peer)]
    print("frames", len(frames))
    print("max_difference", max(int(d.max()) for d in diff))
    print("differing", sum(int(np.count_nonzero(d)) for d in diff))


if __name__ == "__main__":
    main()
