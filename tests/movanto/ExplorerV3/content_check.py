#!/usr/bin/env python3
"""Content folders listed by explorerdemo --screen easy, beside what find and the type table say.

Every content folder gets a file of every known extension and of a few unknown ones, and the
folders "Icons", "icons", "Preview", "Texture_x" and "Sub". What each folder must list is derived
here from `find -maxdepth 1` and the folders' type table; each line's image index from the table
of extension groups. With "showAllFiles" set (crudini) every entry of `find` is listed.
"""
import os
import subprocess
import sys
import tempfile

DEMO = sys.argv[1]

GROUPS = [
    (".wav.mp3.wma.aif.aiff.aifc.mpa.m1a.m2a.ogg", 29),
    (".avi.mov.mpg.woxv.mp2.qt.m1v.m2v.mpeg.dv.raw.dif", 30), (".mp4.3gp", 30),
    (".wmv.asf.vob.m2t.pva.ts.mts.m2ts", 30), (".vis", 40),
    (".bmp.jpg.tif.tga.jpeg.tiff.gif", 31), (".woxb", 31),
    (".dib.rle.jpe.jfif.pcx.png.ppm.pgm.psd.ras.sun.pdp.pcd", 31), (".cda", 44), (".mid", 33),
    (".vfx", 38), (".ttl", 36), (".RTF", 10), (".tpt.tfx", 36), (".VIP", 34), (".OTN", 34),
    (".OYK", 34), (".OVZ", 34), (".OVQ", 34), (".DIP", 47), (".SYN", 42), (".asx.url.cmf", 32),
    (".tak", 43), (".cfx", 45), (".afx", 37), (".ifx", 35), (".3fx", 41), (".snd.LMS", -1),
    (".alb.slq", 34), (".M3D.T3D", 41), (".SIS", -1), (".MTP", 10), (".S3D", 49), (".MIS", 10),
    (".LNK", 9), (".EDL.CTF.FLV", -1), (".OVK", 47), (".DLL", -1), (".MFI.OPJ", 47),
    (".x3d.tod.mod", -1),
]
HIDDEN = ["Icons", "icons", "Preview"]
# setting key, folder below the root, types, hidden folder names
FOLDERS = [
    ("AFXDirectory", "AudioEffects", [".afx", ".tak"], HIDDEN),
    ("IFXDirectory", "VideoEffects", [".ifx", ".tak", ".cfx", ".lnk"], HIDDEN),
    ("SlideDirectory", "Slides", [".vfx", ".avi", ".tak", ".woxv", ".vxx", ".m3d", ".t3d", ".s3d"],
     HIDDEN + ["Texture_"]),
    (None, "Slides/Bild im Bild", [".cfx", ".avi", ".tak"], ["Icons", "Preview"]),
    ("TitleDirectory", "Titles", [".tpt", ".tak", ".tfx"], ["Icons", "Preview"]),
    ("BorderDirectory", "Borders", [".jpg", ".tak", ".tga"], ["Icons", "Preview"]),
    ("VisualsDirectory", "Visuals", [".vis", ".tak"], ["Icons", "Preview"]),
    ("StyleDirectory", "VideoEffects/Styles", [".cfx", ".tfx"], ["Icons", "Preview"]),
    ("VezedarEZDirectory", "VezedarEZ", [".cfx"], ["Icons"]),
    ("EpisodesDirectory", "Episodes", [".ovq"], ["Icons"]),
]
TITLE_TYPES = {".ttl", ".rtf", ".tpt", ".tfx", ".cfx"}

joined = ""
ranges = []
for entries, image in GROUPS:
    start = len(joined)
    joined += entries.lower()
    ranges.append((start, len(joined), image))


def extension(name):
    dot = name.rfind(".")
    return (name if dot < 0 else name[dot:]).lower()


def image_of(name, is_file):
    if not is_file:
        return 7
    ext = extension(name)
    at = joined.find(ext) if ext else -1
    index = -1
    for start, end, image in ranges:
        if start <= at < end:
            index = image
    if index in (-1, 0):
        if "." not in name:
            return 26
        if ext in (".exe", ".bat"):
            return 19
        return None  # by the mime database: not compared
    return index


def find_entries(folder):
    out = subprocess.run(["find", folder, "-mindepth", "1", "-maxdepth", "1", "-printf", "%y\t%f\n"],
                         check=True, capture_output=True, text=True).stdout
    return [tuple(line.split("\t", 1)) for line in out.splitlines()]


def listed(settings, folder):
    out = subprocess.run([DEMO, "--screen", "easy", "--settings", settings, "--list", folder + "/"],
                         check=True, capture_output=True, text=True).stdout
    rows = {}
    for line in out.splitlines():
        cells = line.split("\t")
        rows[cells[3]] = (int(cells[0]), int(cells[9]))
    return rows


def main():
    failures = []
    with tempfile.TemporaryDirectory() as root:
        names = set()
        for entries, _ in GROUPS:
            names.update(entries.lower().split(".")[1:])
        names.update(["vxx", "qqzz", "TAK"])
        settings = os.path.join(root, "settings.ini")
        with open(settings, "w") as f:
            f.write("[Paths]\n")
            for key, sub, _, _ in FOLDERS:
                if key:
                    f.write("%s=%s\n" % (key, os.path.join(root, sub)))
        for _, sub, _, _ in FOLDERS:
            folder = os.path.join(root, sub)
            for d in ["Icons", "icons", "Preview", "Texture_x", "Sub"]:
                os.makedirs(os.path.join(folder, d), exist_ok=True)
            for n in sorted(names):
                open(os.path.join(folder, "clip." + n), "w").close()
            open(os.path.join(folder, "README"), "w").close()

        for _, sub, types, hidden in FOLDERS:
            folder = os.path.join(root, sub)
            want = {}
            for kind, name in find_entries(folder):
                if name.startswith("."):
                    continue
                if kind == "d":
                    if not any(name.startswith(h) for h in hidden):
                        want[name] = 2
                elif extension(name) in types:
                    if sub.startswith("Titles") and extension(name) not in TITLE_TYPES:
                        continue
                    want[name] = 1
            got = listed(settings, folder)
            if set(got) != set(want):
                failures.append("%s: listed %s, find and the table give %s" % (
                    sub, sorted(set(got) - set(want)), sorted(set(want) - set(got))))
            for name, (kind, image) in got.items():
                expected = image_of(name, kind == 1)
                if kind != want.get(name, kind) or (expected is not None and image != expected):
                    failures.append("%s/%s: kind %d image %d, expected %s" % (sub, name, kind, image, expected))

        subprocess.run(["crudini", "--set", settings, "ExplorerV3_Tab0", "showAllFiles", "1"], check=True)
        for _, sub, _, _ in FOLDERS:
            folder = os.path.join(root, sub)
            want = {name for _, name in find_entries(folder) if not name.startswith(".")}
            got = set(listed(settings, folder))
            if got != want:
                failures.append("showAllFiles %s: extra %s, missing %s" % (sub, sorted(got - want),
                                                                         sorted(want - got)))
    for f in failures:
        print(f)
    print("content folders:", "FAILED" if failures else "agree with find and the type table")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
