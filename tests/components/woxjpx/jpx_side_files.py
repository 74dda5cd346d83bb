#!/usr/bin/python3
"""Side files of pictures for the JPEG 2000 engine's checks, made outside the program.

  jpx_side_files.py make OUT WIDTH HEIGHT [--angle A] [--region L T R B] [--heading H] [--body B]
                    [--extra E]

writes OUT (a JP2 box file: signature, file type, header with "ihdr" and "colr", our "xml " box,
and a codestream that opj_compress made from a gradient picture of the size), then prints
"size W H" as opj_dump reads the codestream's image size from the written file.

  jpx_side_files.py dump FILE

prints "size W H" of FILE by opj_dump alone.
"""
import argparse
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

import numpy as np


def box(tag, payload):
    return struct.pack(">I4s", 8 + len(payload), tag) + payload


def opj_size(path):
    # opj_dump decides the format by the extension: give it a .jp2 name.
    with tempfile.TemporaryDirectory() as tmp:
        named = os.path.join(tmp, "side.jp2")
        shutil.copyfile(path, named)
        out = subprocess.run(["opj_dump", "-i", named], check=True, capture_output=True, text=True).stdout
    x0 = int(re.search(r"\bx0=(\d+)", out).group(1))
    y0 = int(re.search(r"\by0=(\d+)", out).group(1))
    x1 = int(re.search(r"\bx1=(\d+)", out).group(1))
    y1 = int(re.search(r"\by1=(\d+)", out).group(1))
    return x1 - x0, y1 - y0


def make(args):
    w, h = args.width, args.height
    with tempfile.TemporaryDirectory() as tmp:
        ppm = os.path.join(tmp, "in.ppm")
        yy, xx = np.mgrid[0:h, 0:w]
        pic = np.stack([(xx * 255 // max(w - 1, 1)), (yy * 255 // max(h - 1, 1)), (xx + yy) % 256], axis=-1)
        with open(ppm, "wb") as f:
            f.write(b"P6\n%d %d\n255\n" % (w, h))
            f.write(pic.astype(np.uint8).tobytes())
        j2k = os.path.join(tmp, "cs.j2k")
        # Small pictures take fewer resolution levels (each halves the smallest side).
        levels = max(1, min(6, min(w, h).bit_length()))
        subprocess.run(["opj_compress", "-i", ppm, "-o", j2k, "-n", str(levels)], check=True, capture_output=True)
        codestream = open(j2k, "rb").read()

    root = ET.Element("movanto-jpx", version="1")
    if args.angle is not None or args.region is not None:
        picture = ET.SubElement(root, "picture")
        if args.angle is not None:
            picture.set("angle", repr(args.angle))
        if args.region is not None:
            l, t, r, b = args.region
            ET.SubElement(picture, "region", left=str(l), top=str(t), right=str(r), bottom=str(b))
    if args.heading or args.body or args.extra:
        caption = ET.SubElement(root, "caption")
        for name in ("heading", "body", "extra"):
            text = getattr(args, name)
            if text:
                ET.SubElement(caption, name).text = text
    xml = ET.tostring(root, encoding="utf-8", xml_declaration=True)

    ihdr = struct.pack(">IIHBBBB", h, w, 3, 7, 7, 0, 0)
    colr = struct.pack(">BBBI", 1, 0, 0, 16)
    data = (box(b"jP  ", b"\x0d\x0a\x87\x0a") + box(b"ftyp", b"jp2 " + struct.pack(">I", 0) + b"jp2 ") +
            box(b"jp2h", box(b"ihdr", ihdr) + box(b"colr", colr)) + box(b"xml ", xml) + box(b"jp2c", codestream))
    with open(args.out, "wb") as f:
        f.write(data)
    print("size %d %d" % opj_size(args.out))


def main():
    parser = argparse.ArgumentParser()
    sub = parser.add_subparsers(dest="command", required=True)
    m = sub.add_parser("make")
    m.add_argument("out")
    m.add_argument("width", type=int)
    m.add_argument("height", type=int)
    m.add_argument("--angle", type=float)
    m.add_argument("--region", type=int, nargs=4)
    m.add_argument("--heading")
    m.add_argument("--body")
    m.add_argument("--extra")
    d = sub.add_parser("dump")
    d.add_argument("file")
    args = parser.parse_args()
    if args.command == "make":
        make(args)
    else:
        print("size %d %d" % opj_size(args.file))


if __name__ == "__main__":
    sys.exit(main())
