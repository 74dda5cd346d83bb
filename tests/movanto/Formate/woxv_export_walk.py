#!/usr/bin/env python3
"""Walks a JPEG-frame video file (.woxv) as the writer lays it out, with struct alone:

  root WXRIFF64 of form WXJVID64, its size the file's less 24;
  header chunks WXJVH264 (112), WXJVHD64 (72), WXWFMT64 (18, files with audio), WXJVCO64 (24),
  WXJVPD64 (20), WXRVPI64 (24, scrambled files) - 16-byte headers: 8-byte id, u64 size;
  the frames list WXLIST64/WXJVFL64 of WXJVVF64 and WXJVAF64 chunks (24-byte list header);
  the version-0 list WXJVFT64 (WXRVFT64 when scrambled): every video position and the end of the
  last frame, u64 each; the entry list WXLIST32/WXJVTL32 of "VFTE" (12: i64 pos, u32 size) and
  "AFTE" (24: i64 pos, u32 size, i64 start, u32 count) chunks with 8-byte headers (id, u32 size).

Checks: the header's counts equal the table's; every VFTE of a size points at a WXJVVF64 chunk of
that size, one of size 0 at an earlier frame's chunk (a dropped frame); every AFTE at a WXJVAF64
chunk of its size whose 16-byte header (u32 16, i64 start, u32 count) agrees, the ranges without
gaps; the header's sample count equals their sum.

  woxv_export_walk.py FILE [--extract DIR] [--psnr REF.rgb]

--extract writes every frame's JPEG (fields as NNNNa.jpg and NNNNb.jpg, unscrambled with the
WXRVPI64 record's fifth word) and the PCM of the audio chunks (audio.raw). --psnr decodes every
table entry with djpeg and prints the smallest PSNR against REF.rgb (top-down RGB24 frames of the
header's size, one per entry). Prints "OK key=value ..." (the counts, and the header's frame rate,
width and height) or "ERROR ..." (exit 1)."""
import os
import struct
import subprocess
import sys

LISTS = {b"WXRIFF64", b"WXLIST64", b"WXLIST32"}


def fail(text):
    print("ERROR " + text)
    sys.exit(1)


def psnr(a, b):
    import numpy as np
    mse = np.mean((a.astype(float) - b.astype(float)) ** 2)
    return 99.0 if mse == 0 else 10 * np.log10(255.0 ** 2 / mse)


