#!/usr/bin/env python3
"""Walks a RIFF file of effect chunks with struct alone and prints one line per chunk.

Checks every size against its container, the pad byte of odd chunks, and the fixed sizes
of the effect records; decodes "FXHD" (8 u32), "AFXP" (i32, char[20], 4 f32, i32) and
"FXUH" (3 u32). Exit 1 on any fault, with the reason on stderr.
"""
import struct
import sys

FIXED = {b"FXHD": 32, b"FXUH": 12}


def fail(msg):
    sys.stderr.write(msg + "\n")
    sys.exit(1)


def walk(data, start, end, depth, out):
    pos = start
    while pos < end:
        if pos + 8 > end:
            fail("chunk header past its container at %d" % pos)
        ckid, size = struct.unpack_from("<4sI", data, pos)
        body = pos + 8
        if body + size > end:
            fail("chunk %r at %d of %d bytes passes its container" % (ckid, pos, size))
        pad = size & 1
        if pad and body + size < end and data[body + size] != 0:
            fail("pad byte of %r at %d is not zero" % (ckid, pos))
        ind = "  " * depth
        if ckid in (b"RIFF", b"LIST"):
            if size < 4:
                fail("list without type at %d" % pos)
            kind = data[body:body + 4]
            out.append("%s%s %s %d" % (ind, ckid.decode(), kind.decode("latin-1"), size))
            walk(data, body + 4, body + size, depth + 1, out)
        else:
            if ckid in FIXED and size != FIXED[ckid]:
                fail("%r of %d bytes" % (ckid, size))
            line = "%s%s %d" % (ind, ckid.decode("latin-1"), size)
            if ckid == b"FXHD":
                w = struct.unpack_from("<8I", data, body)
                line += " version=%08x count=%d type=%d typebits=%x play=%x caps=%x r=%x,%x,%x" % (
                    w[0], w[2], w[3] & 0x0FFFFFFF, w[3] >> 28, w[4], w[5], w[1], w[6], w[7])
            elif ckid == b"AFXP":
                if size > 44:
                    fail("AFXP of %d bytes" % size)
                rec = data[body:body + size] + b"\0" * (44 - size)
                pid, name, mn, mx, df, val, att = struct.unpack("<i20s4fi", rec)
                if b"\0" not in name:
                    fail("AFXP name not terminated")
                line += " id=%d name=%s min=%g max=%g def=%g value=%g att=%d" % (
                    pid, name.split(b"\0")[0].decode("latin-1"), mn, mx, df, val, att)
            elif ckid == b"FXUH":
                i, length, kind = struct.unpack_from("<3I", data, body)
                line += " id=%d length=%d kind=%d" % (i, length, kind)
            elif ckid == b"FXUD":
                line += " data=" + data[body:body + size].hex()
            out.append(line)
        pos = body + size + pad
    if pos != end:
        fail("container ends inside a chunk at %d" % pos)


def main():
    data = open(sys.argv[1], "rb").read()
    out = []
    walk(data, 0, len(data), 0, out)
    # FXUH lengths must match the FXUD that follows.
    for a, b in zip(out, out[1:]):
        if a.strip().startswith("FXUH"):
            length = int(a.split("length=")[1].split()[0])
            if not b.strip().startswith("FXUD") or int(b.split()[1]) != length:
                fail("FXUH length %d without its FXUD" % length)
    print("\n".join(out))


if __name__ == "__main__":
    main()
