#!/usr/bin/python3
"""The broadcast event files ("EPGtemp<service id>.ini"), read and written from their table: an MFC
archive of a 16-bit version (1 or 2), a 32-bit count, per event two strings (title, text) in the
archive's string form, start and end (32-bit seconds) and, from version 2, the flags; then the
oldest time.

    event_file.py read <file>            prints the contents as JSON
    event_file.py write <file> <json>    writes them (the JSON as read prints it)
"""
import json
import struct
import sys


def read_string(data, pos):
    n = data[pos]
    pos += 1
    if n == 0xFF:
        n = struct.unpack_from("<H", data, pos)[0]
        pos += 2
        if n == 0xFFFF:
            n = struct.unpack_from("<I", data, pos)[0]
            pos += 4
    if pos + n > len(data):
        raise ValueError("string cut")
    return data[pos:pos + n].decode("utf-8"), pos + n


def write_string(text):
    b = text.encode("utf-8")
    if len(b) < 255:
        return bytes([len(b)]) + b
    if len(b) < 0xFFFE:
        return b"\xff" + struct.pack("<H", len(b)) + b
    return b"\xff\xff\xff" + struct.pack("<I", len(b)) + b


def read(path):
    data = open(path, "rb").read()
    version, count = struct.unpack_from("<HI", data, 0)
    if version not in (1, 2):
        raise ValueError("version %d" % version)
    pos, events = 6, []
    for _ in range(count):
        title, pos = read_string(data, pos)
        text, pos = read_string(data, pos)
        start, end = struct.unpack_from("<ii", data, pos)
        pos += 8
        flags = 0
        if version > 1:
            flags = struct.unpack_from("<I", data, pos)[0]
            pos += 4
        events.append({"title": title, "text": text, "start": start, "end": end, "flags": flags})
    oldest = struct.unpack_from("<i", data, pos)[0]
    if pos + 4 != len(data):
        raise ValueError("%d bytes after the oldest time" % (len(data) - pos - 4))
    return {"version": version, "events": events, "oldest": oldest}


def write(path, contents):
    out = struct.pack("<HI", contents["version"], len(contents["events"]))
    for e in contents["events"]:
        out += write_string(e["title"]) + write_string(e["text"]) + struct.pack("<ii", e["start"], e["end"])
        if contents["version"] > 1:
            out += struct.pack("<I", e["flags"])
    out += struct.pack("<i", contents["oldest"])
    open(path, "wb").write(out)


if __name__ == "__main__":
    if sys.argv[1] == "read":
        print(json.dumps(read(sys.argv[2]), ensure_ascii=False))
    else:
        write(sys.argv[2], json.loads(sys.argv[3]))
