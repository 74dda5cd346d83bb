#!/usr/bin/env python3
"""Turns the string tables (resources/strings/*.tsv) into one sorted C++ table.

Each line is `id<TAB>text`; blank lines and lines starting with '#' are skipped.
In the text, \\n, \\r, \\t and \\\\ stand for line feed, carriage return, tab and backslash.
An id given twice is an error.
"""
import sys, pathlib

def unescape(s):
    out, i = [], 0
    while i < len(s):
        c = s[i]
        if c == '\\' and i + 1 < len(s):
            n = s[i + 1]
            out.append({'n': '\n', 'r': '\r', 't': '\t', '\\': '\\'}.get(n, '\\' + n))
            i += 2
        else:
            out.append(c)
            i += 1
    return ''.join(out)

def c_literal(text):
    data = text.encode('utf-8')
    parts = []
    for b in data:
        if b in (0x22, 0x5c):
            parts.append('\\' + chr(b))
        elif 0x20 <= b < 0x7f and b != 0x3f:
            parts.append(chr(b))
        else:
            parts.append('\\%03o' % b)
    return '"' + ''.join(parts) + '"'

def main():
    out_path, inputs = sys.argv[1], sys.argv[2:]
    table = {}
    for path in sorted(inputs):
        for n, line in enumerate(pathlib.Path(path).read_text(encoding='utf-8').splitlines(), 1):
            if not line.strip() or line.startswith('#'):
                continue
            if '\t' not in line:
                sys.exit(f'{path}:{n}: expected id<TAB>text')
            key, text = line.split('\t', 1)
            sid = int(key.strip(), 0)
            if sid in table:
                sys.exit(f'{path}:{n}: string id {sid} given twice')
            table[sid] = unescape(text)
    rows = ',\n'.join(f'    {{{sid}u, {c_literal(table[sid])}}}' for sid in sorted(table))
    src = (
        '// Generated from resources/strings/*.tsv by gen_strings.py; do not edit.\n'
        '#include "resources/strings.h"\n\n'
        'namespace movanto_resources {\n'
        'const StringEntry kStringTable[] = {\n' + (rows or '    {0u, nullptr}') + '\n};\n'
        f'const unsigned kStringTableSize = {len(table)}u;\n'
        '}\n')
    p = pathlib.Path(out_path)
    if not p.exists() or p.read_text() != src:
        p.write_text(src)

if __name__ == '__main__':
    main()
