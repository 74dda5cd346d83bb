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
    b"file": 2296, b"orul": 48, b"orup": 32, b"HOAN": 280, b"tmpd": 280, b"vdp2": 2240, b"tmbi": 40,
    b"mcso": 16, b"mcao": 16, b"tvcr": 20, b"bkmk": 4,
    # presets and object files: the header (an arrangement header under the file kind's id), the
    # placement of a linked set, the preset paths of an object's slots, the transition record
    b"trns": 1804, b"SCFX": 1804, b"STFX": 1804, b"SIFX": 1804, b"SAFX": 1804, b"S3FX": 1804,
    b"SOBJ": 1804, b"SCOI": 20, b"cfxs": 264, b"ifxs": 264, b"trni": 304, b"MAFX": 0,
}
HEADERS = (b"SVIP", b"trns", b"SCFX", b"STFX", b"SIFX", b"SAFX", b"S3FX", b"SOBJ")
NOT_GIVEN = 0x7FEFFFFFFFFFFFFF  # the largest finite double: a transition value not given
FORMS = (b"KVOR", b"SMOK")  # project-family files; "SMOK" holds one rubber curve
NESTED = (b"mpli", b"mprj")  # ordinary chunks that hold sub-chunks


def text(p, at, width):
    """The zero-terminated text of a fixed field, or None when the field has no terminator."""
    field = p[at:at + width]
    end = field.find(b"\0")
    return None if end < 0 else field[:end].decode("utf-8", "replace")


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
            # Each arrangement list of a movie file is a form of its own, told apart by its offset.
            child = kind.decode("latin-1") + ("@%d" % body if kind == b"VIPL" else "")
            walk(data, body + 4, body + size, depth + 1, faults, lines, path + "/" + child)
        else:
            lines.append("%s%s %d" % ("  " * depth, name, size))
            check_record(cid, data[body:body + size], faults, path)
            count_media(cid, data[body:body + size], path)
            if cid in NESTED:
                walk(data, body, body + size, depth + 1, faults, lines, path + "/" + name)
        at = body + size + (size & 1)
    if at != end and end - at >= 8:
        faults.append("%s: %d bytes left over" % (path, end - at))


CURVE = {}  # chunk path: effect parameter of the last "orul" there


def check_curve(cid, p, faults, path):
    """"orul": parameter, -1, flags; "orup": position (64 bits), two values, the curve's
    parameter, 0, relative position (negative: not computed, else 0..1)."""
    if cid == b"orul":
        param, minus1 = struct.unpack_from("<ii", p, 0)
        if not 0 <= param <= 118 or minus1 != -1:
            faults.append("%s/orul: parameter %d, word at 4 is %d" % (path, param, minus1))
        CURVE[path] = param
        return
    _, _, _, param, zero = struct.unpack_from("<qiiii", p, 0)
    rel = struct.unpack_from("<d", p, 24)[0]
    if path not in CURVE:
        faults.append("%s/orup: a point before any curve" % path)
    elif param != CURVE[path] or zero != 0:
        faults.append("%s/orup: parameter %d under a curve of %d, word at 20 is %d" %
                      (path, param, CURVE[path], zero))
    if not (rel < 0 or 0.0 <= rel <= 1.0):
        faults.append("%s/orup: relative position %r" % (path, rel))


THUMB = {}  # chunk path: image size of the last "tmbi" there


