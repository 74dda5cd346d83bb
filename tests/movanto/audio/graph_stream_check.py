#!/usr/bin/env python3
"""Walks a stored plug-in chain with struct, from the layout's table, and prints what it holds.

Header id, a 12, the flags and two values; per plug-in: CLSID, n + 56, a 44-byte window
placement, the state, n (64-bit) and n bytes; the end id; zero bytes up to the end. Prints
"flags F V1 V2", then "plugin CLSID state S show W data HEX" per record, then "end filler N".
Exits non-zero on any violation of the layout.
With "--chunk ID FILE" the stream is the payload of the chunk ID among the RIFF chunks of FILE
(four-character id, 32-bit little-endian size, payload, a pad byte to an even size).
"""
import struct
import sys
import uuid

HEADER = uuid.UUID("13A31AC0-2B0A-11D3-9A35-AAFBE3AD7A1A")
END = uuid.UUID("5FC5E9C0-683F-11D2-9A34-E53AE9126B0A")


def guid(b, at):
    return uuid.UUID(bytes_le=bytes(b[at:at + 16]))


def chunk(path, wanted):
    b = open(path, "rb").read()
    at = 0
    while at + 8 <= len(b):
        cid = b[at:at + 4].decode("latin-1")
        (size,) = struct.unpack_from("<I", b, at + 4)
        if at + 8 + size > len(b):
            sys.exit(f"chunk {cid} runs past the end")
        if cid == wanted:
            return b[at + 8:at + 8 + size]
        at += 8 + size + (size & 1)
    sys.exit(f"no chunk {wanted}")


def main():
    if sys.argv[1] == "--chunk":
        b = chunk(sys.argv[3], sys.argv[2])
    else:
        b = open(sys.argv[1], "rb").read()
    if guid(b, 0) != HEADER:
        sys.exit("no header id")
    count, flags, v1, v2 = struct.unpack_from("<Iiii", b, 16)
    if count != 12:
        sys.exit(f"value count {count}, 12 expected")
    print(f"flags {flags} {v1} {v2}")
    at = 32
    while True:
        if at + 16 > len(b):
            sys.exit("no end id")
        g = guid(b, at)
        if g == END:
            at += 16
            break
        (length,) = struct.unpack_from("<I", b, at + 16)
        placement = struct.unpack_from("<III ii ii iiii", b, at + 20)
        (state,) = struct.unpack_from("<i", b, at + 64)
        (n,) = struct.unpack_from("<Q", b, at + 68)
        if length != n + 56:
            sys.exit(f"record length {length} for n {n}")
        if placement[0] not in (0, 44):
            sys.exit(f"placement length {placement[0]}")
        data = b[at + 76:at + 76 + n]
        if len(data) != n:
            sys.exit("record past the end")
        print(f"plugin {str(g).upper()} state {state} show {placement[2]} data {data.hex()}")
        at += 76 + n
    rest = b[at:]
    if any(rest):
        sys.exit("filler is not zero")
    print(f"end filler {len(rest)}")


if __name__ == "__main__":
    main()
