#!/usr/bin/python3
"""A sound-pool tree made by outside tools, and what the catalogue must find in it, derived here
from the naming and ordering rules of the pools and read back by outside readers.

- sox: loops bass1..7 (16-bit mono) and pad1..7 (24-bit stereo, 44.1 kHz), each its own sine,
  intro and end parts ("bassintro", "bassend", "legend1" is an end part), loops without variants;
  oggenc: Ogg loops; ffmpeg: an MP3 (no pool media) and an AVI variant (the folder then has no
  harmonies); a "Construction_Set" with parts; a pool of 40 instrument folders; "BPM.inf" written by
  configparser.
- Expected: the pools (without the ones that hold no instrument folder), each pool's instrument
  folders after the reorder rule, each folder's loops with their harmony count, and the length and
  rate of every media file (soxi for WAVE, mutagen for Ogg, ffprobe for AVI).

Usage: make_fixture_pool.py ROOT OUT.txt   (writes lines "pool", "inst", "loop", "file")"""

import configparser
import os
import subprocess
import sys

from mutagen.oggvorbis import OggVorbis


def sox(path, rate, channels, bits, seconds, frequency):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    subprocess.run(["sox", "-n", "-r", str(rate), "-c", str(channels), "-b", str(bits), path, "synth", str(seconds),
                    "sine", str(frequency), "vol", "0.3"], check=True, timeout=60)


