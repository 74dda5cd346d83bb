#!/usr/bin/python3
"""The standard title templates walked chunk by chunk with struct, from the object-file tables
(RIFF form "KVOR": header "STFX" of 1804 bytes, "LIST"/"phys" with "file" records of 2296 bytes,
"LIST"/"objs" with "objc" of 324 bytes, "titl" of 136 bytes and the RTF "ttxt"), the text read by
unrtf; and the committed folder is what the writer makes now. With a decoration folder, the
title decorations the program ships are walked the same way, their names and minimum lengths read
by configparser, and the folder compared with the writer's too.

    title_template_check.py TITLE_FOLDER WRITER [DECORATION_FOLDER]
"""

import configparser

import filecmp
import os
import struct
import subprocess
import sys
import tempfile

TEMPLATES = ("title.tfx", "ticker1.tfx", "font example.tfx")
EXPECTED_TEXT = {
    "title.tfx": "Titre",
    "ticker1.tfx": "Bandeau défilant",
    "font example.tfx": "Exemple de police",
}
# The object's movement word: the ticker runs across from right to left, the others stand still.
EXPECTED_MOTION = {"title.tfx": 0, "ticker1.tfx": 0x10, "font example.tfx": 0}
# The shipped decorations by group folder: file: (text, display name, minimum length or None).
EXPECTED_DECORATIONS = {
    "Textes": {
        "anniversaire.tfx": ("Joyeux anniversaire !", "Joyeux anniversaire", None),
        "vacances.tfx": ("Bonnes vacances", "Bonnes vacances", None),
        "fin.tfx": ("Fin", "Fin", 2),
    },
    "Bulles": {
        "bravo.tfx": ("Bravo !", "Bravo !", None),
        "ouah.tfx": ("Ouah !", "Ouah !", None),
        "merci.tfx": ("Merci", "Merci", None),
    },
}
for group in EXPECTED_DECORATIONS.values():
    for file, (shown, _, _) in group.items():
        EXPECTED_TEXT[file] = shown
        EXPECTED_MOTION[file] = 0


def fail(path, message):
    raise SystemExit("%s: %s" % (os.path.basename(path), message))


def chunks(path, data, start, end):
    """(id, list type or None, payload start, payload size) of the chunks in [start, end)."""
    out = []
    at = start
    while at < end:
        if at + 8 > end:
            fail(path, "chunk header cut at %d" % at)
        ckid, size = struct.unpack_from("<4sI", data, at)
        payload = at + 8
        if payload + size > end:
            fail(path, "chunk %r at %d runs past its form" % (ckid, at))
        kind = data[payload:payload + 4] if ckid in (b"RIFF", b"LIST") else None
        out.append((ckid, kind, payload, size))
        at = payload + size + (size & 1)
    return out


def text(data, offset, width):
    raw = data[offset:offset + width]
    return raw.split(b"\0", 1)[0].decode("cp1252")


