#!/usr/bin/python3
"""Walks a station list (".dat") with struct from its table: the archive string
"WOXArchiveAnalog", a 16-bit version, a 32-bit count, then per channel six little-endian 32-bit
integers (reserved, channel, kind, flags, active, frequency) and the name as an archive string
(one length byte under 255, else 0xFF and 16 bits, 0xFFFF and 32 bits). Prints "version count"
then one line per channel (the name's bytes as stored) "reserved channel kind flags active frequency name"; exit 1 with the
reason when the bytes do not follow the table (including bytes left over)."""
import struct
import sys


def read_string(data, at):
    (n,) = struct.unpack_from("<B", data, at)
    at += 1
    if n == 0xFF:
        (n,) = struct.unpack_from("<H", data, at)
        at += 2
        if n == 0xFFFF:
            (n,) = struct.unpack_from("<I", data, at)
            at += 4
    if at + n > len(data):
        raise ValueError("string of %d bytes runs past the end" % n)
    return data[at:at + n], at + n


def main(path):
    data = open(path, "rb").read()
    header, at = read_string(data, 0)
    if header != b"WOXArchiveAnalog":
        raise ValueError("header %r" % header)
    version, count = struct.unpack_from("<HI", data, at)
    at += 6
    lines = [b"%d %d" % (version, count)]
    for _ in range(count):
        fields = struct.unpack_from("<6I", data, at)
        at += 24
        name, at = read_string(data, at)
        lines.append(b" ".join(b"%d" % v for v in fields) + b" " + name)
    if at != len(data):
        raise ValueError("%d bytes left over" % (len(data) - at))
    sys.stdout.buffer.write(b"\n".join(lines) + b"\n")


if __name__ == "__main__":
    try:
        main(sys.argv[1])
    except (ValueError, struct.error) as e:
        print("bad station list: %s" % e, file=sys.stderr)
        sys.exit(1)
