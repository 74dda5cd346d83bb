# Hard-disk wave project files ("RIFF" form "KVOR") seen from outside, by their chunk tables:
#   walk PATH        prints every top-level chunk, the INFO texts, the beat-info fields and the
#                    DSP marker entries; the first line is "ok" only when every size adds up.
#   edit PATH        replaces the "dspm" payload by one with 12-byte entries (one of them at a
#                    negative position) and appends an odd-sized unknown chunk and an unknown list.
import struct
import sys


def chunks(data, start, end):
    at = start
    while at + 8 <= end:
        cid = data[at:at + 4]
        size = struct.unpack_from('<I', data, at + 4)[0]
        if at + 8 + size > end:
            raise ValueError('chunk %r runs past its parent' % cid)
        yield cid, at + 8, size
        at += 8 + size + (size & 1)
    if at != end:
        raise ValueError('%d stray bytes at the end of the form' % (end - at))


def form(data):
    if data[0:4] != b'RIFF' or data[8:12] != b'KVOR':
        raise ValueError('not a KVOR form')
    size = struct.unpack_from('<I', data, 4)[0]
    if size + 8 != len(data):
        raise ValueError('form size %d, file %d' % (size, len(data)))
    return list(chunks(data, 12, len(data)))


def text(raw):
    return raw.split(b'\0', 1)[0].decode('latin-1')


def walk(path):
    data = open(path, 'rb').read()
    top = form(data)
    out = ['ok']
    for cid, at, size in top:
        payload = data[at:at + size]
        name = cid.decode('latin-1')
        if cid == b'LIST':
            name += '/' + payload[0:4].decode('latin-1')
        out.append('chunk %s %d' % (name, size))
        if cid == b'LIST' and payload[0:4] == b'INFO':
            for sid, sat, ssize in chunks(data, at + 4, at + size):
                out.append('info %s %s' % (sid.decode('latin-1'), text(data[sat:sat + ssize])))
        elif cid == b'ruvi':
            # tempo value 0 (integer, fraction in 1e-8) at 16, bar measure at 24, key text at 34
            t0i, t0f, beats, unit = struct.unpack_from('<iiii', payload, 16)
            out.append('ruvi %d %d %d %d %d %s' % (size, t0i, t0f, beats, unit, text(payload[34:64])))
        elif cid == b'dspm':
            version, entry, count = struct.unpack_from('<HHI', payload, 0)
            pairs = [struct.unpack_from('<iI', payload, 8 + i * entry) for i in range(count)]
            out.append('dspm %d %d %d %s' % (version, entry, count,
                                              ' '.join('%d:%d' % p for p in pairs)))
        if cid in (b'dspm', b'zzzz') or (cid == b'LIST' and payload[0:4] == b'xtra'):
            out.append('bytes %s %s' % (name, payload.hex()))
    print('\n'.join(out))


def edit(path):
    data = open(path, 'rb').read()
    body = b''
    for cid, at, size in form(data):
        payload = data[at:at + size]
        if cid == b'dspm':
            payload = struct.pack('<HHI', 1, 12, 2) + struct.pack('<iII', 50, 7, 0xAABBCCDD) + \
                struct.pack('<iII', -5, 9, 0x11223344)
        body += cid + struct.pack('<I', len(payload)) + payload + (b'\0' if len(payload) & 1 else b'')
    body += b'zzzz' + struct.pack('<I', 5) + b'\x01\x02\x03\x04\x05' + b'\0'
    extra = b'xtra' + b'abcd' + struct.pack('<I', 2) + b'\x09\x08'
    body += b'LIST' + struct.pack('<I', len(extra)) + extra
    open(path, 'wb').write(b'RIFF' + struct.pack('<I', 4 + len(body)) + b'KVOR' + body)


if __name__ == '__main__':
    {'walk': walk, 'edit': edit}[sys.argv[1]](sys.argv[2])
