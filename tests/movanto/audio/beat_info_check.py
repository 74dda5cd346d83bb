#!/usr/bin/env python3
"""Reads a beat-info ("ruvi") record with struct at the offsets of its file layout and checks the
fields against the expected values.

Usage: beat_info_check.py RECORD FIELD=VALUE...
FIELD: tempo0, tempo1, tempo2 (BPM, compared within 1e-8 after integer + fraction x 1e-8),
beats, unit, colour, kind, key, second, third, key1 (texts, compared up to their zero)."""
import struct
import sys

INT_FIELDS = {"colour": 8, "beats": 24, "unit": 28, "kind": 124}
TEMPI = {"tempo0": 16, "tempo1": 128, "tempo2": 168}
TEXTS = {"key": (34, 30), "second": (64, 30), "third": (94, 30), "key1": (136, 32)}


def text(blob, at, size):
    raw = blob[at:at + size]
    return raw.split(b"\0", 1)[0].decode("latin-1")


def main():
    blob = open(sys.argv[1], "rb").read()
    assert len(blob) == 176, f"size {len(blob)}"
    for pair in sys.argv[2:]:
        field, want = pair.split("=", 1)
        if field in TEMPI:
            whole, fraction = struct.unpack_from("<ii", blob, TEMPI[field])
            got = whole + fraction * 1e-8
            assert abs(got - float(want)) < 1e-8, f"{field}: {got} != {want}"
        elif field in INT_FIELDS:
            fmt = "<I" if field == "kind" else "<i"
            (got,) = struct.unpack_from(fmt, blob, INT_FIELDS[field])
            assert got == int(want, 0), f"{field}: {got} != {want}"
        elif field in TEXTS:
            got = text(blob, *TEXTS[field])
            assert got == want, f"{field}: {got!r} != {want!r}"
        else:
            raise SystemExit(f"unknown field {field}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
