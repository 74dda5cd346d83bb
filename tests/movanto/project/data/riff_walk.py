#!/usr/bin/env python3
"""Reads a "KVOR" project file the way an outside program would: the chunk tree, every size
against its parent, the pad bytes, and the fixed records at the offsets of their layouts.
Prints the tree (one chunk a line) and exits 1 with the faults found."""
import struct
import sys

RECORDS = {  # id: exact payload size of a record of this version
    b"SVIP": 1804, b"PROI": 848, b"trci": 420, b"brch": 292, b"crsr": 128, b"hcin": 8,
    b"objc": 324, b"OVKH": 8, b"DTIO": 144, b"SHDP": 824, b"SRAP": 824, b"atcr": 20, b"baup": 4,
    b"teq1": 16, b"teq2": 16, b"teq3": 16, b"teq4": 16, b"teq5": 16, b"tpq1": 60, b"tpq2": 60,
    b"tpq3": 60, b"tpq4": 60, b"tpq5": 60, b"comp": 116, b"mpri": 268, b"mphd": 296, b"mevt": 32,
}
NESTED = (b"mpli", b"mprj")  # ordinary chunks that hold sub-chunks


def walk(data, start, end, depth, faults, lines, path):
    at = start
    while at + 8 <= end:
        cid = data[at:at + 4]
        size = struct.unpack_from("<I", data, at + 4)[0]
        body = at + 8
        if body + size > end:
            faults.append("%s/%r: size %d runs past its parent" % (path, cid, size))
            return
        if size & 1:
            if body + size >= len(data) or data[body + size] != 0:
                faults.append("%s/%r: odd size without a zero pad byte" % (path, cid))
        name = cid.decode("latin-1")
        if cid in (b"RIFF", b"LIST"):
            kind = data[body:body + 4]
            lines.append("%s%s %s %d" % ("  " * depth, name, kind.decode("latin-1"), size))
            walk(data, body + 4, body + size, depth + 1, faults, lines, path + "/" + kind.decode("latin-1"))
        else:
            lines.append("%s%s %d" % ("  " * depth, name, size))
            check_record(cid, data[body:body + size], faults, path)
            if cid in NESTED:
                walk(data, body, body + size, depth + 1, faults, lines, path + "/" + name)
        at = body + size + (size & 1)
    if at != end and end - at >= 8:
        faults.append("%s: %d bytes left over" % (path, end - at))


def check_record(cid, p, faults, path):
    want = RECORDS.get(cid)
    if want is not None and len(p) != want:
        faults.append("%s/%r: %d bytes, the record has %d" % (path, cid, len(p), want))
        return
    if cid == b"SVIP":
        tracks, kind = struct.unpack_from("<i", p, 8)[0], struct.unpack_from("<i", p, 20)[0]
        if kind != 15:
            faults.append("SVIP: header kind %d" % kind)
        if struct.unpack_from("<i", p, 112)[0] != tracks:
            faults.append("SVIP: the two track counts differ")
        rate = struct.unpack_from("<d", p, 24)[0]
        if not 0.001 <= rate <= 1000:
            faults.append("SVIP: frame rate %r" % rate)
        if b"\0" not in p[1292:1548]:
            faults.append("SVIP: file name without terminator")
    elif cid == b"PROI":
        if struct.unpack_from("<i", p, 24)[0] != 4:
            faults.append("PROI: record version is not 4")
        if struct.unpack_from("<d", p, 472)[0] != 1.0:
            faults.append("PROI: the constant 1.0 at 472 is missing")
    elif cid == b"crsr":
        if b"\0" not in p[12:42]:
            faults.append("crsr: name without terminator")
    elif cid == b"brch":
        if b"\0" not in p[24:32] or b"\0" not in p[32:288]:
            faults.append("brch: text without terminator")


def main():
    data = open(sys.argv[1], "rb").read()
    faults, lines = [], []
    if data[:4] != b"RIFF" or data[8:12] != b"KVOR":
        print("not a KVOR form")
        return 1
    size = struct.unpack_from("<I", data, 4)[0]
    if 8 + size + (size & 1) != len(data):
        faults.append("RIFF size %d does not match the file (%d bytes)" % (size, len(data)))
    walk(data, 0, len(data), 0, faults, lines, "")
    print("\n".join(lines))
    for f in faults:
        print("FAULT " + f)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
