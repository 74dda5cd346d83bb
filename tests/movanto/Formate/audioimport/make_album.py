#!/usr/bin/env python3
"""Writes an album file of the media player (RIFF form "MAKE") from a JSON description, laid
out from the format's own table, independently of the program's reader.

Usage: make_album.py <out> <json>
json: {"album": "<saved album path>",
       "files": [{"name": .., "path": .., "type": n, "ms": n, "located": ..}, ...],
       "slides": [{"seconds": n, "transition": n, "samples": n}, ...],
       "extra": true  (an unknown chunk in each list, to be skipped)}"""

import json
import struct
import sys


def chunk(cid, data):
    pad = b"\0" if len(data) % 2 else b""
    return cid + struct.pack("<I", len(data)) + data + pad


def lst(kind, body):
    return chunk(b"LIST", kind + body)


def text(s, width=260):
    b = s.encode("utf-8")[:width]
    return b + b"\0" * (width - len(b))


def file_info(f):
    rec = bytearray(1295)
    rec[0:260] = text(f.get("name", ""))
    rec[260:520] = text(f.get("path", ""))
    struct.pack_into("<I", rec, 580, f.get("type", 0))
    struct.pack_into("<I", rec, 844, f.get("ms", 0))
    rec[1007:1267] = text(f.get("located", ""))
    return bytes(rec)


def slide(s):
    rec = bytearray(32)
    struct.pack_into("<I", rec, 8, s.get("seconds", 0))
    struct.pack_into("<I", rec, 12, s.get("transition", 0))
    struct.pack_into("<q", rec, 24, s.get("samples", 0))
    return bytes(rec)


def main():
    out, desc = sys.argv[1], json.loads(sys.argv[2])
    extra = chunk(b"JUNK", b"xyz") if desc.get("extra") else b""
    files = b"".join(chunk(b"FMFI", file_info(f)) for f in desc["files"])
    album = chunk(b"WXFM", file_info({"name": "album", "path": desc["album"]}))
    slides = b"".join(chunk(b"SLID", slide(s)) for s in desc.get("slides", []))
    body = b"MAKE" + extra + lst(b"WXFI", extra + files + album) + lst(b"WXPE", lst(b"PLES", slides + extra))
    with open(out, "wb") as f:
        f.write(b"RIFF" + struct.pack("<I", len(body)) + body)


main()