def check_description(cid, p, faults, path):
    """The media description: "vdpr" the first 1472 bytes of the record (version and size 0)
    then n bytes of private data, n the 64-bit size at 1456; "vdp2" the whole record with
    version 3 and size 2240; the data address at 1464 always 0; "HOAN" a terminated path, then
    two 64-bit positions; "tmpd" kind 0..2, padding 0, a terminated path."""
    if cid in (b"vdpr", b"vdp2"):
        if len(p) < 1472:
            faults.append("%s/%r: %d bytes, under the 1472 of the record" % (path, cid, len(p)))
            return
        version, size = struct.unpack_from("<II", p, 0)
        n, address = struct.unpack_from("<QI", p, 1456)
        want = (0, 0) if cid == b"vdpr" else (3, 2240)
        if (version, size) != want:
            faults.append("%s/%r: version %d size %d" % (path, cid, version, size))
        if address != 0:
            faults.append("%s/%r: data address 0x%x" % (path, cid, address))
        if cid == b"vdpr" and len(p) != 1472 + n:
            faults.append("%s/vdpr: %d bytes for %d of private data" % (path, len(p), n))
    elif cid == b"HOAN":
        if b"\0" not in p[0:264]:
            faults.append("%s/HOAN: path without terminator" % path)
    elif cid == b"tmpd":
        kind = struct.unpack_from("<i", p, 0)[0]
        if not 0 <= kind <= 2 or any(p[4:8]) or any(p[276:280]):
            faults.append("%s/tmpd: kind %d or padding set" % (path, kind))
        if b"\0" not in p[16:276]:
            faults.append("%s/tmpd: path without terminator" % path)
    elif cid == b"tmbi":
        THUMB[path] = struct.unpack_from("<I", p, 20)[0]
    elif cid == b"tmbd":
        if THUMB.pop(path, None) != len(p):
            faults.append("%s/tmbd: %d bytes without a \"tmbi\" of that image size before it" % (path, len(p)))


def check_record(cid, p, faults, path):
    want = RECORDS.get(cid)
    if want is not None and len(p) != want:
        faults.append("%s/%r: %d bytes, the record has %d" % (path, cid, len(p), want))
        return
    if cid in (b"vdpr", b"vdp2", b"HOAN", b"tmpd", b"tmbi", b"tmbd"):
        check_description(cid, p, faults, path)
    if cid in (b"orul", b"orup"):
        check_curve(cid, p, faults, path)
    name = cid.decode("latin-1")
    if cid in HEADERS:
        tracks, kind = struct.unpack_from("<i", p, 8)[0], struct.unpack_from("<i", p, 20)[0]
        if kind != 15:
            faults.append("%s: header kind %d" % (name, kind))
        if struct.unpack_from("<i", p, 112)[0] != tracks:
            faults.append("%s: the two track counts differ" % name)
        rate = struct.unpack_from("<d", p, 24)[0]
        if not 0.001 <= rate <= 1000:
            faults.append("%s: frame rate %r" % (name, rate))
        if b"\0" not in p[1292:1548]:
            faults.append("%s: file name without terminator" % name)
    elif cid == b"SCOI":
        first, span, start, end, link = struct.unpack_from("<iiiii", p, 0)
        if first < 0 or span < 1 or end < start or link == 0:
            faults.append("SCOI: track %d, span %d, times %d..%d, link %d" % (first, span, start, end, link))
    elif cid in (b"cfxs", b"ifxs"):
        if struct.unpack_from("<i", p, 0)[0] != 1:
            faults.append("%s: version is not 1" % name)
        if text(p, 4, 260) is None:
            faults.append("%s: path without terminator" % name)
    elif cid == b"trni":
        check_transition(p, faults)
    elif cid == b"PROI":
        if struct.unpack_from("<i", p, 24)[0] != 4:
            faults.append("PROI: record version is not 4")
        if struct.unpack_from("<d", p, 472)[0] != 1.0:
            faults.append("PROI: the constant 1.0 at 472 is missing")
    elif cid == b"tvcr":
        # the film's TV margins left, top, right, bottom (1/200 of the frame, as typed: 0..99), switch
        margins, on = struct.unpack_from("<4i", p, 0), struct.unpack_from("<i", p, 16)[0]
        if not all(0 <= m <= 99 for m in margins) or on not in (0, 1):
            faults.append("tvcr: margins %r, switch %d" % (margins, on))
    elif cid == b"file":
        check_file_record(p, faults)
    elif cid == b"crsr":
        if b"\0" not in p[12:42]:
            faults.append("crsr: name without terminator")
    elif cid == b"brch":
        if b"\0" not in p[24:32] or b"\0" not in p[32:288]:
            faults.append("brch: text without terminator")