def make(root):
    techno = os.path.join(root, "Pools", "Techno")
    house = os.path.join(root, "Pools", "House")
    many = os.path.join(root, "Pools", "Many")
    os.makedirs(os.path.join(root, "Pools", "Empty", "Docs"))
    open(os.path.join(root, "Pools", "Empty", "Docs", "readme.txt"), "w").close()
    for h in range(1, 8):
        sox(os.path.join(techno, "Bass", f"bass{h}.wav"), 48000, 1, 16, 0.5, 100 + 20 * h)
        sox(os.path.join(techno, "Synth Pads", f"pad{h}.wav"), 44100, 2, 24, 0.25, 600 + 50 * h)
    for name in ("bassintro.wav", "bassend.wav", "legend1.wav", "slap_.wav", "slapa.wav"):
        sox(os.path.join(techno, "Bass", name), 48000, 1, 16, 0.2, 300)
    for h in (1, 2, 3):
        sox(os.path.join(techno, "Drumloops", f"beat{h}.wav"), 32000, 2, 16, 0.3, 900)
    subprocess.run(["ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                    "testsrc=size=64x48:rate=10:duration=1", "-c:v", "mjpeg", os.path.join(techno, "Drumloops",
                                                                                           "beat4.avi")],
                   check=True, timeout=60)
    subprocess.run(["ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                    "sine=frequency=440:sample_rate=44100:duration=1", os.path.join(techno, "Drumloops", "song.mp3")],
                   check=True, timeout=60)
    for h in (1, 2, 3):
        wav = os.path.join(house, "Vocals", f"oh{h}.wav")
        sox(wav, 44100, 1, 16, 0.4, 500 + h)
        subprocess.run(["oggenc", "-Q", "-o", os.path.join(house, "Vocals", f"ah{h}.ogg"), wav], check=True, timeout=60)
    for part in ("Part A", "Part B"):
        sox(os.path.join(house, "Construction_Set", part, "cs1.wav"), 48000, 1, 16, 0.1, 700)
    os.makedirs(os.path.join(house, "Construction_Set", "Part C"))
    for i in range(40):
        sox(os.path.join(many, f"Inst{i:02d}", "x1.wav"), 48000, 1, 16, 0.05, 200)
    for pool, bpm in ((techno, "128"), (house, "100.5")):
        ini = configparser.ConfigParser()
        ini.optionxform = str
        ini["Tempo"] = {"BPM": bpm}
        ini["HarmonyTable"] = {"Scale": "Dur"}
        if pool == house:
            ini["HarmonyTable"]["InstrumentsWithoutHarmonies"] = "Voc*"
        with open(os.path.join(pool, "BPM.inf" if pool == techno else "bpm.INF"), "w") as f:
            ini.write(f, space_around_delimiters=False)


MEDIA = ("wav", "tak", "avi", "woxv", "ogg")


def is_media(name):
    return "." in name and name.rsplit(".", 1)[1].lower() in MEDIA


def folder_has_media(folder):
    return any(is_media(n) for n in os.listdir(folder))


def listed(folder):
    """A folder's names in the order the program's folder search lists them: NTFS's, bytes
    compared with a-z read as A-Z."""
    return sorted(os.listdir(folder), key=lambda n: n.encode().upper())


def subfolders(folder):
    return [n for n in listed(folder) if os.path.isdir(os.path.join(folder, n))]


def move(instruments, name, prefix, part, position):
    if not 0 <= position < len(instruments):
        return False
    found = -1
    for i, inst in enumerate(instruments):
        if inst.lower() == name.lower():
            found = i
            break
        if prefix and inst.lower().startswith(prefix.lower()):
            found = i
        elif part and found == -1 and part.lower() in inst.lower():
            found = i
    if found not in (-1, position):
        instruments[found], instruments[position] = instruments[position], instruments[found]
    return found != -1


def instruments_of(pool):
    out, construction = [], False
    for name in subfolders(pool)[:32]:
        if name.lower() == "construction_set":
            construction = True
        if len(out) < 32 and folder_has_media(os.path.join(pool, name)):
            out.append(name)
    if construction:
        cs = os.path.join(pool, "Construction_Set")
        for name in subfolders(cs):
            if len(out) < 32 and folder_has_media(os.path.join(cs, name)):
                out.append("Construction_Set/" + name)
    if not out:
        return out
    drums = move(out, "Drums", "Drum", "Drum", 0) or move(out, "Beat", "Beat", "Beat", 0) or \
        move(out, "Perc", "Perc", None, 0)
    if not drums:
        move(out, "Scratch", "Scratch", "Scratch", 0)
    move(out, "Bass", "Bass", "Bass", 1)
    move(out, "Harmony", "Harmon", None, 2)
    move(out, "Melody", "Melod", None, 3)
    move(out, "Vocals", "Vocal", "Vocal", 4)
    return out


def base_of(name):
    """The naming rule: a last letter or digit before the dot is the variant, else none."""
    stem = name.rsplit(".", 1)[0].lower()
    return stem[:-1] if stem and (stem[-1].isdigit() or "a" <= stem[-1] <= "z") else stem


def loops_of(folder, without):
    files = [n for n in os.listdir(folder) if is_media(n) and "intro" not in n.lower() and "end" not in n.lower()]
    bases = sorted({base_of(n) for n in files}, key=str.lower)
    variants = {b: sorted((f for f in files if f.rsplit(".", 1)[0][:-1].lower() == b), key=str.lower) for b in bases}

    def count(b):
        v = variants[b]
        if any(not ("1" <= f.rsplit(".", 1)[0][-1] <= "7") for f in v) or len(v) < 3:
            return 0
        return len(v)

    capable = False
    if not any(os.path.basename(folder).lower().startswith(p.lower().rstrip("*")) for p in without):
        for b in bases:
            if any(f.rsplit(".", 1)[1].lower()[:3] in ("avi", "bmp") for f in variants[b]):
                capable = False
                break
            marks = {f.rsplit(".", 1)[0][-1] for f in variants[b]}
            if {"1", "2", "3"} <= marks and not (marks - set("1234567")):
                capable = True
    if capable:
        bases.sort(key=lambda b: -count(b))  # stable: equal counts keep their order
    return [(b, count(b) if capable else 0) for b in bases]


def length_of(path):
    ext = path.rsplit(".", 1)[1].lower()
    if ext == "wav":
        frames = int(subprocess.run(["soxi", "-s", path], capture_output=True, text=True, check=True).stdout)
        rate = int(subprocess.run(["soxi", "-r", path], capture_output=True, text=True, check=True).stdout)
        return frames, rate
    if ext == "ogg":
        info = OggVorbis(path).info
        return round(info.length * info.sample_rate), info.sample_rate
    return None


def main(root, out):
    make(root)
    lines = []
    pools_root = os.path.join(root, "Pools")
    pools = [p for p in subfolders(pools_root) if instruments_of(os.path.join(pools_root, p))][:16]
    for p in pools:
        lines.append(f"pool\t{p}")
        pool = os.path.join(pools_root, p)
        without = []
        for name in ("BPM.inf", "bpm.INF"):
            if os.path.exists(os.path.join(pool, name)):
                ini = configparser.ConfigParser()
                ini.read(os.path.join(pool, name))
                without = [x for x in ini.get("HarmonyTable", "InstrumentsWithoutHarmonies", fallback="").split(";")
                           if x]
        for i, inst in enumerate(instruments_of(pool)):
            lines.append(f"inst\t{p}\t{i}\t{inst}")
            folder = os.path.join(pool, inst)
            for k, (base, count) in enumerate(loops_of(folder, without)):
                lines.append(f"loop\t{p}\t{i}\t{k}\t{base}\t{count}")
            for name in sorted(os.listdir(folder)):
                path = os.path.join(folder, name)
                if is_media(name) and length_of(path):
                    frames, rate = length_of(path)
                    lines.append(f"file\t{path}\t{frames}\t{rate}")
    with open(out, "w") as f:
        f.write("\n".join(lines) + "\n")
    return 0


if __name__ == "__main__":
    if len(sys.argv) != 3:
        print(__doc__)
        sys.exit(2)
    sys.exit(main(sys.argv[1], sys.argv[2]))
