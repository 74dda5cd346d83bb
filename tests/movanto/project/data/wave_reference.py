# WAVE files for the wave project tests, walked from the RIFF and WAVE format tables with struct
# alone (Python's wave module takes neither extensible headers nor cut files).
#   wave_reference.py values IN OUT  - OUT: "frames channels" and then one double per value
#   wave_reference.py odd IN OUT     - IN with a chunk of odd size (and its pad byte) before "data"
#   wave_reference.py cut IN OUT FRACTION riff|keep - IN cut inside its data; "riff" sets the RIFF
#                                                    size to the cut length, "keep" leaves it
import struct
import sys

PCM_GUID_TAIL = bytes.fromhex('000000001000800000aa00389b71')


def chunks(d):
    end = min(len(d), 8 + struct.unpack('<I', d[4:8])[0])
    i = 12
    while i + 8 <= end:
        cid, size = d[i:i + 4], struct.unpack('<I', d[i + 4:i + 8])[0]
        yield i, cid, size
        i += 8 + size + (size & 1)


def values(d):
    assert d[0:4] == b'RIFF' and d[8:12] == b'WAVE'
    fmt = data = None
    for i, cid, size in chunks(d):
        if cid == b'fmt ':
            fmt = d[i + 8:i + 8 + size]
        elif cid == b'data':
            data = d[i + 8:i + 8 + size]  # a slice ends where the file ends
            break
    tag, channels, _, _, align, bits = struct.unpack('<HHIIHH', fmt[:16])
    if tag == 0xFFFE:
        assert fmt[26:40] == PCM_GUID_TAIL
        tag = struct.unpack('<H', fmt[24:26])[0]
    frames = len(data) // align
    n = frames * channels
    width = align // channels
    raw = [data[k * width:(k + 1) * width] for k in range(n)]
    if bits == 8:
        out = [b[0] - 128 for b in raw]
    elif bits == 16:
        out = [int.from_bytes(b, 'little', signed=True) for b in raw]
    elif bits == 24:
        out = [int.from_bytes(b, 'little', signed=True) for b in raw]
    elif tag == 1:
        # 32-bit integers as the floats of full scale 1.0 they stand for
        out = [struct.unpack('<f', struct.pack('<f', int.from_bytes(b, 'little', signed=True) / 2**31))[0]
               for b in raw]
    else:
        out = [struct.unpack('<f', b)[0] for b in raw]
    return frames, channels, out


def main():
    mode, src, dst = sys.argv[1:4]
    d = open(src, 'rb').read()
    if mode == 'values':
        frames, channels, out = values(d)
        with open(dst, 'wb') as f:
            f.write(b'%d %d\n' % (frames, channels))
            f.write(struct.pack('<%dd' % len(out), *out))
    elif mode == 'odd':
        at = next(i for i, cid, _ in chunks(d) if cid == b'data')
        extra = b'odd ' + struct.pack('<I', 5) + b'abcde' + b'\0'
        d = d[:at] + extra + d[at:]
        d = d[:4] + struct.pack('<I', len(d) - 8) + d[8:]
        open(dst, 'wb').write(d)
    elif mode == 'cut':
        fraction, riff = float(sys.argv[4]), sys.argv[5]
        at, size = next((i, s) for i, cid, s in chunks(d) if cid == b'data')
        d = d[:at + 8 + int(size * fraction)]
        if riff == 'riff':
            d = d[:4] + struct.pack('<I', len(d) - 8) + d[8:]
        open(dst, 'wb').write(d)


main()
