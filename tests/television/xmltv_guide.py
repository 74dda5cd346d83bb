#!/usr/bin/env python3
"""XMLTV fixtures for the guide provider, and the check of the day files it leads to.

usage: xmltv_guide.py make FOLDER NOW        writes FOLDER/xmltv/guide.xml (12 channels, 14 days
                                             and one day each side, overlaps, flags, credits,
                                             pictures) and FOLDER/channelidentify.ini
       xmltv_guide.py search XML NOW TEXT    the titles of the filed programmes that hold TEXT (case
                                             folded) in one of the ten searched fields, one a line,
                                             by day, channel and start
       xmltv_guide.py check XML GUIDE NOW    files the programmes of XML, read with xml.etree, into
                                             broadcast days from 05:00 (local time, TZ) as the
                                             guide should, and compares them with the day files of
                                             GUIDE read by guide_day_file.py; exit 1 on a difference

NOW is seconds since 1970. Times use the process's TZ.
"""
import calendar
import json
import os
import sys
import time
import xml.etree.ElementTree as ET

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import guide_day_file  # noqa: E402

CHANNELS = 12
GUIDE_ONLY = 0xFD << 24


def day_start(now, day):
    t = time.localtime(now)
    mday = t.tm_mday - (1 if t.tm_hour < 5 else 0) + day
    return int(time.mktime((t.tm_year, t.tm_mon, mday, 5, 0, 0, 0, 0, -1)))


