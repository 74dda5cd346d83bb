#!/usr/bin/python3
"""The air of the DVB tuner over transport-stream files, and what outside readers say of it.

    dvb_folder.py make <folder>     two terrestrial multiplexes ("T-506000.ts" from
                                    make_muxes.py, "T-522000.ts" with two more services), a file
                                    shorter than a packet ("T-538000.ts"), the network list
                                    "DVB_T.ini" with its transponder file, and "channels.conf":
                                    the services as a DVBV5 list (from ffprobe) turned into VDR
                                    lines by dvb-format-convert
    dvb_folder.py services <folder> the services of each multiplex by ffprobe -show_programs, as
                                    JSON {"<kHz>": [{sid, name, provider, video, audio, ac3}]}
    dvb_folder.py dvbv5 <folder>    the DVBV5 list read back as JSON
    dvb_folder.py check-scan <folder> <archive> <store>
                                    what a search over the folder's network left in the channel
                                    archive (channel_archive.py) and the store (store_file.py)
                                    beside ffprobe's services: one line per difference
"""
import json
import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import make_muxes  # noqa: E402

SECOND = [(11, 1, b"Regional", b"Canal Onze", 0), (12, 2, b"Regional", b"Radio Douze", 0)]


def second_mux(path):
    # 30 pictures and 50 audio frames of 24 ms: both streams last 1.2 s, so that the multiplex
    # loops without the one running ahead of the other.
    subprocess.run(
        ["ffmpeg", "-v", "error", "-y",
         "-f", "lavfi", "-i", "testsrc=size=160x120:rate=25:d=1.2",
         "-f", "lavfi", "-i", "sine=f=330:d=1.2:sample_rate=48000",
         "-f", "lavfi", "-i", "sine=f=550:d=1.2:sample_rate=48000",
         "-map", "0:v", "-map", "1:a", "-map", "2:a",
         "-c:v", "mpeg2video", "-b:v", "200k", "-c:a", "mp2",
         "-program", "program_num=11:title=onze:st=0:st=1",
         "-program", "program_num=12:title=douze:st=2",
         "-mpegts_transport_stream_id", "2",
         "-mpegts_flags", "system_b", "-f", "mpegts", path],
        check=True)


def make(folder):
    os.makedirs(folder, exist_ok=True)
    make_muxes.build(os.path.join(folder, "T-506000.ts"))
    services, tsid, mux = make_muxes.SERVICES, make_muxes.TSID, make_muxes.ffmpeg_mux
    make_muxes.SERVICES, make_muxes.TSID, make_muxes.ffmpeg_mux = SECOND, 2, second_mux
    try:
        make_muxes.build(os.path.join(folder, "T-522000.ts"), with_eit=False)
    finally:
        make_muxes.SERVICES, make_muxes.TSID, make_muxes.ffmpeg_mux = services, tsid, mux
    with open(os.path.join(folder, "T-538000.ts"), "wb") as f:
        f.write(b"\x47" + bytes(100))
    with open(os.path.join(folder, "DVB_T.ini"), "w") as f:
        f.write("[Base]\nCount=1\n[NETWORK_0]\nNetworkName=Movanto Test\nFile=Movanto.ini\n")
    # The third transponder has a file too short to play, the fourth none.
    with open(os.path.join(folder, "Movanto.ini"), "w") as f:
        f.write("[DVB]\n0=4\n1=506000,8\n2=522000\n3=538000,8\n4=546000,7\n")
    write_dvbv5(folder)


def services(folder):
    out = {}
    for name in sorted(os.listdir(folder)):
        if not (name.startswith("T-") and name.endswith(".ts")) or os.path.getsize(os.path.join(folder, name)) < 188:
            continue
        probe = json.loads(subprocess.run(
            ["ffprobe", "-v", "error", "-show_programs", "-of", "json", os.path.join(folder, name)],
            check=True, capture_output=True).stdout)
        found = []
        for p in probe["programs"]:
            tags = p.get("tags", {})
            video = [s["id"] for s in p["streams"] if s["codec_type"] == "video"]
            mp2 = [s["id"] for s in p["streams"] if s.get("codec_name") == "mp2"]
            ac3 = [s["id"] for s in p["streams"] if s.get("codec_name") == "ac3"]
            found.append({"sid": p["program_num"], "name": tags.get("service_name", ""),
                          "provider": tags.get("service_provider", ""),
                          "video": int(video[0], 16) if video else 0, "audio": int(mp2[0], 16) if mp2 else 0,
                          "ac3": [int(a, 16) for a in ac3]})
        out[name[2:-3]] = found
    return out


