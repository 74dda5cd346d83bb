#!/usr/bin/python3
"""The parser's records of the test muxes (si_dump) beside three outside readers: si_read.py
(written from the standards' tables) in decoded values, dvbinfo (libdvbpsi) for the PAT, PMT PIDs
and types, SDT ids, flags and names, EIT ids, starts, durations and names and the TOT, and
ffprobe -show_programs for the programmes' PIDs and stream types.

    si_check.py <si_dump> <folder for the muxes>
"""
import json
import os
import re
import shutil
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
PY = "/usr/bin/python3"


def fail(message):
    print("FAIL: " + message)
    sys.exit(1)


def dvbinfo_tables(path):
    out = subprocess.run(["dvbinfo", "-f", path, "-s", "table"], capture_output=True).stdout
    out += subprocess.run(["dvbinfo", "-f", path, "-s", "table"], capture_output=True).stderr
    text = out.decode("latin-1")
    lines = [l for l in text.splitlines() if "packet" not in l or "DEBUG" not in l]
    return "\n".join(lines)


def raw_time(value):
    """dvbinfo prints the 40 bits of MJD and BCD time as one number."""
    mjd = value >> 24
    h, m, s = (value >> 16) & 0xFF, (value >> 8) & 0xFF, value & 0xFF
    bcd = lambda b: (b >> 4) * 10 + (b & 0x0F)
    return (mjd - 40587) * 86400 + bcd(h) * 3600 + bcd(m) * 60 + bcd(s)


def raw_duration(value):
    bcd = lambda b: (b >> 4) * 10 + (b & 0x0F)
    return bcd(value >> 16) * 3600 + bcd((value >> 8) & 0xFF) * 60 + bcd(value & 0xFF)


def check_dvbinfo(dump, path):
    text = dvbinfo_tables(path)
    pat = re.findall(r"\|\s+(\d+) @ pid: 0x[0-9a-f]+ \((\d+)\)", text)
    if sorted([int(a), int(b)] for a, b in pat) != sorted(dump["pat"]["programs"]):
        fail("PAT: dvbinfo %s, parser %s" % (pat, dump["pat"]["programs"]))
    for block in re.split(r"\n\s*PMT: Program Map Table", text)[1:]:
        number = int(re.search(r"Program number : (\d+)", block).group(1))
        pcr = int(re.search(r"PCR_PID\s+: 0x[0-9a-f]+ \((\d+)\)", block).group(1))
        streams = [[int(t, 16), int(p)] for t, p in re.findall(r"\| 0x([0-9a-f]+) @ pid 0x[0-9a-f]+ \((\d+)\)", block)]
        mine = [p for p in dump["pmts"] if p["program"] == number]
        if not mine or mine[0]["pcr_pid"] != pcr or mine[0]["streams"] != streams:
            fail("PMT %d: dvbinfo %s %s, parser %s" % (number, pcr, streams, mine))
    sdt = text[text.index("SDT:"):]
    sdt = sdt[:sdt.index("\n\n")]
    services = re.findall(r"Service id   : 0x([0-9a-f]+).*?EIT schedule : (\w+).*?EIT present  : (\w+).*?"
                          r"Running      : (\d+).*?Free CA      : (\w+)", sdt, re.S)
    if len(services) != len(dump["services"]):
        fail("SDT: dvbinfo %d services, parser %d" % (len(services), len(dump["services"])))
    for (sid, schedule, present, running, free_ca), mine in zip(services, dump["services"]):
        want = [int(sid, 16), schedule == "yes", present == "yes", int(running) != 0, free_ca == "yes"]
        got = [mine["id"], mine["eit_schedule"] == 1, mine["eit_present_following"] == 1, mine["running"] == 1,
               mine["scrambled"] == 1]
        if want != got:
            fail("SDT service: dvbinfo %s, parser %s" % (want, got))
    # The service descriptors as dvbinfo prints their bytes: the plain letters of each name in it.
    names = re.findall(r'\] 0x48 : "(.*?)" \(User Private \| Service\)', sdt, re.S)
    for shown, mine in zip(names, dump["services"]):
        for word in re.findall(r"[A-Za-z]{3,}", mine["name"] + " " + mine["provider"]):
            if word not in shown:
                fail("SDT name: %r not in dvbinfo's %r" % (word, shown))
    eits = re.findall(r"Service id     : (\d+)(.*?)(?=\n  [A-Z]|\Z)", text[text.find("EIT:"):] if "EIT:" in text else "", re.S)
    seen = {}
    for sid, block in eits:
        for eid, start, dur, body in re.findall(r"Event id: (\d+)\s+\| Start time: (\d+)\s+\| Duration: (\d+)(.*?)"
                                                 r"(?=\| Event id|\Z)", block, re.S):
            name = re.search(r'\] 0x4d : "fra.(.*?)"', body, re.S)
            seen[(int(sid), int(eid))] = (raw_time(int(start)), raw_duration(int(dur)), name.group(1) if name else "")
    mine = {(int(sid), e["id"]): e for sid, events in dump["events"].items() for e in events}
    if set(seen) != set(mine):
        fail("EIT events: dvbinfo %s, parser %s" % (sorted(seen), sorted(mine)))
    for key, (start, dur, shown) in seen.items():
        e = mine[key]
        if e["start"] != start or e["duration"] != dur or not shown.startswith(e["name"][:4]):
            fail("EIT event %s: dvbinfo %s %s %r, parser %s %s %r" % (key, start, dur, shown, e["start"],
                                                                        e["duration"], e["name"]))
    tot = re.search(r"TOT: Time Offset Table.*?UTC time\s+: (\d+)", text, re.S)
    if not tot or raw_time(int(tot.group(1))) != dump["tot"]:
        fail("TOT: dvbinfo %s, parser %s" % (tot and raw_time(int(tot.group(1))), dump["tot"]))


