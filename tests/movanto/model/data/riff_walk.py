#!/usr/bin/env python3
"""Walks a RIFF/RF64 WAVE file from the format's table and prints one line:
form tag channels rate byte_rate block_align bits data_offset data_size
(the extensible tag is resolved to its subformat; RF64 sizes come from "ds64")."""
import struct
import sys

with open(sys.argv[1], "rb") as f:
    data = f.read()
form, riff_size, wave = struct.unpack_from("<4sI4s", data, 0)
assert form in (b"RIFF", b"RF64") and wave == b"WAVE", "not a WAVE form"
pos, ds64_data, fmt, data_at = 12, None, None, None
while pos + 8 <= len(data):
    cid, size = struct.unpack_from("<4sI", data, pos)
    body = pos + 8
    if cid == b"ds64":
        _, ds64_data, _ = struct.unpack_from("<QQQ", data, body)
    elif cid == b"fmt ":
        fmt = struct.unpack_from("<HHIIHH", data, body)
        if fmt[0] == 0xFFFE and size >= 40:
            sub = struct.unpack_from("<H", data, body + 24)[0]
            fmt = (sub,) + fmt[1:]
    elif cid == b"data":
        if size == 0xFFFFFFFF:
            size = ds64_data
        data_at = (body, size)
        break
    pos = body + size + (size & 1)
assert fmt and data_at, "fmt or data missing"
print(form.decode(), *fmt, *data_at)