def check_transition(p, faults):
    """"trni": kind, 0, two durations, the name, the follower mode, the overlap twice; every
    double finite, not negative or the mark of a value not given."""
    kind, unused = struct.unpack_from("<ii", p, 0)
    if unused != 0:
        faults.append("trni: word at 4 is %d" % unused)
    for at in (8, 16, 288, 296):
        bits = struct.unpack_from("<Q", p, at)[0]
        value = struct.unpack_from("<d", p, at)[0]
        if bits != NOT_GIVEN and not (value == value and 0.0 <= value < 1e12):
            faults.append("trni: double at %d is %r" % (at, value))
    if kind != 6 and struct.unpack_from("<d", p, 16)[0] != 0.0:
        faults.append("trni: second duration for kind %d" % kind)
    if p[288:296] != p[296:304]:
        faults.append("trni: the two overlaps differ")
    if text(p, 24, 260) is None:
        faults.append("trni: file name without terminator")
    if not 0 <= struct.unpack_from("<i", p, 284)[0] <= 15:
        faults.append("trni: follower mode %d" % struct.unpack_from("<i", p, 284)[0])


MEDIA = {}    # form path: number of "file" records of its media list
SOURCES = []  # (form path, media index) of every object that plays a medium


def form_of(path):
    """The path of the form or movie arrangement list ("VIPL") a chunk belongs to."""
    parts = path.split("/")
    for i in range(len(parts) - 1, -1, -1):
        if parts[i] == "KVOR" or parts[i].startswith("VIPL@"):
            return "/".join(parts[:i + 1])
    return path


def count_media(cid, p, path):
    if cid == b"file" and path.endswith("/phys"):
        key = form_of(path)
        MEDIA[key] = MEDIA.get(key, 0) + 1
    elif cid == b"objc" and len(p) >= 260 and "/phol" not in path:
        midi = struct.unpack_from("<i", p, 256)[0]
        if midi < 1:
            SOURCES.append((form_of(path), struct.unpack_from("<i", p, 0)[0]))


def check_file_record(p, faults):
    kind = struct.unpack_from("<h", p, 258)[0]
    if not 0 <= kind <= 5:
        faults.append("file: media kind %d" % kind)
    if struct.unpack_from("<h", p, 780)[0] != 0:
        faults.append("file: handled mark written")
    folder, name, volume = text(p, 1520, 260), text(p, 1780, 256), text(p, 2036, 260)
    if folder is None or name is None or volume is None:
        faults.append("file: long name field without terminator")
        return
    if not name:
        faults.append("file: no file name")
    if len(folder) > 1 and folder.endswith(("/", "\\")):
        faults.append("file: folder %r ends with a separator" % folder)
    for at, width, long_text, fits in ((0, 130, folder, len(folder) < 130), (130, 98, name, len(name) <= 97),
                                       (228, 30, volume, len(volume) < 30)):
        short = text(p, at, width)
        if short is None:
            faults.append("file: short field at %d without terminator" % at)
        elif short != (long_text if fits else ""):
            faults.append("file: short field at %d is %r for %r" % (at, short, long_text))
    video = struct.unpack_from("<d", p, 1208)[0]
    if kind != 3 and video != -1.0:
        faults.append("file: video value %r for media kind %d" % (video, kind))
    flags = struct.unpack_from("<I", p, 1256)[0]
    if flags & ~3:
        faults.append("file: entry flags 0x%x" % flags)
    if not flags & 1 and any(p[1260:1520]):
        faults.append("file: parent video path without its flag")
    for at in (1216, 1224, 1232, 1240, 1248):
        value = struct.unpack_from("<d", p, at)[0]
        if value != value or abs(value) > 1e9:
            faults.append("file: value at %d is %r" % (at, value))


def main():
    data = open(sys.argv[1], "rb").read()
    faults, lines = [], []
    if data[:4] != b"RIFF" or data[8:12] not in FORMS:
        print("not a KVOR or SMOK form")
        return 1
    size = struct.unpack_from("<I", data, 4)[0]
    if 8 + size + (size & 1) != len(data):
        faults.append("RIFF size %d does not match the file (%d bytes)" % (size, len(data)))
    walk(data, 0, len(data), 0, faults, lines, "")
    for form, index in SOURCES:
        if not 0 <= index < MEDIA.get(form, 0):
            faults.append("objc: medium %d of a list of %d" % (index, MEDIA.get(form, 0)))
    print("\n".join(lines))
    for f in faults:
        print("FAULT " + f)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