def check_ffprobe(dump, path):
    out = subprocess.run(["ffprobe", "-v", "error", "-show_programs", "-of", "json", path], capture_output=True,
                         check=True).stdout
    programs = json.loads(out)["programs"]
    for p in programs:
        mine = [m for m in dump["pmts"] if m["program"] == p["program_num"]]
        pids = [pid for _, pid in mine[0]["streams"]] if mine else None
        if pids != [int(s["id"], 16) for s in p["streams"]] or p["pcr_pid"] != mine[0]["pcr_pid"] or p["pmt_pid"] != dict(
                map(tuple, dump["pat"]["programs"]))[p["program_num"]]:
            fail("ffprobe programme %d: %s, parser %s" % (p["program_num"], p, mine))
        names = [s for s in dump["services"] if s["id"] == p["program_num"]]
        # ffprobe keeps the control codes as characters: the line break a space, the rest out.
        shown = p.get("tags", {}).get("service_name", "").replace("\u008a", " ")
        shown = "".join(c for c in shown if not (ord(c) < 0x20 or 0x7F <= ord(c) <= 0x9F))
        if names and shown != names[0]["name"]:
            fail("ffprobe service name %r, parser %r" % (p.get("tags"), names[0]["name"]))
        kinds = {1: "video", 2: "audio"}
        want = [kinds.get(k) for k, _, _ in names[0]["streams"]] if names else []
        if want and want != [s["codec_type"] for s in p["streams"]]:
            fail("ffprobe stream kinds %s, parser %s" % ([s["codec_type"] for s in p["streams"]], want))


def main():
    dump_program, folder = sys.argv[1], sys.argv[2]
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    try:
        subprocess.run([PY, os.path.join(HERE, "make_muxes.py"), folder], check=True)
        for name in ("services.ts", "no_eit.ts"):
            path = os.path.join(folder, name)
            dump = json.loads(subprocess.run([dump_program, path], capture_output=True, check=True).stdout)
            read = json.loads(subprocess.run([PY, os.path.join(HERE, "si_read.py"), path], capture_output=True,
                                             check=True).stdout)
            for key in ("pat", "pmts", "services", "events", "tot"):
                if dump[key] != read[key]:
                    fail("%s %s:\n parser  %s\n tables  %s" % (name, key, dump[key], read[key]))
            if not dump["services"] or dump["tot"] is None:
                fail(name + ": nothing parsed")
            if name == "services.ts" and not dump["events"]["1"]:
                fail("no events")
            check_dvbinfo(dump, path)
            check_ffprobe(dump, path)
        print("si_check: the parser equals si_read.py, dvbinfo and ffprobe on both muxes")
    finally:
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    main()
