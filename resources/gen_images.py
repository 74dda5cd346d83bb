#!/usr/bin/env python3
"""Turns the picture table (resources/images/images.tsv) into one sorted C++ table of bytes.

Each line is `id<TAB>kind<TAB>file[<TAB>x,y]`; blank lines and lines starting with '#' are
skipped. kind is `bitmap` (a BMP file, kept whole), `cursor` (a PNG file with its hot spot
x,y, kept as a cursor resource is: the hot spot as two little-endian 16-bit words, then the
picture) or `icon` (a PNG file without hot spot, kept as a cursor is with the picture's centre). Files are named relative to the table's folder. An id given twice for one kind, a
file that is not what its kind says, or a hot spot outside the picture is an error.
"""
import pathlib
import struct
import sys

KINDS = {'bitmap': 2, 'cursor': 1, 'icon': 14}  # the resource type numbers


def png_size(data, where):
    if data[:8] != b'\x89PNG\r\n\x1a\n' or data[12:16] != b'IHDR':
        sys.exit(f'{where}: not a PNG file')
    return struct.unpack('>II', data[16:24])


def main():
    out_path, table_path = sys.argv[1], pathlib.Path(sys.argv[2])
    rows = {}
    for n, line in enumerate(table_path.read_text(encoding='utf-8').splitlines(), 1):
        if not line.strip() or line.startswith('#'):
            continue
        where = f'{table_path}:{n}'
        cols = line.split('\t')
        if len(cols) not in (3, 4) or cols[1] not in KINDS:
            sys.exit(f'{where}: expected id<TAB>bitmap|cursor|icon<TAB>file[<TAB>x,y]')
        rid, kind = int(cols[0], 0), KINDS[cols[1]]
        if not 0 < rid <= 0xFFFF:
            sys.exit(f'{where}: ids run from 1 to 65535')
        if (kind, rid) in rows:
            sys.exit(f'{where}: {cols[1]} id {rid} given twice')
        data = (table_path.parent / cols[2]).read_bytes()
        if kind == 2:
            if data[:2] != b'BM' or len(cols) != 3:
                sys.exit(f'{where}: a bitmap is a BMP file without a hot spot')
        elif kind == 14:
            if len(cols) != 3:
                sys.exit(f'{where}: an icon has no hot spot')
            w, h = png_size(data, where)
            data = struct.pack('<HH', w // 2, h // 2) + data
        else:
            if len(cols) != 4:
                sys.exit(f'{where}: a cursor needs its hot spot')
            w, h = png_size(data, where)
            x, y = (int(v) for v in cols[3].split(','))
            if not (0 <= x < w and 0 <= y < h):
                sys.exit(f'{where}: hot spot {x},{y} outside the {w}x{h} picture')
            data = struct.pack('<HH', x, y) + data
        rows[(kind, rid)] = data
    arrays, entries = [], []
    for i, (key, data) in enumerate(sorted(rows.items())):
        body = ','.join(str(b) for b in data)
        arrays.append(f'const unsigned char kData{i}[] = {{{body}}};')
        entries.append(f'    {{{key[0]}u, {key[1]}u, kData{i}, {len(data)}u}}')
    src = (
        '// Generated from resources/images/images.tsv by gen_images.py; do not edit.\n'
        '#include "resources/images.h"\n\n'
        'namespace movanto_resources {\n'
        'namespace {\n' + '\n'.join(arrays) + '\n}\n'
        'const ImageEntry kImageTable[] = {\n' + (',\n'.join(entries) or '    {0u, 0u, nullptr, 0u}') +
        '\n};\n'
        f'const unsigned kImageTableSize = {len(entries)}u;\n'
        '}\n')
    p = pathlib.Path(out_path)
    if not p.exists() or p.read_text() != src:
        p.write_text(src)


if __name__ == '__main__':
    main()
