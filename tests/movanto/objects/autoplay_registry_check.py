#!/usr/bin/env python3
"""Reads the platform's machine-wide registry store and compares its AutoPlay entries with what a
run of the given operations must leave, worked out here from the handler and event tables.

usage: autoplay_registry_check.py machine.reg program-path product-name op...
  op: register:0 (at start), register:1 (on demand), unregister:0 (at exit), unregister:1 (all)
Prints the differences and exits 1 when there are any."""
import sys
from urllib.parse import unquote as unescape_key

AUTOPLAY = 'software\\microsoft\\windows\\currentversion\\explorer\\autoplayhandlers\\'
CLASSES = 'software\\classes\\'
CLSID = '{C2AC89E2-DC8C-4EF9-ADFF-6B455B26787A}'
APPID = '{44ABA99F-10EB-4D6C-B7ED-F3B7E6286F14}'
CANCEL = '3C499278-908F-4579-A325-49AEBEBFE5FD'
PROGID = 'Orvel.Lurek'
EVENTS = {0: ('HandleCDBurningOnArrival', 0), 1: ('ShowPicturesOnArrival', 0),
          2: ('PlayMusicFilesOnArrival', 0), 3: ('PlayVideoFilesOnArrival', 0),
          4: ('PlayCDAudioOnArrival', 0), 5: ('PlayDVDMovieOnArrival', 0),
          6: ('VideoCameraArrival', 1), 7: ('GenericVolumeArrival', 0), 8: ('MixedContentOnArrival', 0)}
ACTIONS = {3844: 'Enregistrer', 3845: 'Importer '}
HANDLERS = [(0, 'WoxLurekBurningCDArrival', 'Show', 3844, 1),
            (1, 'WoxLurekShowPicturesOnArrival', 'Show', 3845, 1),
            (4, 'WoxLurekShowPicturesOnArrival', 'Show', 3845, 1),
            (5, 'WoxLurekPlayDVDMovieOnArrival', 'Import', 3845, 1),
            (6, 'WoxLurekVideoCameraArrival', None, 3844, 0),
            (7, 'WoxLurekShowPicturesOnArrival', 'Show', 3845, 1),
            (8, 'WoxLurekShowPicturesOnArrival', 'Show', 3845, 1)]


def unquote(text, i):
    assert text[i] == '"'
    i += 1
    out = []
    while text[i] != '"':
        c = text[i]
        if c == '\\':
            e = text[i + 1]
            if e == 'x':
                out.append(chr(int(text[i + 2:i + 4], 16)))
                i += 4
                continue
            out.append({'n': '\n', 'r': '\r', 't': '\t'}.get(e, e))
            i += 2
            continue
        out.append(c)
        i += 1
    return ''.join(out), i + 1


def read_store(path):
    """{lower-case key path: {lower-case value name: (name, text)}} of the string values."""
    keys, key = {}, None
    with open(path, encoding='utf-8') as f:
        for line in f.read().split('\n'):
            if not line or line.startswith(';'):
                continue
            if line.startswith('['):
                name = '\\'.join(unescape_key(p) for p in line[1:-1].split('\\'))
                key = keys.setdefault(name.lower(), {})
                continue
            if line.startswith('@'):
                name, i = '', 1
            else:
                name, i = unquote(line, 0)
            assert line[i] == '=', line
            if line[i + 1] != '"':
                key[name.lower()] = (name, line[i + 1:])
                continue
            text, _ = unquote(line, i + 1)
            key[name.lower()] = (name, text)
    return keys


