#!/usr/bin/env python3
"""Prints one line per movie of a movie file: walks the RIFF form with struct (the form, the
"OVKL" list, one "VIPL" list per movie) and names each movie by the first ".OVQ" file name its
list holds ("?" when none)."""
import re
import struct
import sys


def chunks(data, at, end):
    while at + 8 <= end:
        cid, size = struct.unpack_from("<4sI", data, at)
        if at + 8 + size > end:
            raise SystemExit("chunk %r at %d runs past its parent" % (cid, at))
        yield cid, at + 8, size
        at += 8 + size + (size & 1)


def main(path):
    data = open(path, "rb").read()
    riff, size, _ = struct.unpack_from("<4sI4s", data, 0)
    if riff != b"RIFF" or 8 + size > len(data):
        raise SystemExit("not a RIFF form")
    for cid, at, size in chunks(data, 12, 8 + size):
        if cid != b"LIST" or data[at:at + 4] != b"OVKL":
            continue
        for sub, sat, ssize in chunks(data, at + 4, at + size):
            if sub == b"LIST" and data[sat:sat + 4] == b"VIPL":
                m = re.search(rb"([^\x00/]+\.OVQ)\x00", data[sat:sat + ssize])
                print(m.group(1).decode("latin-1") if m else "?")


if __name__ == "__main__":
    main(sys.argv[1])
