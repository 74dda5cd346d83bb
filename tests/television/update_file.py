#!/usr/bin/python3
"""A channel update file, read and written from its table: the string "WOXUpdate" (the
archive's length prefix), a 16-bit version, then records to the end: network type (8 bits), kind
(8 bits), the old and the new side (tuning words 1-12, the flag 13, 14-21, the 16-bit word 22,
23-32; scrambled, EIT present/following, EIT schedule, flags, provider, name, audio PID (16),
video PID (16), PCR PID, service id, the streams: kind, type, PCR PID, PID, service id, the
component tag (8 bits)), the extra length (16 bits) and that many bytes. Little-endian.

    update_file.py read <file>            prints it as JSON
    update_file.py write <file> <json>    writes it
"""
import json
import struct
import sys


def text_bytes(s):
    b = s.encode("utf-8")
    if len(b) < 255:
        return bytes([len(b)]) + b
    if len(b) < 0xFFFE:
        return b"\xff" + struct.pack("<H", len(b)) + b
    return b"\xff\xff\xff" + struct.pack("<I", len(b)) + b


class In:
    def __init__(self, data):
        self.data, self.pos = data, 0

    def take(self, fmt):
        v = struct.unpack_from("<" + fmt, self.data, self.pos)
        self.pos += struct.calcsize("<" + fmt)
        return v[0]

    def text(self):
        n = self.take("B")
        if n == 0xFF:
            n = self.take("H")
            if n == 0xFFFF:
                n = self.take("I")
        s = self.data[self.pos:self.pos + n]
        if len(s) != n:
            raise ValueError("cut text")
        self.pos += n
        return s.decode("utf-8")


def read_side(f):
    tuning = [f.take("i") for _ in range(12)] + [f.take("i")] + [f.take("i") for _ in range(8)] + [f.take("H")] + \
             [f.take("i") for _ in range(10)]
    p = {"tuning": tuning, "scrambled": f.take("i"), "eit_pf": f.take("i"), "eit_schedule": f.take("i"),
         "flags": f.take("I"), "provider": f.text(), "name": f.text(), "audio_pid": f.take("H"),
         "video_pid": f.take("H"), "pcr_pid": f.take("i"), "service_id": f.take("i"), "streams": []}
    for _ in range(f.take("i")):
        p["streams"].append([f.take("i") for _ in range(5)] + [f.take("B")])
    return p


def read(path):
    f = In(open(path, "rb").read())
    out = {"magic": f.text(), "version": f.take("H"), "records": []}
    while f.pos < len(f.data):
        r = {"network": f.take("B"), "kind": f.take("B"), "old": read_side(f), "new": read_side(f)}
        n = f.take("H")
        r["extra"] = list(f.data[f.pos:f.pos + n])
        f.pos += n
        out["records"].append(r)
    return out


def side_bytes(p):
    t = p["tuning"]
    b = struct.pack("<12i", *t[:12]) + struct.pack("<i", t[12]) + struct.pack("<8i", *t[13:21]) + \
        struct.pack("<H", t[21]) + struct.pack("<10i", *t[22:32])
    b += struct.pack("<iiiI", p["scrambled"], p["eit_pf"], p["eit_schedule"], p["flags"])
    b += text_bytes(p["provider"]) + text_bytes(p["name"])
    b += struct.pack("<HHii", p["audio_pid"], p["video_pid"], p["pcr_pid"], p["service_id"])
    b += struct.pack("<i", len(p["streams"]))
    for s in p["streams"]:
        b += struct.pack("<5iB", *s)
    return b


def write(path, u):
    b = text_bytes(u.get("magic", "WOXUpdate")) + struct.pack("<H", u["version"])
    for r in u["records"]:
        b += struct.pack("<BB", r["network"], r["kind"]) + side_bytes(r["old"]) + side_bytes(r["new"])
        b += struct.pack("<H", len(r.get("extra", []))) + bytes(r.get("extra", []))
    open(path, "wb").write(b)


if __name__ == "__main__":
    if sys.argv[1] == "read":
        print(json.dumps(read(sys.argv[2]), ensure_ascii=False))
    else:
        write(sys.argv[2], json.loads(sys.argv[3]))