class Model:
    def __init__(self, program, product):
        self.keys = {}
        self.program = program
        self.file = program.replace('\\', '/').rsplit('/', 1)[-1]
        self.product = product

    def set(self, key, name, text):
        self.keys.setdefault(key.lower(), {})[(name or '').lower()] = (name or '', text)
        # the keys on the way exist too
        parts = key.lower().split('\\')
        for n in range(1, len(parts)):
            self.keys.setdefault('\\'.join(parts[:n]), {})

    def delete_value(self, key, name):
        self.keys.get(key.lower(), {}).pop(name.lower(), None)

    def delete_tree(self, key):
        k = key.lower()
        for name in [n for n in self.keys if n == k or n.startswith(k + '\\')]:
            del self.keys[name]

    def register(self, on_demand):
        if on_demand and not any(h[4] == 0 for h in HANDLERS):
            return
        self.set(AUTOPLAY + 'CancelAutoplay\\CLSID', CANCEL, '')
        self.set(CLASSES + 'CLSID\\' + CLSID, 'AppID', APPID)
        self.set(CLASSES + 'AppID\\' + APPID, 'RunAs', 'Interactive User')
        self.set(CLASSES + 'AppID\\' + self.file, 'AppID', APPID)
        for event, handler, verb, action, at_start in HANDLERS:
            if on_demand and at_start:
                continue
            name, mode = EVENTS[event]
            key = AUTOPLAY + 'Handlers\\' + handler
            self.set(key, 'Action', ACTIONS[action])
            self.set(key, 'DefaultIcon', self.program + ',0')
            self.set(key, 'Provider', self.product)
            self.set(AUTOPLAY + 'EventHandlers\\' + name, handler, '')
            self.set(CLASSES + 'CLSID\\' + CLSID + '\\ProgID', None, PROGID)
            self.set(CLASSES + PROGID, None, PROGID)
            self.set(CLASSES + PROGID + '\\CLSID', None, CLSID)
            if mode == 1:
                self.set(key, 'ProgID', PROGID)
            else:
                self.set(key, 'InvokeProgID', PROGID)
                self.set(key, 'InvokeVerb', verb)
                self.set(CLASSES + PROGID + '\\Shell\\' + verb + '\\DropTarget', 'CLSID', CLSID)

    def unregister(self, everything):
        if everything or not any(h[4] == 0 for h in HANDLERS):
            self.delete_value(AUTOPLAY + 'CancelAutoplay\\CLSID', CANCEL)
            self.delete_tree(CLASSES + PROGID)
            self.delete_value(CLASSES + 'CLSID\\' + CLSID, 'AppID')
            self.delete_tree(CLASSES + 'AppID\\' + APPID)
            self.delete_tree(CLASSES + 'AppID\\' + self.file)
        for event, handler, _, _, at_start in HANDLERS:
            if everything or at_start:
                self.delete_tree(AUTOPLAY + 'Handlers\\' + handler)
                self.delete_value(AUTOPLAY + 'EventHandlers\\' + EVENTS[event][0], handler)


def main():
    store, program, product, ops = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4:]
    model = Model(program, product)
    for op in ops:
        kind, flag = op.split(':')
        getattr(model, kind)(flag == '1')
    found = read_store(store)
    problems = []
    # Only the AutoPlay and handler class entries count: the store holds other keys as well.
    prefixes = [AUTOPLAY, CLASSES + 'clsid\\' + CLSID, CLASSES + 'appid\\', CLASSES + PROGID]
    prefixes = [p.lower() for p in prefixes]

    def ours(k):
        return any(k.startswith(p) for p in prefixes)
    for key in sorted(k for k in set(model.keys) | set(found) if ours(k)):
        want, have = model.keys.get(key), found.get(key)
        if (want is None) != (have is None):
            problems.append('%s: %s' % ('missing key' if have is None else 'unexpected key', key))
            continue
        for name in sorted(set(want) | set(have)):
            if want.get(name) != have.get(name):
                problems.append('%s "%s": want %r, found %r' % (key, name, want.get(name), have.get(name)))
    for p in problems:
        print(p)
    print('%d keys compared, %d problems' % (len(model.keys), len(problems)))
    return 1 if problems else 0


if __name__ == '__main__':
    sys.exit(main())
