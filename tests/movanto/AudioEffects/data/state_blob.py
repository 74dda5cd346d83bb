#!/usr/bin/env python3
"""Walks an effect state blob (little-endian u32 words) from its table and prints one line per
effect, indented by nesting depth.

Plain effect: total, type, play mode, n, 2n, then n pairs (parameter id, value of 0..2^31), then
optionally the user-data size in bytes and the data padded to whole words.
Chain (type 1): total, type, play mode, record count, record words (without the position words),
then per record its position word and the record itself (a four-word placeholder 4,0,0,0 for an
effect that had nothing to say).
"""
import struct
import sys


class BlobError(Exception):
    pass


def walk(words, start, end, depth, out):
    if end - start < 5:
        raise BlobError("record at word %d is shorter than its header" % start)
    total, type_id, mode, count, fourth = words[start:start + 5]
    if start + total != end:
        raise BlobError("record at word %d says %d words but has %d" % (start, total, end - start))
    pad = "  " * depth
    if type_id == 1:
        out.append("%schain type=1 mode=%d records=%d" % (pad, mode, count))
        at = start + 5
        record_words = 0
        for position in range(count):
            if at >= end or words[at] != position:
                raise BlobError("position word %d missing at word %d" % (position, at))
            length = words[at + 1]
            if at + 1 + length > end:
                raise BlobError("record %d runs past its chain" % position)
            if length == 4 and words[at + 2:at + 5] == [0, 0, 0]:
                out.append("%s  placeholder" % pad)
            else:
                walk(words, at + 1, at + 1 + length, depth + 1, out)
            record_words += length
            at += 1 + length
        if at != end:
            raise BlobError("chain at word %d has %d words after its records" % (start, end - at))
        if record_words != fourth:
            raise BlobError("chain at word %d counts %d record words, has %d" % (start, fourth, record_words))
        return
    if fourth != 2 * count:
        raise BlobError("effect at word %d: %d pair words for %d parameters" % (start, fourth, count))
    pairs = []
    at = start + 5
    for _ in range(count):
        pid, value = words[at], words[at + 1]
        if value > 2 ** 31:
            raise BlobError("value %d beyond the full range" % value)
        pairs.append("%d:%.6f" % (pid, value / 2.0 ** 31))
        at += 2
    line = "%seffect type=%d mode=%d %s" % (pad, type_id, mode, " ".join(pairs))
    if at < end:
        size = words[at]
        data_words = (size + 3) // 4
        if at + 1 + data_words != end:
            raise BlobError("user data of %d bytes in %d words" % (size, end - at - 1))
        raw = struct.pack("<%dI" % data_words, *words[at + 1:end])[:size]
        line += " user=" + raw.hex()
    out.append(line.rstrip())


def main():
    data = open(sys.argv[1], "rb").read()
    if len(data) % 4:
        print("not whole words")
        return 1
    words = list(struct.unpack("<%dI" % (len(data) // 4), data))
    out = []
    try:
        walk(words, 0, len(words), 0, out)
    except BlobError as e:
        print("error: %s" % e)
        return 1
    print("\n".join(out))
    return 0


if __name__ == "__main__":
    sys.exit(main())
