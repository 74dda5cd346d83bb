"""The movie file as the movie format's walker (riff_walk.py) reads it, for comparing two saves of
one movie: every chunk's id and payload as the file nests them, the arrangement record's time of
writing left aside."""
import os
import struct
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "movanto", "project", "data"))

import riff_walk  # noqa: E402  (the movie format's walker)

WRITE_TIME = 484  # the arrangement record's time of writing, in seconds: left out of the comparison


def payloads(data, start, end, out):
    """Every chunk's (id, payload) in [start, end) and below, as the file nests them."""
    at = start
    while at + 8 <= end:
        cid, size = struct.unpack_from("<4sI", data, at)
        body = data[at + 8:at + 8 + size]
        if cid in (b"RIFF", b"LIST"):
            out.append((cid, body[:4]))
            payloads(data, at + 12, at + 8 + size, out)
        else:
            if cid == b"PROI" and len(body) >= WRITE_TIME + 4:
                body = body[:WRITE_TIME] + bytes(4) + body[WRITE_TIME + 4:]
            out.append((cid, body))
        at += 8 + size + (size & 1)
    return out


def movie_chunks(path):
    """The movie file as the walker reads it: (its bytes, its chunks with their payloads but the
    time of writing, the walker's faults)."""
    data = open(path, "rb").read()
    faults, lines = [], []
    riff_walk.walk(data, 0, len(data), 0, faults, lines, "")
    return data, payloads(data, 0, len(data), []) if not faults else lines, faults
