#!/usr/bin/env python3
"""Writes a "KVOR" file of object lists as an outside program would, from the layout of the
object record: each list holds one "objc" record of the given size with its picture width and
height (offsets 236 and 240) when the record is long enough to carry them.

usage: object_records_make.py FILE SIZE:WIDTH:HEIGHT ...
"""
import struct
import sys


def objc(size, width, height):
    b = bytearray(size)
    struct.pack_into("<ii", b, 8, 0, 1000)       # start and end sample in the source
    struct.pack_into("<qq", b, 16, 0, 1000)      # start and end time on the timeline
    struct.pack_into("<i", b, 88, 65535)         # volume
    struct.pack_into("<f", b, 188, 1.0)          # position factor
    struct.pack_into("<ii", b, 192, -1, -1)      # original loop bounds: not set
    struct.pack_into("<i", b, 232, 0)            # track index
    if size >= 244:
        struct.pack_into("<ii", b, 236, width, height)
    if size >= 324:
        struct.pack_into("<ii", b, 316, 0, 1000) # original start and end
    return bytes(b)


def chunk(cid, payload):
    return cid + struct.pack("<I", len(payload)) + payload + (b"\0" if len(payload) & 1 else b"")


def main():
    lists = b""
    for spec in sys.argv[2:]:
        size, width, height = (int(v) for v in spec.split(":"))
        lists += chunk(b"LIST", b"objs" + chunk(b"objc", objc(size, width, height)))
    open(sys.argv[1], "wb").write(chunk(b"RIFF", b"KVOR" + lists))
    return 0


if __name__ == "__main__":
    sys.exit(main())
