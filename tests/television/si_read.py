#!/usr/bin/python3
"""Service information of a transport stream, read here from the tables of ISO/IEC 13818-1 and
EN 300 468 (PAT, PMT, SDT, EIT, TOT; texts by the standard's character tables), printed in the
JSON form of the program's si_dump.

    si_read.py <file.ts>
"""
import calendar
import json
import sys
import unicodedata

# ISO 6937 non-spacing diacritics (0xC1-0xCF) before a letter.
DIACRITICS = {0xC1: "\u0300", 0xC2: "\u0301", 0xC3: "\u0302", 0xC4: "\u0303", 0xC5: "\u0304", 0xC6: "\u0306",
              0xC7: "\u0307", 0xC8: "\u0308", 0xCA: "\u030A", 0xCB: "\u0327", 0xCD: "\u030B", 0xCE: "\u0328",
              0xCF: "\u030C"}


def crc_ok(section):
    crc = 0xFFFFFFFF
    for b in section:
        crc ^= b << 24
        for _ in range(8):
            crc = ((crc << 1) ^ 0x04C11DB7) & 0xFFFFFFFF if crc & 0x80000000 else (crc << 1) & 0xFFFFFFFF
    return crc == 0


def text(raw):
    """Control codes out (0x8A a space), then the character table of the first byte."""
    table, two = "iso6937", False
    if raw and raw[0] < 0x20:
        sel = raw[0]
        if 1 <= sel <= 0x0B:
            table, raw = "iso8859-%d" % (sel + 4), raw[1:]
        elif sel == 0x10:
            table, raw = "iso8859-%d" % ((raw[1] << 8) | raw[2]), raw[3:]
        elif sel == 0x11:
            table, raw, two = "utf-16-be", raw[1:], True
        elif sel == 0x15:
            table, raw = "utf-8", raw[1:]
        else:
            raw = raw[1:]
    if table == "utf-8":
        s = raw.decode("utf-8", "ignore").replace("\u008a", " ")
        return "".join(c for c in s if not (ord(c) < 0x20 or 0x7F <= ord(c) <= 0x9F))
    if two:
        s = raw.decode("utf-16-be", "ignore").replace("\ue08a", " ").replace("\u008a", " ")
        return "".join(c for c in s if not (ord(c) < 0x20 or 0x7F <= ord(c) <= 0x9F or 0xE080 <= ord(c) <= 0xE09F))
    cleaned = bytes(b for b in raw.replace(b"\x8a", b" ") if not (b < 0x20 or 0x7F <= b <= 0x9F))
    if table != "iso6937":
        return cleaned.decode(table, "ignore")
    out, i = [], 0
    while i < len(cleaned):
        b = cleaned[i]
        if b in DIACRITICS and i + 1 < len(cleaned):
            out.append(unicodedata.normalize("NFC", chr(cleaned[i + 1]) + DIACRITICS[b]))
            i += 2
            continue
        out.append(chr(b) if b < 0x80 else "")
        i += 1
    return "".join(out)


def bcd(b):
    return (b >> 4) * 10 + (b & 0x0F)


def utc(mjd, hh, mm, ss):
    """EN 300 468 Annex C: the date of a modified Julian date."""
    y = int((mjd - 15078.2) / 365.25)
    m = int((mjd - 14956.1 - int(y * 365.25)) / 30.6001)
    d = mjd - 14956 - int(y * 365.25) - int(m * 30.6001)
    k = 1 if m in (14, 15) else 0
    return calendar.timegm((1900 + y + k, m - 1 - 12 * k, d, bcd(hh), bcd(mm), bcd(ss)))


def sections(data):
    """Sections by PID, each table/extension/number once."""
    out, pending, seen = {}, {}, set()

    def finish(pid):
        buf = pending[pid]
        while len(buf) >= 3 and buf[0] != 0xFF:
            length = ((buf[1] & 0x0F) << 8) | buf[2]
            if len(buf) < 3 + length:
                break
            s = bytes(buf[:3 + length])
            key = (pid, s[0], (s[3] << 8) | s[4], s[6]) if s[1] & 0x80 else (pid, s)
            if key not in seen:
                seen.add(key)
                out.setdefault(pid, []).append(s)
            del buf[:3 + length]
        if buf and buf[0] == 0xFF:
            buf.clear()

    for i in range(0, len(data) - 187, 188):
        p = data[i:i + 188]
        if p[0] != 0x47:
            continue
        pid = ((p[1] & 0x1F) << 8) | p[2]
        if 0x20 <= pid < 0x1000:
            continue
        afc = (p[3] >> 4) & 3
        pos = 4 + (1 + p[4] if afc == 3 else 0)
        if afc == 2 or pos >= 188:
            continue
        buf = pending.setdefault(pid, bytearray())
        if p[1] & 0x40:
            pointer = p[pos]
            pos += 1
            if buf:
                buf += p[pos:pos + pointer]
                finish(pid)
            buf[:] = p[pos + pointer:]
        elif buf:
            buf += p[pos:]
        finish(pid)
    return out


def descriptors(b):
    out, i = [], 0
    while i + 2 <= len(b):
        out.append((b[i], b[i + 2:i + 2 + b[i + 1]]))
        i += 2 + b[i + 1]
    return out


