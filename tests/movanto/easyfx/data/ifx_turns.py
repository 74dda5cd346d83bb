#!/usr/bin/env python3
"""Reads an image effect preset (".ifx") as an outside program would: a RIFF form "KVOR" whose
first chunk is the "SIFX" header (1804 bytes), and the object's "oefa" chunk of 119 32-bit effect
values. Prints the header id and the turns about X, Y and Z (effects 105, 106 and 11); exits 1
when the layout does not hold. With --active it prints instead the ids of the effects that the
object's "oefc" chunk (four 32-bit words of bits, then a version) marks as on."""
import struct
import sys

active_only = sys.argv[1:2] == ["--active"]
if active_only:
    del sys.argv[1]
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
active = None
for cid, body, size in top:
    if cid == b"LIST" and data[body:body + 4] == b"objs":
        for sub, at, n in chunks(body + 4, body + size):
            if sub == b"oefa":
                if n != 476:
                    sys.exit("oefa of %d bytes" % n)
                values = struct.unpack_from("<119i", data, at)
            elif sub == b"oefc":
                if n != 20:
                    sys.exit("oefc of %d bytes" % n)
                words = struct.unpack_from("<4I", data, at)
                active = [i for i in range(119) if words[i // 32] >> (i % 32) & 1]
if active_only:
    if active is None:
        sys.exit("no object effect flags")
    print(" ".join(str(i) for i in active))
    sys.exit(0)
if values is None:
    sys.exit("no object effect values")
print(header.decode(), values[105], values[106], values[11])
