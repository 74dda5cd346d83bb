#!/usr/bin/env python3
"""Checks a Blu-ray clip stream from outside: 192-byte source packets, CRC-32/MPEG-2 of every
PAT/PMT/SIT section, continuity counters per PID and rising arrival time stamps.
Prints one line 'OK packets=N sections=N pmt=type:pid,...' or the first fault, exit code 1."""
import struct
import sys


def crc32_mpeg2(data):
    crc = 0xFFFFFFFF
    for byte in data:
        crc ^= byte << 24
        for _ in range(8):
            crc = ((crc << 1) ^ 0x04C11DB7) if crc & 0x80000000 else (crc << 1)
            crc &= 0xFFFFFFFF
    return crc


def fail(text):
    print("FAIL " + text)
    sys.exit(1)


def main(path):
    data = open(path, "rb").read()
    if len(data) == 0 or len(data) % 6144:
        fail("size %d is not a whole number of 32-packet units" % len(data))
    count = len(data) // 192
    last_cc = {}
    last_ats = None
    sections = 0
    pmt = []
    seen_null = False
    for i in range(count):
        sp = data[i * 192:(i + 1) * 192]
        (header,) = struct.unpack(">I", sp[:4])
        if header >> 30:
            fail("packet %d: copy permission bits set" % i)
        ats = header & 0x3FFFFFFF
        p = sp[4:]
        if p[0] != 0x47:
            fail("packet %d: no sync byte" % i)
        pusi = (p[1] >> 6) & 1
        pid = ((p[1] & 0x1F) << 8) | p[2]
        afc = (p[3] >> 4) & 3
        cc = p[3] & 15
        if pid == 0x1FFF:
            seen_null = True
        elif seen_null:
            fail("packet %d: data after the closing null packets" % i)
        if last_ats is not None:
            step = (ats - last_ats) % (1 << 30)
            if step >= (1 << 29) or (step == 0 and pid != 0x1FFF):
                fail("packet %d: arrival time %d after %d" % (i, ats, last_ats))
        last_ats = ats
        if afc & 1 and pid != 0x1FFF:
            if pid in last_cc and cc != (last_cc[pid] + 1) & 15:
                fail("packet %d: PID 0x%04X continuity %d after %d" % (i, pid, cc, last_cc[pid]))
            last_cc[pid] = cc
        pos = 4
        if afc & 2:
            pos += 1 + p[4]
        if pid in (0x0000, 0x0100, 0x001F):
            if not pusi or afc != 1:
                fail("packet %d: table packet without unit start" % i)
            start = pos + 1 + p[pos]
            length = ((p[start + 1] & 0x0F) << 8) | p[start + 2]
            section = p[start:start + 3 + length]
            if len(section) != 3 + length or start + 3 + length > 188:
                fail("packet %d: section does not fit its packet" % i)
            if crc32_mpeg2(section) != 0:
                fail("packet %d: CRC of table 0x%02X is wrong" % (i, section[0]))
            sections += 1
            if section[0] == 0x02 and not pmt:
                info = ((section[10] & 0x0F) << 8) | section[11]
                k = 12 + info
                while k < len(section) - 4:
                    es_pid = ((section[k + 1] & 0x1F) << 8) | section[k + 2]
                    pmt.append("%02x:%04x" % (section[k], es_pid))
                    k += 5 + (((section[k + 3] & 0x0F) << 8) | section[k + 4])
    if sections == 0:
        fail("no program tables")
    print("OK packets=%d sections=%d pmt=%s" % (count, sections, ",".join(pmt)))


if __name__ == "__main__":
    main(sys.argv[1])
