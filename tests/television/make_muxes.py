#!/usr/bin/python3
"""Test transport streams: ffmpeg's mpegts muxer writes three named programmes (video with MPEG
audio, MPEG audio only, video with AC-3), and the service information of a DVB broadcast is put
in beside it, built here field by field: NIT, SDT (a scrambled service, control codes, ISO 6937
accents), EIT present/following and schedule (0x4E, 0x50, 0x51) with short event, extended
event, component and content descriptors, TDT and TOT. CRC_32 by crcmod.

    make_muxes.py <folder>      writes <folder>/services.ts and <folder>/no_eit.ts
"""
import calendar
import os
import subprocess
import sys

import crcmod.predefined

crc32 = crcmod.predefined.mkCrcFun("crc-32-mpeg")

# 2027-01-04 12:00:00 UTC: the broadcast clock of the fixtures.
BROADCAST_UTC = calendar.timegm((2027, 1, 4, 12, 0, 0))
TSID = 1
ONID = 0xFF01  # ffmpeg's defaults
SERVICES = [
    # service id, type, provider, name (as broadcast), free_CA_mode
    (1, 1, b"Movanto", b"Premi\xc1ere Cha\xc3ine \x86Une\x87", 0),
    (2, 2, b"Movanto", b"Radio\x8aDeux", 0),
    (3, 1, b"\x05T\xfcrk Yay\xfdn", b"Kanal Tr\xc8es", 1),
]


