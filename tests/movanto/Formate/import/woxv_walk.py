#!/usr/bin/env python3
"""Walks a JPEG-frame video file with struct alone and prints what it holds, one fact a line.

The container: 16-byte chunk headers (8-byte id, u64 size), 24-byte list headers for
WXRIFF64/WXLIST64/WXLIST32 (id, u64 size, 8-byte form type); inside WXLIST32 8-byte chunk
headers (4-byte id, u32 size). No pad bytes anywhere. Exit status 1 on any inconsistency."""
import struct
import sys

LISTS = {b"WXRIFF64", b"WXLIST64", b"WXLIST32"}


def fail(text):
    print("ERROR " + text)
    sys.exit(1)


def main(path):
    data = open(path, "rb").read()
    if len(data) < 24 or data[:8] != b"WXRIFF64" or data[16:24] != b"WXJVID64":
        fail("no root")
    root_size = struct.unpack_from("<Q", data, 8)[0]
    if 24 + root_size != len(data):
        fail("root size %d does not cover the file of %d bytes" % (root_size, len(data)))
    header = None
    vfte, afte = [], []
    frames = {"video": [], "audio": []}
    pos = 24
    while pos < len(data):
        cid = data[pos:pos + 8]
        size = struct.unpack_from("<Q", data, pos + 8)[0]
        hlen = 24 if cid in LISTS else 16
        end = pos + hlen + size
        if end > len(data):
            fail("chunk %r at %d runs past the end" % (cid, pos))
        if cid == b"WXJVH264":
            header = struct.unpack_from("<IIqqIIIIdIIIIIIqIIdIIq", data, pos + 16)
        elif cid == b"WXLIST64" and data[pos + 16:pos + 24] == b"WXJVFL64":
            p = pos + 24
            while p < end:
                fid = data[p:p + 8]
                fsize = struct.unpack_from("<Q", data, p + 8)[0]
                if fid == b"WXJVVF64":
                    frames["video"].append((p, 16 + fsize))
                elif fid == b"WXJVAF64":
                    hsize, start, count = struct.unpack_from("<IqI", data, p + 16)
                    if hsize != 16:
                        fail("audio frame header of size %d" % hsize)
                    frames["audio"].append((p, 16 + fsize, start, count))
                else:
                    fail("unexpected %r in the frames list" % fid)
                p += 16 + fsize
            if p != end:
                fail("frames list children end at %d, the list at %d" % (p, end))
        elif cid == b"WXLIST32" and data[pos + 16:pos + 24] == b"WXJVTL32":
            p = pos + 24
            while p < end:
                tid, tsize = struct.unpack_from("<4sI", data, p)
                if tid == b"VFTE":
                    if tsize != 12:
                        fail("VFTE of size %d" % tsize)
                    vfte.append(struct.unpack_from("<qI", data, p + 8))
                elif tid == b"AFTE":
                    if tsize != 24:
                        fail("AFTE of size %d" % tsize)
                    afte.append(struct.unpack_from("<qIqI", data, p + 8))
                p += 8 + tsize
            if p != end:
                fail("table list children end at %d, the list at %d" % (p, end))
        print("chunk %s %d %d" % (cid.decode("latin-1"), pos, size))
        pos = end
    if pos != len(data):
        fail("walk ends at %d" % pos)
    if header is None:
        fail("no WXJVH264")
    if header[0] != 112:
        fail("header size %d" % header[0])
    nvideo, naudio = header[3], header[15]
    if len(vfte) != nvideo or len(afte) != naudio:
        fail("table holds %d/%d entries, the header says %d/%d" % (len(vfte), len(afte), nvideo, naudio))
    if [tuple(e) for e in vfte] != frames["video"]:
        fail("VFTE entries differ from the frames")
    if [tuple(e) for e in afte] != frames["audio"]:
        fail("AFTE entries differ from the frames")
    print("header version=%d video=%d audio=%d width=%d height=%d flags=%d samples=%d" %
          (header[1], nvideo, naudio, header[9], header[10], header[13], header[21]))
    for p, s in vfte:
        print("vfte %d %d" % (p, s))
    print("OK")


if __name__ == "__main__":
    main(sys.argv[1])
