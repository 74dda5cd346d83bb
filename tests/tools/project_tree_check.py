#!/usr/bin/python3
"""Reads an arrangement file (RIFF form "KVOR") the way an outside program would and prints what
it holds: one line per track ("track <name>"), per object of that track ("object <name>") and per
marker ("marker <type> <name>"), then the counts. Written from the file format's tables:

  RIFF "KVOR" > LIST "trks" > LIST "trck" (one per track; the master track is LIST "mtrc")
      > "trci" (420 bytes: the track name at offset 44, 40 bytes, zero-terminated)
      > LIST "objs" (one per object) > "objc" (324 bytes: the object name at 120, 32 bytes)
  RIFF "KVOR" > LIST "crss" > "crsr" (128 bytes: the name at 12, 30 bytes; the type at 64, int32)

Exits 1 with a message when a chunk runs past its parent."""
import struct
import sys


def zstring(payload, at, width):
    field = payload[at:at + width]
    end = field.find(b"\0")
    return (field if end < 0 else field[:end]).decode("latin-1")


def chunks(data, start, end):
    at = start
    while at + 8 <= end:
        cid = data[at:at + 4]
        size = struct.unpack_from("<I", data, at + 4)[0]
        body = at + 8
        if body + size > end:
            raise ValueError("chunk %r at %d runs past its parent" % (cid, at))
        yield cid, body, size
        at = body + size + (size & 1)


def main(path):
    data = open(path, "rb").read()
    if data[:4] != b"RIFF" or data[8:12] != b"KVOR":
        print("not a KVOR form")
        return 1
    out = []
    tracks = objects = markers = 0
    for cid, body, size in chunks(data, 12, 8 + struct.unpack_from("<I", data, 4)[0]):
        if cid != b"LIST":
            continue
        kind = data[body:body + 4]
        if kind == b"trks":
            for tid, tbody, tsize in chunks(data, body + 4, body + size):
                if tid != b"LIST" or data[tbody:tbody + 4] != b"trck":
                    continue
                tracks += 1
                for sid, sbody, ssize in chunks(data, tbody + 4, tbody + tsize):
                    if sid == b"trci":
                        out.append("track %s" % zstring(data[sbody:sbody + ssize], 44, 40))
                    elif sid == b"LIST" and data[sbody:sbody + 4] == b"objs":
                        for oid, obody, osize in chunks(data, sbody + 4, sbody + ssize):
                            if oid == b"objc":
                                objects += 1
                                out.append("object %s" % zstring(data[obody:obody + osize], 120, 32))
        elif kind == b"crss":
            for mid, mbody, msize in chunks(data, body + 4, body + size):
                if mid == b"crsr":
                    markers += 1
                    record = data[mbody:mbody + msize]
                    out.append("marker %d %s" % (struct.unpack_from("<i", record, 64)[0], zstring(record, 12, 30)))
    out.append("counts %d %d %d" % (tracks, objects, markers))
    print("\n".join(out))
    return 0


if __name__ == "__main__":
    try:
        sys.exit(main(sys.argv[1]))
    except (ValueError, struct.error, IndexError) as e:
        print(e)
        sys.exit(1)