def bcd(n):
    return ((n // 10) << 4) | (n % 10)


def mjd_of(t):
    return t // 86400 + 40587


def dvb_time(t):
    s = t % 86400
    return bytes([mjd_of(t) >> 8, mjd_of(t) & 0xFF, bcd(s // 3600), bcd(s // 60 % 60), bcd(s % 60)])


def duration(seconds):
    return bytes([bcd(seconds // 3600), bcd(seconds // 60 % 60), bcd(seconds % 60)])


def descriptor(tag, payload):
    return bytes([tag, len(payload)]) + payload


def long_section(table_id, extension, body, section_number=0, last_section_number=0, version=1):
    length = 5 + len(body) + 4
    head = bytes([table_id, 0xB0 | (length >> 8), length & 0xFF, extension >> 8, extension & 0xFF,
                  0xC1 | (version << 1), section_number, last_section_number])
    data = head + body
    return data + crc32(data).to_bytes(4, "big")


def packets(pid, sections, counter):
    """Each section in its own packets: pointer field 0, stuffed with 0xFF."""
    out = []
    for section in sections:
        payload = b"\x00" + section
        first = True
        while payload:
            chunk, payload = payload[:184], payload[184:]
            head = bytes([0x47, (0x40 if first else 0) | (pid >> 8), pid & 0xFF, 0x10 | (counter.get(pid, 0) & 0x0F)])
            counter[pid] = counter.get(pid, 0) + 1
            out.append(head + chunk + b"\xff" * (184 - len(chunk)))
            first = False
    return out


def nit():
    network = descriptor(0x40, b"Movanto Net")
    service_list = descriptor(0x41, b"".join(sid.to_bytes(2, "big") + bytes([kind]) for sid, kind, *_ in SERVICES))
    # 11.720 GHz, 19.2 E, horizontal, QPSK, 27500 kS/s, FEC 3/4
    satellite = descriptor(0x43, bytes([0x01, 0x17, 0x20, 0x00, 0x01, 0x92, 0x81, 0x02, 0x75, 0x00, 0x03]))
    ts_descriptors = service_list + satellite
    ts_loop = TSID.to_bytes(2, "big") + ONID.to_bytes(2, "big") + bytes([0xF0 | (len(ts_descriptors) >> 8),
                                                                        len(ts_descriptors) & 0xFF]) + ts_descriptors
    body = bytes([0xF0 | (len(network) >> 8), len(network) & 0xFF]) + network
    body += bytes([0xF0 | (len(ts_loop) >> 8), len(ts_loop) & 0xFF]) + ts_loop
    return long_section(0x40, 0x1234, body)


def sdt():
    loop = b""
    for sid, kind, provider, name, scrambled in SERVICES:
        d = descriptor(0x48, bytes([kind, len(provider)]) + provider + bytes([len(name)]) + name)
        flags = 0x80 | (0x10 if scrambled else 0)  # running, free_CA_mode
        loop += sid.to_bytes(2, "big") + bytes([0xFC | 0x02 | 0x01, flags | (len(d) >> 8), len(d) & 0xFF]) + d
    return long_section(0x42, TSID, ONID.to_bytes(2, "big") + b"\xff" + loop)


def short_event(name, text, language=b"fra"):
    return descriptor(0x4D, language + bytes([len(name)]) + name + bytes([len(text)]) + text)


def extended_event(number, last, text, items=()):
    item_bytes = b"".join(bytes([len(d)]) + d + bytes([len(i)]) + i for d, i in items)
    return descriptor(0x4E, bytes([(number << 4) | last]) + b"fra" + bytes([len(item_bytes)]) + item_bytes +
                      bytes([len(text)]) + text)


def event(event_id, start, seconds, descriptors, running=4):
    return (event_id.to_bytes(2, "big") + dvb_time(start) + duration(seconds) +
            bytes([(running << 5) | (len(descriptors) >> 8), len(descriptors) & 0xFF]) + descriptors)


def eit(table_id, sid, events, section_number, last_section_number, segment_last, last_table_id):
    body = TSID.to_bytes(2, "big") + ONID.to_bytes(2, "big") + bytes([segment_last, last_table_id])
    return long_section(table_id, sid, body + b"".join(events), section_number, last_section_number)


def eits():
    t = BROADCAST_UTC
    present = event(0x101, t - 1800, 3600,
                    short_event(b"Le Journal", b"Les nouvelles\x8ade midi") +
                    extended_event(0, 1, b"Premi\xc1ere partie. " * 3) +
                    extended_event(1, 1, b"Seconde partie.", [(b"Pr\xc2esentateur", b"Jean")]) +
                    descriptor(0x50, bytes([0xF2, 0x03, 0x01]) + b"fra") +
                    descriptor(0x54, bytes([0xB3, 0x00, 0x20, 0x00])))
    following = event(0x102, t + 1800, 5400,
                      short_event(b"Le Film", b"Un film en noir et blanc") +
                      descriptor(0x50, bytes([0xF1, 0x03, 0x02]) + b"fra") +
                      descriptor(0x54, bytes([0xB1, 0x00])))
    out = [eit(0x4E, 1, [present], 0, 1, 1, 0x4E), eit(0x4E, 1, [following], 1, 1, 1, 0x4E)]
    radio = event(0x201, t - 600, 1200, short_event(b"Musique", b""))
    out.append(eit(0x4E, 2, [radio], 0, 0, 0, 0x4E))
    # The schedule of service 1: segment 0 holds sections 0 and 1, segment 1 section 8; 0x51 one
    # section a few days on.
    def slot(n, start):
        return event(0x300 + n, start, 3600, short_event(b"Programme %d" % n, b"Texte %d" % n))
    out.append(eit(0x50, 1, [slot(0, t - 1800), slot(1, t + 1800)], 0, 8, 1, 0x51))
    out.append(eit(0x50, 1, [slot(2, t + 5400)], 1, 8, 1, 0x51))
    out.append(eit(0x50, 1, [slot(3, t + 3 * 3600 + 1800)], 8, 8, 8, 0x51))
    out.append(eit(0x51, 1, [slot(4, t + 4 * 86400)], 0, 0, 0, 0x51))
    return out


def tdt_tot():
    tdt = bytes([0x70, 0x70, 0x05]) + dvb_time(BROADCAST_UTC)
    # local time offset: France, region 0, +01:00, change at 2027-03-28 01:00 UTC to +02:00
    lto = descriptor(0x58, b"FRA" + bytes([0x02, 0x01, 0x00]) + dvb_time(calendar.timegm((2027, 3, 28, 1, 0, 0))) +
                     bytes([0x02, 0x00]))
    body = dvb_time(BROADCAST_UTC) + bytes([0xF0 | (len(lto) >> 8), len(lto) & 0xFF]) + lto
    length = len(body) + 4
    data = bytes([0x73, 0x70 | (length >> 8), length & 0xFF]) + body
    return [tdt, data + crc32(data).to_bytes(4, "big")]


def ffmpeg_mux(path):
    subprocess.run(
        ["ffmpeg", "-v", "error", "-y",
         "-f", "lavfi", "-i", "testsrc=size=160x120:rate=25:d=1",
         "-f", "lavfi", "-i", "sine=f=440:d=1",
         "-f", "lavfi", "-i", "sine=f=660:d=1",
         "-map", "0:v", "-map", "1:a", "-map", "2:a", "-map", "0:v", "-map", "1:a",
         "-c:v", "mpeg2video", "-b:v", "200k", "-c:a:0", "mp2", "-c:a:1", "mp2", "-c:a:2", "ac3",
         "-program", "program_num=1:title=one:st=0:st=1",
         "-program", "program_num=2:title=two:st=2",
         "-program", "program_num=3:title=three:st=3:st=4",
         "-mpegts_flags", "system_b", "-f", "mpegts", path],
        check=True)


def build(path, with_eit=True):
    raw = path + ".ffmpeg"
    ffmpeg_mux(raw)
    data = open(raw, "rb").read()
    os.remove(raw)
    own = [data[i:i + 188] for i in range(0, len(data) - 187, 188)]
    # ffmpeg's own SDT goes: the one built here takes its place.
    own = [p for p in own if ((p[1] & 0x1F) << 8 | p[2]) != 0x11]
    counter = {}
    si = packets(0x10, [nit()], counter) + packets(0x11, [sdt()], counter)
    if with_eit:
        si += packets(0x12, eits(), counter)
    si += packets(0x14, tdt_tot(), counter)
    # After the first PAT and PMTs, and again later on (a receiver may come in between); the
    # continuity counters go on.
    again = packets(0x10, [nit()], counter) + packets(0x11, [sdt()], counter)
    if with_eit:
        again += packets(0x12, eits(), counter)
    again += packets(0x14, tdt_tot(), counter)
    middle = len(own) // 2
    out = own[:8] + si + own[8:middle] + again + own[middle:]
    with open(path, "wb") as f:
        f.write(b"".join(out))


def main():
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    build(os.path.join(folder, "services.ts"))
    build(os.path.join(folder, "no_eit.ts"), with_eit=False)


if __name__ == "__main__":
    main()
