#!/usr/bin/env python3
"""Checks one start of the burner program against what the program is to hand it.

argv[1]: the burner's log (one JSON line per start); argv[2]: a JSON object with what the test
gave: burner, switches, title, tempdir, key, kind, files (in list order), exchange (the exchange
file's path, or null when the paths went inline). The expected command line is made here from
the rules of the launch, split by the Windows rules, and compared with the arguments the burner
got; the exchange file must have held the paths in list order and be gone; the image is listed
by "xorriso -indev ... -find" and each file extracted from it must equal its source (cmp).
"""
import json
import os
import subprocess
import sys
import tempfile


def split_windows(line):
    """The arguments of a command line by the Windows rules."""
    args, i, n = [], 0, len(line)
    while True:
        while i < n and line[i] in ' \t':
            i += 1
        if i >= n:
            return args
        arg, quoted = '', False
        while i < n and (quoted or line[i] not in ' \t'):
            slashes = 0
            while i < n and line[i] == '\\':
                slashes += 1
                i += 1
            if i < n and line[i] == '"':
                arg += '\\' * (slashes // 2)
                if slashes % 2:
                    arg += '"'
                elif quoted and i + 1 < n and line[i + 1] == '"':
                    arg += '"'
                    i += 1
                else:
                    quoted = not quoted
                i += 1
            else:
                arg += '\\' * slashes
                if i < n and (quoted or line[i] not in ' \t'):
                    arg += line[i]
                    i += 1
        args.append(arg)


def expected_line(g):
    a = g['switches']
    if a:
        a += ' '
    a += '/apptitle="%s" ' % g['title']
    if g['tempdir']:
        if a:
            a += ' '
        a += '/tempdir="%s" ' % g['tempdir']
    if g['files'] is not None:
        if g['exchange']:
            a += '/loadfilesfrom="%s" /deletetextfile' % g['exchange']
        if a:
            a += ' '
    line = '"%s"' % g['burner'] + a
    line += 'Backup CD' if g['kind'] in (2, 4) else 'Trovix CD'
    if g['files'] is not None and not g['exchange']:
        line += ','.join('"%s"' % f for f in g['files']) if g['files'] else '""'
    return line + ' /appkey="%s"' % g['key']


def main():
    with open(sys.argv[1], encoding='utf-8') as f:
        runs = [json.loads(line) for line in f if line.strip()]
    given = json.loads(sys.argv[2])
    burner = [r for r in runs if r['program'] == 'woxcdr']
    assert len(burner) == 1, runs
    run = burner[0]
    line = expected_line(given)
    # The quoted burner is the program; the arguments follow its closing quote directly.
    assert line.startswith('"%s"' % given['burner'])
    want = split_windows(line[len(given['burner']) + 2:])
    assert run['args'] == want, (run['args'], want)
    files = given['files'] or []
    if given['exchange']:
        assert run['exchangeRead'], run
        assert run['exchange'] == files, (run['exchange'], files)
        assert not os.path.exists(given['exchange']), 'the exchange file is left'
    assert run['files'] == files, (run['files'], files)
    if not files:
        return
    image = run['image']
    assert image == os.path.join(given['tempdir'], run['label'] + '.iso'), image
    listed = subprocess.run(['xorriso', '-indev', image, '-find', '/', '-type', 'f'],
                            capture_output=True, text=True, check=True).stdout.split('\n')
    names = sorted(n.strip().strip("'")[1:] for n in listed if n.strip())
    assert names == sorted(os.path.basename(f) for f in files), names
    with tempfile.TemporaryDirectory() as out:
        for f in files:
            copy = os.path.join(out, os.path.basename(f))
            subprocess.run(['xorriso', '-osirrox', 'on', '-indev', image, '-extract',
                            '/' + os.path.basename(f), copy], capture_output=True, check=True)
            subprocess.run(['cmp', f, copy], check=True)
    print('burner run matches:', len(files), 'files')


if __name__ == '__main__':
    main()