def write_dvbv5(folder):
    text = ""
    for khz, found in services(folder).items():
        for s in found:
            if not s["audio"] and not s["ac3"]:
                continue
            audio = " ".join(str(a) for a in ([s["audio"]] if s["audio"] else []) + s["ac3"])
            text += "[%s]\n" % (s["name"] or "s%d" % s["sid"])
            text += "\tSERVICE_ID = %d\n" % s["sid"]
            if s["video"]:
                text += "\tVIDEO_PID = %d\n" % s["video"]
            text += "\tAUDIO_PID = %s\n" % audio
            text += ("\tDELIVERY_SYSTEM = DVBT\n\tFREQUENCY = %d\n\tBANDWIDTH_HZ = 8000000\n"
                     "\tCODE_RATE_HP = 2/3\n\tCODE_RATE_LP = NONE\n\tMODULATION = QAM/16\n"
                     "\tTRANSMISSION_MODE = 8K\n\tGUARD_INTERVAL = 1/4\n\tHIERARCHY = NONE\n"
                     "\tINVERSION = AUTO\n\n") % (int(khz) * 1000)
    dvbv5 = os.path.join(folder, "channels.dvbv5")
    with open(dvbv5, "w") as f:
        f.write(text)
    subprocess.run(["dvb-format-convert", "-I", "DVBV5", "-O", "VDR", dvbv5, os.path.join(folder, "channels.conf")],
                   check=True, capture_output=True)


def dvbv5(folder):
    out, current = [], None
    for line in open(os.path.join(folder, "channels.dvbv5")):
        line = line.strip()
        if line.startswith("["):
            current = {"name": line[1:-1]}
            out.append(current)
        elif "=" in line and current is not None:
            k, v = (x.strip() for x in line.split("=", 1))
            current[k] = v
    return out


def shown(text):
    return "".join(" " if c == "\x8a" else c for c in text if c == "\x8a" or not (ord(c) < 0x20 or 0x7F <= ord(c) <= 0x9F))


def check_scan(folder, archive_path, store_path):
    import channel_archive
    import store_file
    problems = []
    archive = channel_archive.read(archive_path)
    store = store_file.read(store_path)
    expected = services(folder)
    # Tuning words from 1: the network type, the frequency.
    kinds = [tr["tuning"][0] for tr in archive["transponders"]]
    if kinds != [3] * len(kinds):
        problems.append("network types %s" % kinds)
    # Only the multiplexes that play were searched, in the transponder file's order.
    freqs = [str(tr["tuning"][1]) for tr in archive["transponders"]]
    if freqs != list(expected):
        problems.append("transponders %s, ffprobe %s" % (freqs, list(expected)))
    entries = store["entries"]
    # The favourites folder (kind 5) holds copies of channels; the channels are in their bouquets.
    channels = {e["number"]: e for e in entries
                if e["kind"] == 4 and not (e["parent"] >= 0 and entries[e["parent"]]["kind"] == 5)}
    order = [tuple(o) for o in archive["order"]]
    for t, (khz, services_) in enumerate(expected.items()):
        if t >= len(archive["transponders"]):
            break
        programs = archive["transponders"][t]["programs"]
        sids = [p["service_id"] for p in programs]
        if sids != [s["sid"] for s in services_]:
            problems.append("%s: services %s, ffprobe %s" % (khz, sids, [s["sid"] for s in services_]))
            continue
        for i, (p, s) in enumerate(zip(programs, services_)):
            # ffprobe keeps the control codes, which the program drops (the line break a space).
            got = (p["name"], p["provider"], p["video_pid"], p["audio_pid"])
            want = (shown(s["name"]), shown(s["provider"]), s["video"], s["audio"])
            if got != want:
                problems.append("%s/%d: %s, ffprobe %s" % (khz, s["sid"], got, want))
            ac3 = [st[3] for st in p["streams"] if st[0] == 2 and st[1] == 6]
            if ac3 != s["ac3"]:
                problems.append("%s/%d: AC-3 %s, ffprobe %s" % (khz, s["sid"], ac3, s["ac3"]))
            number = (t << 16) | i
            entry = channels.get(number)
            if p["scrambled"]:
                if entry or (t, i) in order:
                    problems.append("%s/%d: scrambled, yet a channel" % (khz, s["sid"]))
                continue
            if not entry or (t, i) not in order:
                problems.append("%s/%d: no channel" % (khz, s["sid"]))
                continue
            parent = entries[entry["parent"]] if entry["parent"] >= 0 else None
            if entry["name"] != p["name"] or not parent or parent["kind"] != 3 or parent["name"] != s["provider"]:
                problems.append("%s/%d: channel %s in %s" % (khz, s["sid"], entry["name"], parent and parent["name"]))
            radio = 0 if s["video"] else 0x80000
            if entry["flags"] & 0x80000 != radio:
                problems.append("%s/%d: flags %#x" % (khz, s["sid"], entry["flags"]))
    for line in problems:
        print(line)


if __name__ == "__main__":
    what, folder = sys.argv[1], sys.argv[2]
    if what == "make":
        make(folder)
    elif what == "services":
        print(json.dumps(services(folder), ensure_ascii=False))
    elif what == "check-scan":
        check_scan(folder, sys.argv[3], sys.argv[4])
    elif what == "dvbv5":
        print(json.dumps(dvbv5(folder), ensure_ascii=False))
