#!/usr/bin/python3
"""Prints the media a project file (RIFF form "KVOR") references, read the way an outside
program would, from the file format's tables: one line "file <folder>/<name>" per "file" chunk of
every top-level LIST "phys" (the record's folder at offset 1520, 260 bytes, its name at 1780, 256
bytes, each zero-terminated), then "movie" when the form has a top-level "OVKH" chunk.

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
    movie = False
    for cid, body, size in chunks(data, 12, 8 + struct.unpack_from("<I", data, 4)[0]):
        movie = movie or cid == b"OVKH"
        if cid != b"LIST" or data[body:body + 4] != b"phys":
            continue
        for fid, fbody, fsize in chunks(data, body + 4, body + size):
            if fid != b"file":
                continue
            record = data[fbody:fbody + fsize]
            folder, name = zstring(record, 1520, 260), zstring(record, 1780, 256)
            if name:
                print("file %s%s%s" % (folder, "" if not folder or folder.endswith("/") else "/", name))
    if movie:
        print("movie")
    return 0


if __name__ == "__main__":
    try:
        sys.exit(main(sys.argv[1]))
    except ValueError as e:
        print(e)
        sys.exit(1)
