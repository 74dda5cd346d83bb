#!/usr/bin/env python3
"""Reads an image effect preset (".ifx") as an outside program would: a RIFF form "KVOR" whose
first chunk is the "SIFX" header (1804 bytes), and the object's "oefa" chunk of 119 32-bit effect
values. Prints the header id and the turns about X, Y and Z (effects 105, 106 and 11); exits 1
when the layout does not hold."""
import struct
import sys

data = open(sys.argv[1], "rb").read()
if data[:4] != b"RIFF" or data[8:12] != b"KVOR":
    sys.exit("not a KVOR form")
if struct.unpack_from("<I", data, 4)[0] + 8 != len(data):
    sys.exit("RIFF size does not match the file")


def chunks(start, end):
    at = start
    while at + 8 <= end:
        cid, size = struct.unpack_from("<4sI", data, at)
        if at + 8 + size > end:
            sys.exit("%r runs past its parent" % cid)
        yield cid, at + 8, size
        at += 8 + size + (size & 1)


top = list(chunks(12, len(data)))
header, header_at, header_size = top[0]
if header != b"SIFX" or header_size != 1804:
    sys.exit("the first chunk is %r of %d bytes" % (header, header_size))
values = None
for cid, body, size in top:
    if cid == b"LIST" and data[body:body + 4] == b"objs":
        for sub, at, n in chunks(body + 4, body + size):
            if sub == b"oefa":
                if n != 476:
                    sys.exit("oefa of %d bytes" % n)
                values = struct.unpack_from("<119i", data, at)
if values is None:
    sys.exit("no object effect values")
print(header.decode(), values[105], values[106], values[11])
