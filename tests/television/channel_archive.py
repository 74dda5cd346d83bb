#!/usr/bin/python3
"""A DVB device's channel archive, read and written from its table: the string "WOXArchive", a
16-bit version, (before 257) the current programme and transponder, the transponders (tuning
words 1-12, the flag 13, 14-21, the 16-bit word 22, 23-32, then the programmes: scrambled, EIT
present/following, EIT schedule, flags, provider, name, audio PID (16), video PID (16), PCR PID,
service id, the streams: kind, type, PCR PID, PID, service id, the component tag from 259 (8
bits), the reserved word from 260), then the channel order and the favourites (programme,
transponder). Integers little-endian, strings with the archive's length prefix.

    channel_archive.py read <file>             prints it as JSON
    channel_archive.py write <file> <json>     writes it in the JSON's "version"
"""
import json
import struct
import sys


class In:
    def __init__(self, data):
        self.data, self.pos = data, 0

    def take(self, fmt):
        v = struct.unpack_from("<" + fmt, self.data, self.pos)
        self.pos += struct.calcsize("<" + fmt)
        return v[0] if len(v) == 1 else v

    def text(self):
        n = self.take("B")
        if n == 0xFF:
            n = self.take("H")
            if n == 0xFFFF:
                n = self.take("I")
        s = self.data[self.pos:self.pos + n]
        if len(s) != n:
            raise ValueError("string cut")
        self.pos += n
        return s.decode("utf-8")


def text(s):
    b = s.encode("utf-8")
    if len(b) < 255:
        return bytes([len(b)]) + b
    if len(b) < 0xFFFE:
        return b"\xff" + struct.pack("<H", len(b)) + b
    return b"\xff\xff\xff" + struct.pack("<I", len(b)) + b


def read(path):
    f = In(open(path, "rb").read())
    out = {"magic": f.text(), "version": f.take("H")}
    v = out["version"]
    if v < 257:
        out["pi"], out["ti"] = f.take("i"), f.take("i")
    out["transponders"] = []
    for _ in range(f.take("i")):
        tuning = [f.take("i") for _ in range(12)] + [f.take("i")] + [f.take("i") for _ in range(8)] + \
                 [f.take("H")] + [f.take("i") for _ in range(10)]
        programs = []
        for _ in range(f.take("i")):
            p = {"scrambled": f.take("i"), "eit_pf": f.take("i"), "eit_schedule": f.take("i"), "flags": f.take("I"),
                 "provider": f.text(), "name": f.text(), "audio_pid": f.take("H"), "video_pid": f.take("H"),
                 "pcr_pid": f.take("i"), "service_id": f.take("i"), "streams": []}
            for _ in range(f.take("i")):
                s = [f.take("i") for _ in range(5)]
                s.append(f.take("B") if v >= 259 else 0)
                s.append(f.take("i") if v >= 260 else 0)
                p["streams"].append(s)
            programs.append(p)
        out["transponders"].append({"tuning": tuning, "programs": programs})
    out["order"] = [[f.take("i"), f.take("i")] for _ in range(f.take("i"))]
    out["favourites"] = [[f.take("i"), f.take("i")] for _ in range(f.take("i"))]
    if f.pos != len(f.data):
        raise ValueError("%d bytes after the favourites" % (len(f.data) - f.pos))
    return out


def write(path, a):
    v = a["version"]
    out = text(a.get("magic", "WOXArchive")) + struct.pack("<H", v)
    if v < 257:
        out += struct.pack("<ii", a["pi"], a["ti"])
    out += struct.pack("<i", len(a["transponders"]))
    for t in a["transponders"]:
        w = t["tuning"]
        out += struct.pack("<21i", *w[:21]) + struct.pack("<H", w[21]) + struct.pack("<10i", *w[22:32])
        out += struct.pack("<i", len(t["programs"]))
        for p in t["programs"]:
            out += struct.pack("<iiiI", p["scrambled"], p["eit_pf"], p["eit_schedule"], p["flags"])
            out += text(p["provider"]) + text(p["name"])
            out += struct.pack("<HHiii", p["audio_pid"], p["video_pid"], p["pcr_pid"], p["service_id"],
                               len(p["streams"]))
            for s in p["streams"]:
                out += struct.pack("<5i", *s[:5])
                if v >= 259:
                    out += struct.pack("<B", s[5])
                if v >= 260:
                    out += struct.pack("<i", s[6])
    for key in ("order", "favourites"):
        out += struct.pack("<i", len(a[key])) + b"".join(struct.pack("<ii", *e) for e in a[key])
    open(path, "wb").write(out)


if __name__ == "__main__":
    if sys.argv[1] == "read":
        print(json.dumps(read(sys.argv[2]), ensure_ascii=False))
    else:
        write(sys.argv[2], json.loads(sys.argv[3]))