def main():
    args = sys.argv[1:]
    path = args[0]
    extract = args[args.index("--extract") + 1] if "--extract" in args else None
    reference = args[args.index("--psnr") + 1] if "--psnr" in args else None
    data = open(path, "rb").read()
    if len(data) < 24 or data[:8] != b"WXRIFF64" or data[16:24] != b"WXJVID64":
        fail("no WXRIFF64/WXJVID64 root")
    if struct.unpack_from("<Q", data, 8)[0] != len(data) - 24:
        fail("root size %d, the file less 24 is %d" % (struct.unpack_from("<Q", data, 8)[0], len(data) - 24))
    header = None
    scramble = 0
    order = []
    chunks = {}  # frame chunk position -> (id, size with header)
    table0, vfte, afte = None, [], []
    pos = 24
    while pos < len(data):
        cid = data[pos:pos + 8]
        size = struct.unpack_from("<Q", data, pos + 8)[0]
        end = pos + (24 if cid in LISTS else 16) + size
        if end > len(data):
            fail("%r at %d runs past the end" % (cid, pos))
        order.append((cid, size))
        if cid == b"WXJVH264":
            header = struct.unpack_from("<IIqqIIIIdiiiiIIqIIdIIq", data, pos + 16)
        elif cid == b"WXRVPI64":
            scramble = struct.unpack_from("<6I", data, pos + 16)[4]
        elif cid == b"WXLIST64" and data[pos + 16:pos + 24] == b"WXJVFL64":
            p = pos + 24
            while p < end:
                fid = data[p:p + 8]
                fsize = struct.unpack_from("<Q", data, p + 8)[0]
                if fid not in (b"WXJVVF64", b"WXJVAF64"):
                    fail("%r at %d in the frames list" % (fid, p))
                chunks[p] = (fid, 16 + fsize)
                p += 16 + fsize
            if p != end:
                fail("frames list children end at %d, the list at %d" % (p, end))
        elif cid in (b"WXJVFT64", b"WXRVFT64"):
            table0 = struct.unpack_from("<%dq" % (size // 8), data, pos + 16)
        elif cid == b"WXLIST32" and data[pos + 16:pos + 24] == b"WXJVTL32":
            p = pos + 24
            while p < end:
                tid, tsize = struct.unpack_from("<4sI", data, p)
                if tid == b"VFTE" and tsize == 12:
                    vfte.append(struct.unpack_from("<qI", data, p + 8))
                elif tid == b"AFTE" and tsize == 24:
                    afte.append(struct.unpack_from("<qIqI", data, p + 8))
                else:
                    fail("table chunk %r of size %d" % (tid, tsize))
                p += 8 + tsize
            if p != end:
                fail("table list children end at %d, the list at %d" % (p, end))
        pos = end
    if header is None or header[0] != 112:
        fail("no 112-byte WXJVH264")
    flags = header[13]
    want = [(b"WXJVH264", 112), (b"WXJVHD64", 72)] + ([(b"WXWFMT64", 18)] if flags & 4 else []) + \
           [(b"WXJVCO64", 24), (b"WXJVPD64", 20)] + ([(b"WXRVPI64", 24)] if flags & 2 else [])
    if order[:len(want)] != want:
        fail("header chunks %r, expected %r" % (order[:len(want)], want))
    # WXJVH264's data at 40, WXJVHD64's at 40 + 112 + 16.
    if data[40:40 + 72] != data[168:168 + 72]:
        fail("WXJVHD64 is not the header's first 72 bytes")
    nvideo, naudio, samples = header[3], header[15], header[21]
    if len(vfte) != nvideo or len(afte) != naudio:
        fail("table %d/%d entries, header %d/%d" % (len(vfte), len(afte), nvideo, naudio))
    if table0 is None or list(table0[:-1]) != [e[0] for e in vfte]:
        fail("version-0 list differs from the VFTE positions")
    seen, dropped = set(), 0
    for i, (p, s) in enumerate(vfte):
        if s == 0:
            if p not in seen:
                fail("dropped entry %d at %d names no earlier frame" % (i, p))
            dropped += 1
            continue
        if chunks.get(p) != (b"WXJVVF64", s):
            fail("VFTE %d (%d, %d) names %r" % (i, p, s, chunks.get(p)))
        seen.add(p)
    total, expect = 0, None
    for j, (p, s, start, count) in enumerate(afte):
        if chunks.get(p) != (b"WXJVAF64", s):
            fail("AFTE %d (%d, %d) names %r" % (j, p, s, chunks.get(p)))
        if struct.unpack_from("<IqI", data, p + 16) != (16, start, count):
            fail("audio frame %d header differs from its entry" % j)
        if expect is not None and start != expect:
            fail("audio frame %d starts at %d, the one before ends at %d" % (j, start, expect))
        expect = start + count
        total += count
    if naudio and samples != total:
        fail("header says %d samples, the entries hold %d" % (samples, total))

    def payload(p, s):
        body = bytearray(data[p + 16:p + s])
        if flags & 2 and scramble:
            n = len(body) // 4
            words = struct.unpack_from("<%dI" % n, body)
            struct.pack_into("<%dI" % n, body, 0, *[w ^ scramble for w in words])
        if body[:4] == b"FLDA":
            la = struct.unpack_from("<I", body, 4)[0]
            parts = [bytes(body[8:8 + la])]
            if body[8 + la:12 + la] == b"FLDB":
                lb = struct.unpack_from("<I", body, 12 + la)[0]
                parts.append(bytes(body[16 + la:16 + la + lb]))
            return parts
        return [bytes(body)]

    if extract:
        os.makedirs(extract, exist_ok=True)
        frame = 0
        for p, s in vfte:
            if s == 0:
                continue
            parts = payload(p, s)
            names = ["%04d.jpg" % frame] if len(parts) == 1 else ["%04da.jpg" % frame, "%04db.jpg" % frame]
            for name, part in zip(names, parts):
                open(os.path.join(extract, name), "wb").write(part)
            frame += 1
        with open(os.path.join(extract, "audio.raw"), "wb") as out:
            for p, s, start, count in afte:
                out.write(data[p + 32:p + s])
    worst = 99.0
    if reference:
        import numpy as np
        w, h = header[9], header[10]
        ref = np.fromfile(reference, np.uint8)
        frames = len(ref) // (w * h * 3)
        ref = ref[:frames * w * h * 3].reshape(frames, h, w, 3)
        resolved = None
        for i, (p, s) in enumerate(vfte):
            if s:
                resolved = (p, s)
            if resolved is None or i >= frames:
                continue
            parts = payload(*resolved)
            if len(parts) != 1:
                fail("--psnr takes whole frames")
            ppm = subprocess.run(["djpeg", "-pnm"], input=parts[0], capture_output=True, check=True).stdout
            # P6\nW H\n255\n then the pixels
            fields = ppm.split(b"\n", 3)
            picture = np.frombuffer(fields[3], np.uint8).reshape(h, w, 3)
            worst = min(worst, psnr(picture, ref[i]))
    print("OK video=%d audio=%d dropped=%d samples=%d flags=%d colour=%d psnr=%.2f max0=%d first=%d "
          "rate=%.9f width=%d height=%d" %
          (nvideo, naudio, dropped, samples, flags, header[19], worst, header[4], afte[0][2] if afte else -1,
           header[8], header[9], header[10]))


if __name__ == "__main__":
    main()