def check(path):
    data = open(path, "rb").read()
    top = chunks(path, data, 0, len(data))
    if len(top) != 1 or top[0][0] != b"RIFF" or top[0][1] != b"KVOR":
        fail(path, "no RIFF form KVOR")
    _, _, form, form_size = top[0]
    inner = chunks(path, data, form + 4, form + form_size)
    ids = [(c[0], c[1]) for c in inner]
    if ids[0] != (b"STFX", None):
        fail(path, "the first chunk is %r, not the title header" % (ids[0],))
    _, _, header, header_size = inner[0]
    if header_size != 1804:
        fail(path, "title header of %d bytes" % header_size)
    length, tracks, _, rate, kind = struct.unpack_from("<qiiii", data, header)
    if kind != 15 or rate <= 0 or length <= 0 or tracks < 1:
        fail(path, "header kind %d, rate %d, length %d, tracks %d" % (kind, rate, length, tracks))

    phys = [c for c in inner if c[:2] == (b"LIST", b"phys")]
    objs = [c for c in inner if c[:2] == (b"LIST", b"objs")]
    if len(phys) != 1 or len(objs) != 1 or ids.index((b"LIST", b"phys")) > ids.index((b"LIST", b"objs")):
        fail(path, "one media list before one object list wanted: %r" % ids)
    records = chunks(path, data, phys[0][2] + 4, phys[0][2] + phys[0][3])
    if [(c[0], c[3]) for c in records] != [(b"file", 2296)]:
        fail(path, "media list %r" % [(c[0], c[3]) for c in records])
    rec = records[0][2]
    name = os.path.basename(path)
    if text(data, rec + 1780, 256) != name or text(data, rec + 1520, 260) != "":
        fail(path, "the media is %r in %r, not the template itself beside it"
             % (text(data, rec + 1780, 256), text(data, rec + 1520, 260)))
    if text(data, rec + 130, 98) != name:
        fail(path, "short name %r" % text(data, rec + 130, 98))
    (media_kind,) = struct.unpack_from("<h", data, rec + 258)
    if media_kind != 5:
        fail(path, "media kind %d, not a title" % media_kind)

    parts = chunks(path, data, objs[0][2] + 4, objs[0][2] + objs[0][3])
    names = [c[0] for c in parts]
    if names[:4] != [b"objc", b"titl", b"ttxt", b"otrn"] or parts[0][3] != 324 or parts[1][3] != 136:
        fail(path, "object chunks %r" % [(c[0], c[3]) for c in parts])
    obj = parts[0][2]
    phys_index, sample, start_sample, end_sample = struct.unpack_from("<iiii", data, obj)
    start, end = struct.unpack_from("<qq", data, obj + 16)
    (flags,) = struct.unpack_from("<I", data, obj + 48)
    orig_start, orig_end = struct.unpack_from("<ii", data, obj + 316)
    if phys_index != 0 or sample != 0 or not (0 <= start < end) or end - start != length:
        fail(path, "object of media %d, sample %d, time %d..%d" % (phys_index, sample, start, end))
    if orig_end - 1 > length and not flags & 0x40:
        fail(path, "object beyond its title's length without loop")
    if not text(data, obj + 120, 32):
        fail(path, "object without name")
    (motion,) = struct.unpack_from("<I", data, obj + 156)
    if motion != EXPECTED_MOTION[name]:
        fail(path, "movement word 0x%x, expected 0x%x" % (motion, EXPECTED_MOTION[name]))
    (record_size,) = struct.unpack_from("<I", data, parts[1][2])
    if record_size != 136:
        fail(path, "title record says %d bytes" % record_size)
    pos_x, pos_y = struct.unpack_from("<ff", data, parts[1][2] + 60)
    if not (0.0 <= pos_x <= 1.0 and 0.0 <= pos_y <= 1.0):
        fail(path, "title position %f %f" % (pos_x, pos_y))
    rtf = data[parts[2][2]:parts[2][2] + parts[2][3]]
    with tempfile.NamedTemporaryFile(suffix=".rtf") as f:
        f.write(rtf)
        f.flush()
        shown = subprocess.run(["unrtf", "--text", f.name], capture_output=True, check=True).stdout
    lines = [l for l in shown.decode("cp1252", "replace").splitlines() if l and not l.startswith(("###", "---"))]
    if lines != [EXPECTED_TEXT[name]]:
        fail(path, "unrtf reads %r" % lines)


def same_files(committed, fresh, names, writer):
    for name in names:
        if not filecmp.cmp(os.path.join(committed, name), os.path.join(fresh, name), shallow=False):
            raise SystemExit("%s differs from what %s writes now" % (name, os.path.basename(writer)))


def ini(path):
    c = configparser.ConfigParser(interpolation=None)
    if not c.read(path, encoding="utf-8"):
        raise SystemExit("%s cannot be read" % path)
    return c


def check_decorations(folder):
    groups = ini(os.path.join(folder, "translation.ini"))
    for group, files in EXPECTED_DECORATIONS.items():
        if not groups.has_section(group):
            raise SystemExit("no name for the decoration group %s" % group)
        names = ini(os.path.join(folder, group, "translation.ini"))
        shipped = sorted(f for f in os.listdir(os.path.join(folder, group)) if f.lower().endswith(".tfx"))
        if shipped != sorted(files):
            raise SystemExit("group %s holds %r" % (group, shipped))
        for file, (_, shown, seconds) in files.items():
            check(os.path.join(folder, group, file))
            base = os.path.splitext(file)[0]
            if names.get(base, "name", fallback=None) != shown or \
                    names.getint(base, "min_length", fallback=None) != seconds:
                raise SystemExit("%s: named %r, minimum length %r" % (
                    file, names.get(base, "name", fallback=None), names.get(base, "min_length", fallback=None)))
            if not os.path.isfile(os.path.join(folder, group, "icons", base + ".jpg")):
                raise SystemExit("%s has no icon" % file)


def main():
    folder, writer = sys.argv[1], sys.argv[2]
    decorations = sys.argv[3] if len(sys.argv) > 3 else None
    for name in TEMPLATES:
        check(os.path.join(folder, name))
    if decorations:
        check_decorations(decorations)
    with tempfile.TemporaryDirectory() as fresh:
        titles, shipped = os.path.join(fresh, "titles"), os.path.join(fresh, "decorations")
        subprocess.run(["/usr/bin/python3", writer, titles, shipped], check=True)
        same_files(folder, titles, TEMPLATES, writer)
        if decorations:
            for group, files in EXPECTED_DECORATIONS.items():
                same_files(decorations, shipped, ["translation.ini"] + [
                    os.path.join(group, f) for f in list(files) + ["translation.ini"]], writer)
    print("templates follow the tables")


if __name__ == "__main__":
    main()
