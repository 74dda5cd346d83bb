#!/usr/bin/env python3
"""Walks a "VCRMixer" settings blob with struct and checks it against the expected lines.

Usage: mixer_blob_check.py BLOB PRODUCT LAYOUT
LAYOUT: destinations separated by ';', their lines (in blob order: last source first, the
destination last) by '|', each line NAME:CONTROL=VALUE,... (VALUE '?' for a line whose bytes must
be filler). After the first line without controls a destination's remaining bytes are 0xAB."""
import struct
import sys


def padded(name, size):
    raw = name.encode("latin-1")[:size]
    return raw + b"\0" * (size - len(raw))


def main():
    blob = open(sys.argv[1], "rb").read()
    product, layout = sys.argv[2], sys.argv[3]
    dests = [[line.split(":", 1) for line in d.split("|")] for d in layout.split(";")]
    for d in dests:
        for line in d:
            line[1] = [c.split("=") for c in line[1].split(",")] if line[1] else []
    size = 32 + sum(16 + 20 * len(line[1]) for d in dests for line in d)
    assert len(blob) == size, f"size {len(blob)}, expected {size}"
    (name,) = struct.unpack_from("<32s", blob, 0)
    assert name == padded(product, 32), name
    at = 32
    for d in dests:
        filler = False
        for line_name, controls in d:
            length = 16 + 20 * len(controls)
            if filler:
                assert blob[at:at + length] == b"\xab" * length, f"{line_name}: not filler"
                at += length
                continue
            (short,) = struct.unpack_from("<16s", blob, at)
            assert short == padded(line_name, 16), (short, line_name)
            if not controls:
                filler = True
            for k, (control, value) in enumerate(controls):
                cname, saved = struct.unpack_from("<16si", blob, at + 16 + 20 * k)
                assert cname == padded(control, 16), (line_name, cname, control)
                assert value == "?" or saved == int(value), (line_name, control, saved, value)
            at += length
    assert at == len(blob)
    print("blob ok:", len(blob), "bytes")


main()
