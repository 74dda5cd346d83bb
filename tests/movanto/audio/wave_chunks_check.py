#!/usr/bin/env python3
"""Walks a wave file's RIFF chunks with struct and compares them with what the test expects.

Usage: wave_chunks_check.py FILE EXPECTED_JSON
EXPECTED_JSON holds any of: "info" {id: text}, "cues" [[id, position]], "labels" {id: text},
"loop" [start, end], "dspm" [[position, word]], "ruvi_bar" [beats, unit].
Layouts: "cue " u32 count + 24-byte points (id, position, chunk id, chunk start, block start,
sample offset); "labl" u32 cue id + text; "smpl" 36-byte header (loop count at 28) + 24-byte
loops (start at 8, end at 12); "dspm" u16 version, u16 entry size, u32 count, entries of i32
position + u32 word; "ruvi" the 176-byte record (beats per bar at 24, beat unit at 28).
"""
import json
import struct
import sys


def chunks(data, start, end):
    at = start
    while at + 8 <= end:
        cid, size = struct.unpack_from('<4sI', data, at)
        body = at + 8
        if body + size > end:
            raise SystemExit('chunk %r at %d runs past its parent' % (cid, at))
        yield cid, data[body:body + size]
        at = body + size + (size & 1)
    if at != end:
        raise SystemExit('stray bytes at %d (parent ends at %d)' % (at, end))


def text(b):
    return b.split(b'\0', 1)[0].decode('latin-1')


def main():
    data = open(sys.argv[1], 'rb').read()
    want = json.loads(sys.argv[2])
    riff, size, form = struct.unpack_from('<4sI4s', data, 0)
    if riff != b'RIFF' or form != b'WAVE' or size + 8 != len(data):
        raise SystemExit('not a whole RIFF WAVE file')
    got = {'info': {}, 'labels': {}}
    for cid, body in chunks(data, 12, len(data)):
        if cid == b'cue ':
            (count,) = struct.unpack_from('<I', body, 0)
            if len(body) != 4 + 24 * count:
                raise SystemExit('cue chunk of %d bytes for %d points' % (len(body), count))
            pts = [struct.unpack_from('<6I', body, 4 + 24 * i) for i in range(count)]
            for p in pts:
                if p[5] != p[1] or p[2] or p[3] or p[4]:
                    raise SystemExit('cue point fields %r' % (p,))
            got['cues'] = [[p[0], p[1]] for p in pts]
        elif cid == b'LIST':
            kind = body[:4]
            for sub, sb in chunks(body, 4, len(body)):
                if kind == b'INFO':
                    got['info'][sub.decode('latin-1')] = text(sb)
                elif kind == b'adtl' and sub == b'labl':
                    got['labels'][str(struct.unpack_from('<I', sb, 0)[0])] = text(sb[4:])
        elif cid == b'smpl':
            (loops,) = struct.unpack_from('<I', body, 28)
            if loops != 1 or len(body) != 36 + 24:
                raise SystemExit('smpl with %d loops in %d bytes' % (loops, len(body)))
            got['loop'] = list(struct.unpack_from('<2I', body, 36 + 8))
        elif cid == b'dspm':
            version, entry, count = struct.unpack_from('<HHI', body, 0)
            if version != 1 or entry != 8 or len(body) != 8 + 8 * count:
                raise SystemExit('dspm header %d %d %d in %d bytes' % (version, entry, count, len(body)))
            got['dspm'] = [list(struct.unpack_from('<iI', body, 8 + 8 * i)) for i in range(count)]
        elif cid == b'ruvi':
            if len(body) != 176:
                raise SystemExit('ruvi of %d bytes' % len(body))
            got['ruvi_bar'] = list(struct.unpack_from('<2i', body, 24))
    bad = [k for k in want if got.get(k) != want[k]]
    for k in bad:
        print('%s: got %r, want %r' % (k, got.get(k), want[k]))
    return 1 if bad else 0


if __name__ == '__main__':
    sys.exit(main())
