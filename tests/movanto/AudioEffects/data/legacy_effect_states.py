#!/usr/bin/python3
"""Writes an older master/object effects file: a RIFF form "AUFX" holding "FXST" chunks.

"FXST": u32 N, then per entry u32 position, u32 legacy effect id, u32 play mode, u32 M and M
pairs (u32 parameter id with bit 28 set, or the pair's position; u32 value as a fraction of
2^32). Usage: legacy_effect_states.py OUT [CUT] - with CUT the file is cut to that many bytes.
"""
import struct
import sys


def pair(ident, fraction, by_id=True):
    word = min(int(round(fraction * 4294967296.0)), 0xFFFFFFFF)
    return struct.pack("<II", (0x10000000 | ident) if by_id else ident, word)


def entry(position, legacy_id, play_mode, pairs):
    return struct.pack("<IIII", position, legacy_id, play_mode, len(pairs)) + b"".join(pairs)


def state_chunk(entries):
    body = struct.pack("<I", len(entries)) + b"".join(entries)
    return b"FXST" + struct.pack("<I", len(body)) + body + (b"\0" if len(body) & 1 else b"")


def main():
    out = sys.argv[1]
    cut = int(sys.argv[2]) if len(sys.argv) > 2 else None
    chunks = [
        # chain 0: legacy 60 (type 101) with parameter 0 at 3/4 of its range
        state_chunk([entry(0, 60, 0, [pair(0, 0.75)])]),
        # chain 1: legacy 9 (the fifth of 20..30: type 24), its first pair addressed by position
        state_chunk([entry(0, 9, 0, [pair(0, 0.25, by_id=False)])]),
        # the audio object: entry 0 for slot 5's parameters, entry 1 the pan gains (x 4.5)
        state_chunk([entry(0, 0, 0, []), entry(1, 0, 0, [pair(0, 0.5 / 4.5), pair(1, 0.5 / 4.5)])]),
    ]
    body = b"AUFX" + b"".join(chunks)
    data = b"RIFF" + struct.pack("<I", len(body)) + body
    if cut is not None:
        data = data[:cut]
    with open(out, "wb") as f:
        f.write(data)
    print(len(data))


if __name__ == "__main__":
    main()
