#!/usr/bin/env python3
"""Prints the disc-project list "SDIP" of a movie file, walked with struct from the RIFF layout:
one line per chunk, "ID text" for the zero-terminated text chunks, "DPIN <size> <first 4 bytes>"
for the component's data."""
import struct
import sys


def chunks(data, at, end):
    while at + 8 <= end:
        cid, size = struct.unpack_from("<4sI", data, at)
        if at + 8 + size > end:
            raise SystemExit("chunk %r at %d runs past its parent" % (cid, at))
        yield cid.decode("latin-1"), at + 8, size
        at += 8 + size + (size & 1)


def main(path):
    data = open(path, "rb").read()
    riff, size, form = struct.unpack_from("<4sI4s", data, 0)
    if riff != b"RIFF" or 8 + size > len(data):
        raise SystemExit("not a RIFF form")
    found = False
    for cid, at, size in chunks(data, 12, 8 + size):
        if cid != "LIST" or data[at:at + 4] != b"SDIP":
            continue
        found = True
        for sub, sat, ssize in chunks(data, at + 4, at + size):
            body = data[sat:sat + ssize]
            if sub == "DPIN":
                print("DPIN %d %s" % (ssize, body[:4].decode("latin-1")))
            else:
                if not body.endswith(b"\0"):
                    raise SystemExit("%s is not zero-terminated" % sub)
                print("%s %s" % (sub, body[:-1].decode("latin-1")))
    if not found:
        raise SystemExit("no SDIP list")


main(sys.argv[1])
