#!/usr/bin/python3
"""Walks a side-data cache file written from its layout and checks each thumbnail entry from outside.

Layout (little-endian int32): header [16, 1, dead, first record offset]; a record is
[next (relative to the record's end), first block (relative to the record's end), name of 260 bytes];
a block is [next (relative to the block's end), id, size, size bytes].
Stream 1: format word, then a packed DIB (1) or JPEG data (2). Stream 2: per file (media, then its
".jpx" companion) FILETIME low, high and a 64-bit size.

usage: thumbnail_cache_walk.py CACHE FOLDER SIZE [SOURCE.bmp]
Prints one line per entry and "OK" when every check passed.
"""
import os
import struct
import subprocess
import sys
import tempfile

EPOCH_AS_FILETIME = 116444736000000000


def walk(data):
    entries = {}
    if len(data) < 16:
        raise ValueError("short header")
    record = struct.unpack_from("<i", data, 12)[0]
    steps = 0
    while record != -1:
        steps += 1
        if record < 16 or record + 268 > len(data) or steps > len(data):
            raise ValueError("record outside the file")
        nxt, first = struct.unpack_from("<ii", data, record)
        name = data[record + 8:record + 268].split(b"\0")[0].decode()
        objects = {}
        if first != -1:
            block = record + 268 + first
            while True:
                if block < 16 or block + 12 > len(data):
                    raise ValueError("block outside the file")
                bnext, ident, size = struct.unpack_from("<iii", data, block)
                if size < 0 or block + 12 + size > len(data):
                    raise ValueError("block data outside the file")
                objects.setdefault(ident, data[block + 12:block + 12 + size])
                if bnext == -1:
                    break
                block = block + 12 + bnext
        entries[name] = objects
        if nxt == -1:
            break
        record = record + 268 + nxt
    return entries


def filetime_and_size(path):
    if not os.path.exists(path):
        return (0, 0)
    st = os.stat(path)
    return (st.st_mtime_ns // 100 + EPOCH_AS_FILETIME, st.st_size)


def run(args):
    return subprocess.run(args, capture_output=True, text=True)


def main():
    cache, folder, size = sys.argv[1], sys.argv[2], int(sys.argv[3])
    source = sys.argv[4] if len(sys.argv) > 4 else None
    entries = walk(open(cache, "rb").read())
    failures = []
    checked = 0
    with tempfile.TemporaryDirectory() as tmp:
        for name, objects in sorted(entries.items()):
            if 1 not in objects or 2 not in objects:
                continue
            checked += 1
            stream1, stream2 = objects[1], objects[2]
            media = os.path.join(folder, name)
            stem = os.path.splitext(media)[0]
            expected = filetime_and_size(media) + filetime_and_size(stem + ".jpx")
            low1, high1, size1, low2, high2, size2 = struct.unpack("<IIQIIQ", stream2)
            stored = ((high1 << 32) | low1, size1, (high2 << 32) | low2, size2)
            if len(stream2) != 32 or stored != expected:
                failures.append("%s: stream 2 %s, os.stat %s" % (name, stored, expected))
            fmt = struct.unpack_from("<I", stream1)[0]
            picture = stream1[4:]
            if fmt == 2:
                jpg = os.path.join(tmp, name + ".jpg")
                open(jpg, "wb").write(picture)
                ppm = subprocess.run(["djpeg", "-pnm", jpg], capture_output=True)
                # djpeg's picture has the stored size: a PPM header "P6\n<w> <h>\n255\n".
                ppm_size = ppm.stdout.split(b"\n")[1].decode() if ppm.returncode == 0 else ""
                info = run(["jpeginfo", "-c", jpg])
                sampling = run(["identify", "-format", "%[jpeg:sampling-factor] %wx%h", jpg]).stdout.strip()
                w, h = [int(v) for v in sampling.split()[1].split("x")]
                if ppm.returncode != 0 or info.returncode != 0 or not info.stdout.strip().endswith("OK"):
                    failures.append("%s: djpeg/jpeginfo refuse it: %s" % (name, info.stdout.strip()))
                if not sampling.startswith("2x2,1x1,1x1"):
                    failures.append("%s: sampling %s" % (name, sampling))
                if ppm_size != "%d %d" % (w, h):
                    failures.append("%s: djpeg gives %s, identify %dx%d" % (name, ppm_size, w, h))
                if max(w, h) != size:
                    failures.append("%s: %dx%d for size %d" % (name, w, h, size))
                print("%s jpeg %dx%d %s" % (name, w, h, sampling.split()[0]))
            elif fmt == 1:
                bi_size, w, h, planes, bits, comp, image = struct.unpack_from("<IiiHHII", picture)
                stride = (w * 3 + 3) & ~3
                if (bi_size, planes, bits, comp) != (40, 1, 24, 0) or image != stride * h or len(picture) != 40 + image:
                    failures.append("%s: bitmap header %s" % (name, (bi_size, w, h, planes, bits, comp, image)))
                bmp = os.path.join(tmp, name + ".bmp")
                open(bmp, "wb").write(b"BM" + struct.pack("<IHHI", 14 + len(picture), 0, 0, 54) + picture)
                if source:
                    diff = run(["compare", "-metric", "AE", source, bmp, "null:"])
                    if diff.stderr.strip() != "0":
                        failures.append("%s: differs from its source in %s pixels" % (name, diff.stderr.strip()))
                print("%s bitmap %dx%d" % (name, w, h))
            else:
                failures.append("%s: format %d" % (name, fmt))
    for f in failures:
        print("FAIL " + f)
    if checked and not failures:
        print("OK")
    return 0 if checked and not failures else 1


if __name__ == "__main__":
    sys.exit(main())
