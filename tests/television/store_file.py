#!/usr/bin/python3
"""The channel store's file "devicemanager.dat", read and written from its table: three RIFF
chunks one after the other: RIFF "dmhd" (6 bytes: the version), LIST "chhd" (count, then per
entry RIFF "chnl" of 324 bytes: settingsIndex, number, kind, flags, logoKind, name[260], the
positions of firstChild, prev, next and parent, and RIFF "PDAT" of 16: 0, 4, payload), LIST
"dehd" (count, then per device RIFF "devc" of 2012: the 2008-byte settings record).

    store_file.py read <file>           prints entries and devices as JSON (sizes checked)
    store_file.py write <file> <json>   writes them
"""
import json
import struct
import sys


def chunk(data, pos, want_id, want_type, want_size=None):
    cid, size = data[pos:pos + 4], struct.unpack_from("<I", data, pos + 4)[0]
    if cid != want_id or data[pos + 8:pos + 12] != want_type:
        raise ValueError("%r %r at %d" % (cid, data[pos + 8:pos + 12], pos))
    if want_size is not None and size != want_size:
        raise ValueError("%s size %d, not %d" % (want_type, size, want_size))
    if pos + 8 + size > len(data):
        raise ValueError("%s runs past the end" % want_type)
    return pos + 12, pos + 8 + size


def read(path):
    return read_bytes(open(path, "rb").read())


def read_bytes(data):
    body, end = chunk(data, 0, b"RIFF", b"dmhd", 6)
    version = struct.unpack_from("<H", data, body)[0]
    body, list_end = chunk(data, end, b"LIST", b"chhd")
    count = struct.unpack_from("<I", data, body)[0]
    pos, entries = body + 4, []
    for _ in range(count):
        b, pos = chunk(data, pos, b"RIFF", b"chnl", 324)
        s_index, number, kind, flags, logo = struct.unpack_from("<iIiIi", data, b)
        name = data[b + 20:b + 280].split(b"\0")[0].decode("utf-8")
        links = list(struct.unpack_from("<4i", data, b + 280))
        pb, _ = chunk(data, b + 296, b"RIFF", b"PDAT", 16)
        zero, size, payload = struct.unpack_from("<3I", data, pb)
        if zero != 0 or size != 4:
            raise ValueError("PDAT %d %d" % (zero, size))
        entries.append({"settingsIndex": s_index, "number": number, "kind": kind, "flags": flags, "logoKind": logo,
                        "name": name, "firstChild": links[0], "prev": links[1], "next": links[2],
                        "parent": links[3], "payload": payload})
    if pos != list_end:
        raise ValueError("chhd holds %d bytes more" % (list_end - pos))
    body, dev_end = chunk(data, list_end, b"LIST", b"dehd")
    count = struct.unpack_from("<I", data, body)[0]
    pos, devices = body + 4, []
    for _ in range(count):
        b, pos = chunk(data, pos, b"RIFF", b"devc", 2012)
        rec = data[b:b + 2008]
        text = lambda o, n: rec[o:o + n].split(b"\0")[0].decode("utf-8")
        devices.append({"deviceNumber": struct.unpack_from("<i", rec, 0)[0], "VideoDriver": text(4, 260),
                        "AudioDriver": text(264, 260), "DeviceDescription": text(524, 1024),
                        "TVInputLine": text(1548, 128), "FLAGS": struct.unpack_from("<I", rec, 1704)[0],
                        "channelListFile": text(1708, 260)})
    if dev_end != len(data):
        raise ValueError("%d bytes after the devices" % (len(data) - dev_end))
    return {"version": version, "entries": entries, "devices": devices}


def write(path, contents):
    entries = b""
    for e in contents["entries"]:
        body = b"chnl" + struct.pack("<iIiIi", e["settingsIndex"], e["number"], e["kind"], e["flags"], e["logoKind"])
        body += e["name"].encode("utf-8").ljust(260, b"\0")
        body += struct.pack("<4i", e["firstChild"], e["prev"], e["next"], e["parent"])
        body += b"RIFF" + struct.pack("<I", 16) + b"PDAT" + struct.pack("<3I", 0, 4, e["payload"])
        entries += b"RIFF" + struct.pack("<I", len(body)) + body
    devices = b""
    for d in contents["devices"]:
        rec = bytearray(2008)
        struct.pack_into("<i", rec, 0, d["deviceNumber"])
        for off, n, key in ((4, 260, "VideoDriver"), (264, 260, "AudioDriver"), (524, 1024, "DeviceDescription"),
                            (1548, 128, "TVInputLine"), (1708, 260, "channelListFile")):
            rec[off:off + n] = d[key].encode("utf-8").ljust(n, b"\0")
        struct.pack_into("<I", rec, 1704, d["FLAGS"])
        devices += b"RIFF" + struct.pack("<I", 2012) + b"devc" + bytes(rec)
    out = b"RIFF" + struct.pack("<I", 6) + b"dmhd" + struct.pack("<H", contents["version"])
    chhd = b"chhd" + struct.pack("<I", len(contents["entries"])) + entries
    out += b"LIST" + struct.pack("<I", len(chhd)) + chhd
    dehd = b"dehd" + struct.pack("<I", len(contents["devices"])) + devices
    out += b"LIST" + struct.pack("<I", len(dehd)) + dehd
    open(path, "wb").write(out)


if __name__ == "__main__":
    if sys.argv[1] == "read":
        print(json.dumps(read(sys.argv[2]), ensure_ascii=False))
    else:
        write(sys.argv[2], json.loads(sys.argv[3]))
