#!/usr/bin/env python3
"""The guide's day files ("YYYYMMDD.epg") read and written from their table, with struct only.

A file is chunks of a four-character code, a little-endian u32 size, the data and a pad byte
when the size is odd; "LIST" and "RIFF" data begin with a four-character type:
  LIST eplc
    LIST cllc (per channel)
      RIFF chac: channel id u32, name char[256]
      LIST evlc (per event)
        RIFF esdc: the 336-byte record (start, end, age, flags, episode, rating i32; picture
                   char[260]; 13 text lengths u32 with the terminator)
        titc subc colc cosc canc genc thec couc year modc stgc regc actc: text + NUL, only the
        non-empty ones

usage: guide_day_file.py read FILE        prints the day as JSON (exit 1 on any fault)
       guide_day_file.py write FILE JSON  writes the day of JSON ([{"id", "name", "events":
                                          [{"start", "end", "flags", "texts": {code: text}, ...}]}]);
                                          "break": "size" gives the first text chunk a wrong
                                          size, "nochac" drops the first chac, "cut" cuts the file
"""
import json
import struct
import sys

CODES = ["titc", "subc", "colc", "cosc", "canc", "genc", "thec", "couc", "year", "modc", "stgc", "regc", "actc"]
RECORD = struct.Struct("<iiiiii260s13I")
assert RECORD.size == 336


class Fault(Exception):
    pass


def chunks(data, start, end):
    at = start
    while at < end:
        if at + 8 > end:
            raise Fault("chunk header cut at %d" % at)
        code = data[at:at + 4].decode("latin-1")
        (size,) = struct.unpack_from("<I", data, at + 4)
        body = at + 8
        if body + size > end:
            raise Fault("chunk %s at %d runs past its parent" % (code, at))
        kind = None
        if code in ("LIST", "RIFF"):
            if size < 4:
                raise Fault("list without a type at %d" % at)
            kind = data[body:body + 4].decode("latin-1")
        yield code, kind, body, size
        at = body + size + (size & 1)
    if at != end and at != end + 1:
        raise Fault("chunks end at %d, parent at %d" % (at, end))


def cstring(raw):
    return raw.split(b"\0", 1)[0].decode("utf-8")


def read(path):
    data = open(path, "rb").read()
    top = list(chunks(data, 0, len(data)))
    if len(top) != 1 or top[0][:2] != ("LIST", "eplc"):
        raise Fault("the file is not one LIST eplc")
    _, _, body, size = top[0]
    day = []
    for code, kind, cbody, csize in chunks(data, body + 4, body + size):
        if (code, kind) != ("LIST", "cllc"):
            raise Fault("%s %s in eplc" % (code, kind))
        inner = list(chunks(data, cbody + 4, cbody + csize))
        if not inner or inner[0][:2] != ("RIFF", "chac"):
            raise Fault("cllc without chac first")
        _, _, hbody, hsize = inner[0]
        if hsize != 4 + 4 + 256:
            raise Fault("chac of %d bytes" % hsize)
        (cid,) = struct.unpack_from("<I", data, hbody + 4)
        channel = {"id": cid, "name": cstring(data[hbody + 8:hbody + 8 + 256]), "events": []}
        for code, kind, ebody, esize in inner[1:]:
            if (code, kind) != ("LIST", "evlc"):
                raise Fault("%s %s in cllc" % (code, kind))
            parts = list(chunks(data, ebody + 4, ebody + esize))
            if not parts or parts[0][:2] != ("RIFF", "esdc"):
                raise Fault("evlc without esdc first")
            _, _, rbody, rsize = parts[0]
            if rsize != 4 + 336:
                raise Fault("esdc of %d bytes" % rsize)
            fields = RECORD.unpack_from(data, rbody + 4)
            start, end, age, flags, episode, rating, picture = fields[:7]
            lengths = fields[7:]
            texts = {}
            for code, kind, tbody, tsize in parts[1:]:
                if code not in CODES:
                    raise Fault("unknown chunk %s" % code)
                i = CODES.index(code)
                if tsize != lengths[i] or data[tbody + tsize - 1] != 0:
                    raise Fault("%s of %d bytes, record says %d" % (code, tsize, lengths[i]))
                texts[code] = data[tbody:tbody + tsize - 1].decode("utf-8")
            for i, code in enumerate(CODES):
                if code not in texts and lengths[i] != 1:
                    raise Fault("%s missing, record says %d" % (code, lengths[i]))
            if [c for c in CODES if c in texts] != [p[0] for p in parts[1:]]:
                raise Fault("text chunks out of order")
            channel["events"].append({"start": start, "end": end, "age": age, "flags": flags, "episode": episode,
                                      "rating": rating, "picture": cstring(picture), "texts": texts})
        day.append(channel)
    return day


def chunk(code, body):
    out = code.encode("latin-1") + struct.pack("<I", len(body)) + body
    return out + (b"\0" if len(body) & 1 else b"")


def write(path, day, brk=None):
    channels = b""
    for ci, channel in enumerate(day):
        head = struct.pack("<I", channel["id"]) + channel["name"].encode("utf-8").ljust(256, b"\0")
        body = b"" if (brk == "nochac" and ci == 0) else chunk("RIFF", b"chac" + head)
        for ei, event in enumerate(channel["events"]):
            texts = event.get("texts", {})
            raw = [texts.get(c, "").encode("utf-8") + b"\0" for c in CODES]
            record = RECORD.pack(event["start"], event["end"], event.get("age", 0), event.get("flags", 0),
                                 event.get("episode", 0), event.get("rating", 0),
                                 event.get("picture", "").encode("utf-8"), *[len(r) for r in raw])
            ebody = chunk("RIFF", b"esdc" + record)
            for i, c in enumerate(CODES):
                if len(raw[i]) > 1:
                    text = raw[i]
                    if brk == "size" and ci == 0 and ei == 0:
                        text = text + b"x\0"
                        brk = None
                    ebody += chunk(c, text)
            body += chunk("LIST", b"evlc" + ebody)
        channels += chunk("LIST", b"cllc" + body)
    data = chunk("LIST", b"eplc" + channels)
    if brk == "cut":
        data = data[:len(data) * 2 // 3]
    open(path, "wb").write(data)


def main():
    if len(sys.argv) >= 3 and sys.argv[1] == "read":
        try:
            print(json.dumps(read(sys.argv[2]), sort_keys=True))
        except (Fault, struct.error, UnicodeDecodeError) as e:
            print("fault: %s" % e, file=sys.stderr)
            return 1
        return 0
    if len(sys.argv) >= 4 and sys.argv[1] == "write":
        write(sys.argv[2], json.loads(sys.argv[3]), sys.argv[4] if len(sys.argv) > 4 else None)
        return 0
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main())