def main():
    data = open(sys.argv[1], "rb").read()
    secs = sections(data)
    result = {"pat": None, "pmts": [], "services": [], "events": {}, "tot": None}
    programs = []
    for s in secs.get(0, []):
        if s[0] == 0 and crc_ok(s):
            body = s[8:-4]
            programs = [[(body[j] << 8) | body[j + 1], ((body[j + 2] & 0x1F) << 8) | body[j + 3]]
                        for j in range(0, len(body), 4)]
            result["pat"] = {"transport_stream_id": (s[3] << 8) | s[4], "programs": programs}
    pmts = {}
    for number, pid in programs:
        for s in secs.get(pid, []):
            if s[0] != 2 or not crc_ok(s):
                continue
            pcr = ((s[8] & 0x1F) << 8) | s[9]
            info = ((s[10] & 0x0F) << 8) | s[11]
            j, streams = 12 + info, []
            while j < len(s) - 4:
                es = ((s[j + 3] & 0x0F) << 8) | s[j + 4]
                streams.append({"type": s[j], "pid": ((s[j + 1] & 0x1F) << 8) | s[j + 2],
                                "descriptors": descriptors(s[j + 5:j + 5 + es])})
                j += 5 + es
            program = (s[3] << 8) | s[4]
            pmts[program] = (pcr, streams)
            result["pmts"].append({"program": program, "pcr_pid": pcr,
                                   "streams": [[st["type"], st["pid"]] for st in streams]})
    for s in secs.get(0x11, []):
        if s[0] != 0x42 or not crc_ok(s):
            continue
        j = 11
        while j < len(s) - 4:
            sid = (s[j] << 8) | s[j + 1]
            loop = ((s[j + 3] & 0x0F) << 8) | s[j + 4]
            name = provider = ""
            for tag, d in descriptors(s[j + 5:j + 5 + loop]):
                if tag == 0x48:
                    provider = text(d[2:2 + d[1]])
                    n = 2 + d[1]
                    name = text(d[n + 1:n + 1 + d[n]])
            pcr, streams = pmts.get(sid, (0, []))
            kinds, video, audio = [], 0, 0
            for st in streams:
                ac3 = any(tag == 0x6A for tag, _ in st["descriptors"])
                kind = 1 if st["type"] in (1, 2, 0x1B) else 2 if st["type"] in (3, 4) or ac3 else -1
                kinds.append([kind, st["type"], st["pid"]])
                if st["type"] in (1, 2, 0x1B) and not video:
                    video = st["pid"]
                if st["type"] in (3, 4) and not audio:
                    audio = st["pid"]
            result["services"].append({
                "id": sid, "eit_schedule": (s[j + 2] >> 1) & 1, "eit_present_following": s[j + 2] & 1,
                "running": 1 if s[j + 3] >> 5 else 0, "scrambled": (s[j + 3] >> 4) & 1,
                "name": name if sid in pmts else "", "provider": provider if sid in pmts else "",
                "video_pid": video, "audio_pid": audio, "streams": kinds})
            j += 5 + loop
    for service in result["services"]:
        events, seen = [], set()
        for s in secs.get(0x12, []):
            if not (0x4E <= s[0] <= 0x6F) or not crc_ok(s) or ((s[3] << 8) | s[4]) != service["id"]:
                continue
            j = 14
            while j < len(s) - 4:
                eid = (s[j] << 8) | s[j + 1]
                start = utc((s[j + 2] << 8) | s[j + 3], s[j + 4], s[j + 5], s[j + 6])
                duration = bcd(s[j + 7]) * 3600 + bcd(s[j + 8]) * 60 + bcd(s[j + 9])
                loop = ((s[j + 10] & 0x0F) << 8) | s[j + 11]
                flags = 0x10 if s[j + 10] & 0x10 else 0
                name = short = extended = ""
                for tag, d in descriptors(s[j + 12:j + 12 + loop]):
                    if tag == 0x4D:
                        name = text(d[4:4 + d[3]])
                        n = 4 + d[3]
                        short = text(d[n + 1:n + 1 + d[n]])
                    elif tag == 0x4E:
                        n = 5 + d[4]
                        extended += text(d[n + 1:n + 1 + d[n]])
                    elif tag == 0x50:
                        v = ((d[0] & 0x0F) << 8) | d[1]
                        flags |= {0x0241: 0x20, 0x0203: 0x40, 0x0205: 0x80}.get(v, 0)
                        if (v >> 8) == 4 and (v & 0xFF) <= 0x7F:
                            flags |= 0x80
                        if (v >> 8) == 1 and (v & 0xFF) in (2, 3, 4, 6, 7, 8, 0xA, 0xB, 0xC, 0xE, 0xF, 0x10):
                            flags |= 0x100
                    elif tag == 0x54:
                        for c in d[0::2]:
                            flags |= {0xB1: 0x02, 0xB3: 0x200}.get(c, 0)
                if eid not in seen:
                    seen.add(eid)
                    events.append({"id": eid, "start": start, "duration": duration, "name": name, "short": short,
                                   "extended": extended, "flags": flags})
                j += 12 + loop
        result["events"][str(service["id"])] = events
    for s in secs.get(0x14, []):
        if s[0] == 0x73 and crc_ok(s):
            result["tot"] = utc((s[3] << 8) | s[4], s[5], s[6], s[7])
    json.dump(result, sys.stdout, ensure_ascii=False, indent=1)
    print()


if __name__ == "__main__":
    main()
