"""Walkers of DV AVI files written from the tables, shared by the DV checks: the video chunks of
every RIFF form, and one DV frame's DIF structure (IEC 61834)."""
import struct

# Section types of the 150 blocks of a DIF sequence: header, 2 subcode, 3 VAUX, then 9 times one
# audio block and 15 video blocks.
ORDER = [0, 1, 1, 2, 2, 2] + [t for _ in range(9) for t in [3] + [4] * 15]


def dv_chunks(path, header=8):
    """The payloads of the video chunks ('00dc') of every RIFF form of the file; header is the
    length of a chunk header (8)."""
    with open(path, "rb") as f:
        data = f.read()
    out = []

    def walk(start, end):
        at = start
        while at + header <= end:
            cid, size = struct.unpack_from("<4sI", data, at)
            body = at + header
            if cid in (b"RIFF", b"LIST"):
                walk(body + 4, min(body + size, end))
            elif cid == b"00dc":
                out.append(data[body:body + size])
            at = body + size + (size & 1)

    walk(0, len(data))
    return out


def check_frame(frame, pal, wide, n):
    """None for a sound frame, else what is wrong: its size, a block's section type, the DSF bit
    of a sequence, or the display codes of its VAUX packs 0x61 (2 for 16:9, 0 for 4:3)."""
    sequences = 12 if pal else 10
    if len(frame) != (144000 if pal else 120000):
        return f"frame {n}: {len(frame)} bytes"
    for s in range(sequences):
        for b in range(150):
            block = frame[(s * 150 + b) * 80:(s * 150 + b + 1) * 80]
            if block[0] >> 5 != ORDER[b]:
                return f"frame {n} sequence {s} block {b}: section type {block[0] >> 5}"
        header = frame[s * 12000:s * 12000 + 80]
        if (header[3] >> 7) != (1 if pal else 0):
            return f"frame {n} sequence {s}: DSF bit {header[3] >> 7}"
        codes = []
        for b in (3, 4, 5):
            block = frame[(s * 150 + b) * 80:(s * 150 + b + 1) * 80]
            for p in range(3, 78, 5):
                if block[p] == 0x61:
                    codes.append(block[p + 2] & 7)
        if not codes or any(c != (2 if wide else 0) for c in codes):
            return f"frame {n} sequence {s}: display codes {codes}"
    return None


def stream_headers(path):
    """(fccType, fccHandler) of every 'strh' of the file's headers, in order: a type-1 DV file has
    one, b"iavs" and b"dvsd"."""
    with open(path, "rb") as f:
        data = f.read()
    out = []

    def walk(start, end):
        at = start
        while at + 8 <= end:
            cid, size = struct.unpack_from("<4sI", data, at)
            body = at + 8
            if cid in (b"RIFF", b"LIST"):
                if data[body:body + 4] != b"movi":
                    walk(body + 4, min(body + size, end))
            elif cid == b"strh":
                out.append((data[body:body + 4], data[body + 4:body + 8]))
            at = body + size + (size & 1)

    walk(0, len(data))
    return out
