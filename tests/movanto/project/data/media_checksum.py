#!/usr/bin/env python3
"""The 16-byte identity of a media file as hex, computed from the rule with hashlib: MD5 of the
file's size as 8 little-endian bytes, then its first 1024 bytes, then up to 1024 bytes from its
end that lie after those."""
import hashlib
import os
import struct
import sys


def checksum(path):
    size = os.path.getsize(path)
    with open(path, "rb") as f:
        head = f.read(1024)
        tail = b""
        if size > 1024:
            n = min(size - 1024, 1024)
            f.seek(size - n)
            tail = f.read(n)
    return hashlib.md5(struct.pack("<Q", size) + head + tail).hexdigest()


if __name__ == "__main__":
    print(" ".join(checksum(p) for p in sys.argv[1:]))