def stamp(t):
    # Local time with its offset, as XMLTV writes it.
    lt = time.localtime(t)
    offset = calendar.timegm(lt) - t
    sign = "+" if offset >= 0 else "-"
    offset = abs(offset)
    return time.strftime("%Y%m%d%H%M%S", lt) + " %s%02d%02d" % (sign, offset // 3600, offset // 60 % 60)


def make(folder, now):
    xml_folder = os.path.join(folder, "xmltv")
    os.makedirs(xml_folder, exist_ok=True)
    tv = ET.Element("tv", {"generator-info-name": "fixture"})
    for c in range(1, CHANNELS + 1):
        ch = ET.SubElement(tv, "channel", {"id": "c%d.example" % c})
        ET.SubElement(ch, "display-name").text = "Chaîne %d" % c
    picture = os.path.join(xml_folder, "affiche.png")
    with open(picture, "wb") as f:
        f.write(b"\x89PNG fixture")
    for day in range(-1, 15):
        base = day_start(now, day)
        for c in range(1, CHANNELS + 1):
            slots = [(0, 180), (180, 420), (420, 900), (900, 1200), (1200, 1440)]
            for i, (a, b) in enumerate(slots):
                p = ET.SubElement(tv, "programme", {"start": stamp(base + a * 60), "stop": stamp(base + b * 60),
                                                    "channel": "c%d.example" % c})
                ET.SubElement(p, "title", {"lang": "fr"}).text = "Émission %d-%d-%d" % (day, c, i)
                if i == 1:
                    ET.SubElement(p, "sub-title").text = "Épisode"
                    ET.SubElement(p, "desc").text = "Une longue description du jour %d." % day
                    ET.SubElement(p, "desc").text = "Courte."
                    credits = ET.SubElement(p, "credits")
                    ET.SubElement(credits, "director").text = "Agnès V."
                    ET.SubElement(credits, "actor").text = "Jean G."
                    ET.SubElement(credits, "actor").text = "Anna K."
                    ET.SubElement(credits, "presenter").text = "Léa"
                    ET.SubElement(p, "date").text = "1962"
                    ET.SubElement(p, "category").text = "Film"
                    ET.SubElement(p, "category").text = "Drame"
                    # The elements in the order the format's DTD gives them.
                    ET.SubElement(p, "icon", {"src": "file://" + picture})
                    ET.SubElement(p, "country").text = "FR"
                    ET.SubElement(p, "episode-num", {"system": "xmltv_ns"}).text = "1.4.0/1"
                    video = ET.SubElement(p, "video")
                    ET.SubElement(video, "colour").text = "no"
                    ET.SubElement(video, "aspect").text = "16:9"
                    ET.SubElement(p, "premiere")
                    ET.SubElement(ET.SubElement(p, "rating", {"system": "CSA"}), "value").text = "-12"
                    ET.SubElement(ET.SubElement(p, "star-rating"), "value").text = "4/4"
                if i == 3 and c % 3 == 0:
                    ET.SubElement(p, "icon", {"src": "http://example.invalid/x.png"})
                    ET.SubElement(ET.SubElement(p, "star-rating"), "value").text = "2/4"
            if c % 4 == 0:
                # A later correction overlapping two programmes: it replaces both.
                p = ET.SubElement(tv, "programme", {"start": stamp(base + 400 * 60), "stop": stamp(base + 500 * 60),
                                                    "channel": "c%d.example" % c})
                ET.SubElement(p, "title").text = "Flash %d-%d" % (day, c)
    ET.ElementTree(tv).write(os.path.join(xml_folder, "guide.xml"), encoding="UTF-8", xml_declaration=True)
    with open(os.path.join(folder, "channelidentify.ini"), "w", encoding="utf-8") as f:
        f.write("[base]\nNumOfEntrys=%d\n" % CHANNELS)
        for c in range(1, CHANNELS + 1):
            f.write("[Channel%d]\ngistname=Chaîne %d\ndvbname=DVB %d\n" % (c, c, c))


def parse_time(text):
    t = time.strptime(text[:14], "%Y%m%d%H%M%S")
    sign = -1 if text[15] == "-" else 1
    offset = sign * (int(text[16:18]) * 3600 + int(text[18:20]) * 60)
    return calendar.timegm(t) - offset


def expected(xml, now, pictures):
    root = ET.parse(xml).getroot()
    names = {c.get("id"): c.find("display-name").text for c in root.findall("channel")}
    numbers = {names[k]: i + 1 for i, k in enumerate(names)}
    programmes = []
    for p in root.findall("programme"):
        flags = 0x800
        video = p.find("video")
        if video is not None and video.findtext("colour") == "no":
            flags |= 0x2
        if video is not None and video.findtext("aspect") == "16:9":
            flags |= 0x100
        if p.find("premiere") is not None:
            flags |= 0x200
        star = p.findtext("star-rating/value")
        rating = 0
        if star:
            got, of = [int(x) for x in star.split("/")]
            rating = got
            if got >= of:
                flags |= 0x400
        cats = [c.text for c in p.findall("category")]
        descs = [d.text for d in p.findall("desc")]
        credits = p.find("credits")
        texts = {"titc": p.findtext("title") or "", "subc": p.findtext("sub-title") or "",
                 "colc": descs[0] if descs else "", "cosc": descs[1] if len(descs) > 1 else "",
                 "canc": cats[0] if cats else "", "genc": cats[1] if len(cats) > 1 else "",
                 "couc": p.findtext("country") or "", "year": (p.findtext("date") or "")[:4],
                 "regc": ", ".join(d.text for d in credits.findall("director")) if credits is not None else "",
                 "actc": ", ".join(a.text for a in credits.findall("actor")) if credits is not None else "",
                 "modc": ", ".join(a.text for a in credits.findall("presenter")) if credits is not None else ""}
        icon = p.find("icon")
        picture = ""
        if icon is not None and icon.get("src", "").startswith("file://"):
            picture = os.path.join(pictures, os.path.basename(icon.get("src")))
        episode = 0
        ep = p.findtext("episode-num")
        if ep:
            episode = int(ep.split(".")[1]) + 1
        age = p.findtext("rating/value")
        programmes.append({"channel": names[p.get("channel")], "start": parse_time(p.get("start")),
                           "end": parse_time(p.get("stop")), "flags": flags, "rating": rating,
                           "age": int(age.strip("-")) if age else 0, "episode": episode, "picture": picture,
                           "texts": {k: v for k, v in texts.items() if v}})
    days = {}
    for day in range(14):
        start, end = day_start(now, day), day_start(now, day + 1)
        todays = sorted([p for p in programmes if start <= p["start"] < end], key=lambda p: p["start"])
        for p in todays:
            channels = days.setdefault(day, {})
            events = channels.setdefault(p["channel"], [])
            events[:] = [e for e in events if not (e["start"] < p["end"] and e["end"] > p["start"])]
            events.append(p)
            events.sort(key=lambda e: e["start"])
    out = {}
    for day, channels in days.items():
        stem = time.strftime("%Y%m%d", time.localtime(day_start(now, day)))
        out[stem] = [{"id": GUIDE_ONLY | numbers[name], "name": name,
                      "events": [{k: e[k] for k in ("start", "end", "flags", "rating", "age", "episode", "picture",
                                                    "texts")} for e in events]}
                     for name, events in sorted(channels.items(), key=lambda kv: numbers[kv[0]])]
    return out


def check(xml, guide, now):
    want = expected(xml, now, os.path.join(guide, "Pictures"))
    have = {}
    for name in sorted(os.listdir(guide)):
        if name.endswith(".epg"):
            day = guide_day_file.read(os.path.join(guide, name))
            for channel in day:
                for e in channel["events"]:
                    e.pop("picture") if not e["picture"] else None
            have[name[:-4]] = day
    for stem in want:
        for channel in want[stem]:
            for e in channel["events"]:
                if not e["picture"]:
                    e.pop("picture")
    if want != have:
        for stem in sorted(set(want) | set(have)):
            if want.get(stem) != have.get(stem):
                print("day %s differs:\n want %s\n have %s" % (stem, json.dumps(want.get(stem))[:600],
                                                              json.dumps(have.get(stem))[:600]), file=sys.stderr)
                break
        return 1
    print("%d days, %d programmes" % (len(have), sum(len(c["events"]) for d in have.values() for c in d)))
    return 0


SEARCHED = ["titc", "subc", "thec", "cosc", "colc", "actc", "couc", "modc", "regc", "stgc"]


def search(xml, now, text):
    needle = text.casefold()
    for stem, channels in sorted(expected(xml, now, "").items()):
        for channel in channels:
            for e in channel["events"]:
                if any(needle in e["texts"].get(f, "").casefold() for f in SEARCHED):
                    print(e["texts"]["titc"])
    return 0


def main():
    if len(sys.argv) == 5 and sys.argv[1] == "search":
        return search(sys.argv[2], int(sys.argv[3]), sys.argv[4])
    if len(sys.argv) == 4 and sys.argv[1] == "make":
        make(sys.argv[2], int(sys.argv[3]))
        return 0
    if len(sys.argv) == 5 and sys.argv[1] == "check":
        return check(sys.argv[2], sys.argv[3], int(sys.argv[4]))
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main())
