#!/usr/bin/env python3
"""Decodes the first "tmbi" + "tmbd" of a "KVOR" file as a BMP file (a 14-byte file header in
front of the two payloads) with PIL and with ImageMagick, and compares both with the expected
picture: a raw file of top-down RGB rows. Usage: thumbnail_bmp.py file expected.rgb width height [tolerance]; with a tolerance every byte
may differ by that much (pictures that went through a lossy file before).
Prints what each decoder saw; exits 1 on any difference."""
import io
import struct
import subprocess
import sys

from PIL import Image


def thumbnail(data):
    if data[:4] != b"RIFF" or data[8:12] != b"KVOR":
        raise ValueError("not a KVOR form")
    at, end, header = 12, len(data), None
    while at + 8 <= end:
        cid, size = data[at:at + 4], struct.unpack_from("<I", data, at + 4)[0]
        body = data[at + 8:at + 8 + size]
        if cid == b"tmbi":
            header = body
        elif cid == b"tmbd" and header is not None:
            return header, body
        else:
            header = None
        at += 8 + size + (size & 1)
    raise ValueError("no tmbi followed by tmbd")


def main():
    path, expected_path, width, height = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
    tolerance = int(sys.argv[5]) if len(sys.argv) > 5 else 0

    def same(got):
        return len(got) == len(expected) and all(abs(a - b) <= tolerance for a, b in zip(got, expected))

    header, rows = thumbnail(open(path, "rb").read())
    bmp = b"BM" + struct.pack("<IHHI", 14 + len(header) + len(rows), 0, 0, 14 + len(header)) + header + rows
    expected = open(expected_path, "rb").read()
    faults = []
    image = Image.open(io.BytesIO(bmp))
    print("PIL %s %dx%d" % (image.mode, image.size[0], image.size[1]))
    if image.size != (width, height) or not same(image.convert("RGB").tobytes()):
        faults.append("PIL decodes another picture")
    magick = subprocess.run(["/usr/bin/convert", "bmp:-", "-depth", "8", "rgb:-"], input=bmp,
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE, check=False)
    size = subprocess.run(["/usr/bin/identify", "-format", "%wx%h", "bmp:-"], input=bmp,
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE, check=False)
    print("ImageMagick %s %d bytes" % (size.stdout.decode(), len(magick.stdout)))
    if magick.returncode != 0 or size.stdout.decode() != "%dx%d" % (width, height) or not same(magick.stdout):
        faults.append("ImageMagick decodes another picture: %s" % magick.stderr.decode()[:200])
    for f in faults:
        print("FAULT " + f)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
