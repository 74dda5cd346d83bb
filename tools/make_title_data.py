#!/usr/bin/python3
"""Writes the standard title folder into resources/Titles/standard/ (or the folder given as the
first argument): the title templates "title.tfx", "ticker1.tfx" and "font example.tfx", the side
files "presetinfo.ini" (minimum lengths) and "translation.ini" (display names), and the 48 x 36
thumbnails of "Icons/". Run without arguments, or given a second folder, it also writes the
decorations the program ships (resources/skin/mainscreen/easyfx/decorations/): a folder per
decoration group with its title decorations, their "translation.ini" (names and minimum lengths)
and "icons/", and the groups' names in the "translation.ini" beside the folders.

    make_title_data.py [TITLE_FOLDER [DECORATION_FOLDER]]

A template is a RIFF form "KVOR" holding one title object: the title header chunk "STFX" (the
1804-byte arrangement header), the media list "LIST"/"phys" with one "file" record (2296 bytes)
that names the template itself, without folder, as the title's media, and the object's
"LIST"/"objs" with "objc" (324 bytes), "titl" (136 bytes), "ttxt" (the RTF text), "otrn" and
"usgr". Every field is little-endian; bytes not written are zero.

The thumbnails are drawn with numpy as binary PPM and turned into baseline JPEG by ffmpeg, so the
pictures are the same on every run.
"""

import os
import struct
import subprocess
import sys
import tempfile

import numpy as np

WIDTH, HEIGHT = 48, 36
BACKGROUND = (24, 28, 36)
INK = (240, 240, 240)
ACCENT = (84, 170, 176)

# Template name without extension: (display name, minimum length in seconds or None). No "text"
# entries: a template applied to a title keeps the title's own text.
TEMPLATES = {
    "title": ("Titre", None),
    "ticker1": ("Bandeau défilant", 8),
    "font example": ("Exemple de police", None),
}


def picture(bars):
    """A dark card with light text bars: each bar is (top, height, left, right) in pixels."""
    img = np.empty((HEIGHT, WIDTH, 3), np.uint8)
    img[:, :] = BACKGROUND
    img[0, :] = img[-1, :] = img[:, 0] = img[:, -1] = ACCENT
    for top, height, left, right in bars:
        img[top:top + height, left:right] = INK
    return img


THUMBNAILS = {
    "_default_": picture([(15, 6, 12, 36)]),
    "title": picture([(12, 5, 8, 40), (20, 3, 14, 34)]),
    "ticker1": picture([(27, 5, 0, 48)]),
    "font example": picture([(26, 4, 6, 30)]),
}


def write_jpeg(path, img):
    with tempfile.TemporaryDirectory() as tmp:
        ppm = os.path.join(tmp, "in.ppm")
        with open(ppm, "wb") as f:
            f.write(b"P6\n%d %d\n255\n" % (img.shape[1], img.shape[0]) + img.tobytes())
        subprocess.run(["ffmpeg", "-v", "error", "-y", "-i", ppm, "-q:v", "2", "-pix_fmt", "yuvj444p",
                        "-bitexact", path], check=True)


RATE = 48000
LENGTH = 5 * RATE  # the default title length at the default rate
WHITE = (255, 255, 255)

TITLE_MOVES_ACROSS = 0x10  # the object's movement word: right to left

# Template name: (object name, text lines, font size in points, record fields).
TITLE_FILES = {
    "title": ("Titre", ["Titre"], 48, {}),
    "ticker1": ("Bandeau", ["Bandeau défilant"], 28, {"move_x": 4, "motion": TITLE_MOVES_ACROSS}),
    "font example": ("Police", ["Exemple de police"], 36, {"shadow": True}),
}

# The decoration groups the program ships: folder name: (tab name, {decoration: (display name,
# minimum length in seconds or None, object name, text lines, font size, record fields)}). A title
# decoration is laid over the chosen range of a clip as a title of its own.
DECORATION_GROUPS = {
    "Textes": ("Textes", {
        "anniversaire": ("Joyeux anniversaire", None, "Anniversaire", ["Joyeux anniversaire !"], 16,
                         {"shadow": True}),
        "vacances": ("Bonnes vacances", None, "Vacances", ["Bonnes vacances"], 16, {"shadow": True}),
        "fin": ("Fin", 2, "Fin", ["Fin"], 24, {}),
    }),
    "Bulles": ("Bulles", {
        "bravo": ("Bravo !", None, "Bravo", ["Bravo !"], 20, {"shadow": True}),
        "ouah": ("Ouah !", None, "Ouah", ["Ouah !"], 20, {"shadow": True}),
        "merci": ("Merci", None, "Merci", ["Merci"], 20, {}),
    }),
}

DECORATION_ICONS = {
    "anniversaire": picture([(10, 5, 6, 42), (19, 5, 12, 36)]),
    "vacances": picture([(15, 6, 8, 40)]),
    "fin": picture([(15, 6, 18, 30)]),
    "bravo": picture([(12, 8, 10, 34)]),
    "ouah": picture([(14, 10, 12, 28)]),
    "merci": picture([(13, 8, 14, 32)]),
}

HEADER_SIZE = 1804
FILE_RECORD_SIZE = 2296
OBJECT_SIZE = 324
TITLE_RECORD_SIZE = 136
MEDIA_KIND_TITLE = 5
OBJECT_LOOP_SET_UP = 0x40  # covers its source as a loop: titles take any length
OBJECT_BLACK_BACKGROUND = 0x2000  # the text is edited on black: white text stands over the picture
TITLE_SHADOW = 0x100


def chunk(ckid, payload):
    data = ckid + struct.pack("<I", len(payload)) + payload
    return data + (b"\0" if len(payload) % 2 else b"")


def list_chunk(kind, *chunks):
    return chunk(b"LIST", kind + b"".join(chunks))


def put(record, offset, fmt, *values):
    struct.pack_into("<" + fmt, record, offset, *values)


def put_text(record, offset, width, text):
    raw = text.encode("cp1252")[:width - 1]
    record[offset:offset + len(raw)] = raw


def header_record():
    r = bytearray(HEADER_SIZE)
    put(r, 0, "q", LENGTH)
    put(r, 8, "i", 1)
    put(r, 12, "i", 9)
    put(r, 16, "i", RATE)
    put(r, 20, "i", 15)
    put(r, 24, "d", 25.0)
    put(r, 32, "f", 120.0)
    put(r, 36, "i", 2)
    put(r, 112, "i", 1)
    put(r, 120, "II", 0xFFFFFFFF, 0xFFFFFFFF)  # no project date
    return bytes(r)


def file_record(file_name):
    r = bytearray(FILE_RECORD_SIZE)
    put_text(r, 130, 98, file_name)           # short name; the short folder stays empty
    put(r, 258, "h", MEDIA_KIND_TITLE)
    put_text(r, 520, 260, file_name)          # source name, without folder
    put(r, 1208, "d", -1.0)
    put(r, 1232, "d", 1.0)
    put(r, 1240, "dd", 120.0, 120.0)
    put_text(r, 1780, 256, file_name)         # an empty folder at 1520: beside the template
    return bytes(r)


def object_record(name, motion):
    r = bytearray(OBJECT_SIZE)
    put(r, 0, "iiii", 0, 0, 0, LENGTH)        # phys index, sample index, start and end sample
    put(r, 16, "qq", 0, LENGTH)               # start and end time
    put(r, 48, "I", OBJECT_LOOP_SET_UP | OBJECT_BLACK_BACKGROUND)
    put(r, 88, "i", 0xFFFF)                   # neutral volume
    put(r, 96, "ii", 0, LENGTH)               # loop start and end
    put_text(r, 120, 32, name)
    put(r, 156, "I", motion)                  # the title's movement word
    put(r, 176, "i", -1)
    put(r, 188, "f", 1.0)
    put(r, 192, "ii", 0, LENGTH)              # original loop start and end
    put(r, 228, "ii", -1, 0)                  # track index 0
    put(r, 264, "i", -1)
    put(r, 296, "i", -1)
    put(r, 316, "ii", 0, LENGTH)              # original start and end sample
    return bytes(r)


def title_record(fields):
    r = bytearray(TITLE_RECORD_SIZE)
    put(r, 0, "I", TITLE_RECORD_SIZE)
    put(r, 24, "II", 576, 720)                # monitor height and width
    put(r, 40, "I", TITLE_SHADOW if fields.get("shadow") else 0)
    put(r, 52, "ii", fields.get("move_x", 0), 0)
    put(r, 60, "ff", 0.5, 0.5)
    if fields.get("shadow"):
        put(r, 104, "ii", 2, 2)
    put(r, 120, "i", 1)                       # outline filled
    return bytes(r)


def rtf_text(lines, points):
    def escape(line):
        out = ""
        for c in line:
            if c in "\\{}":
                out += "\\" + c
            elif ord(c) > 127:
                out += "\\'%02x" % c.encode("cp1252")[0]
            else:
                out += c
        return out
    body = "\\par\n".join(escape(line) for line in lines)
    return ("{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss\\fcharset0 Liberation Sans;}}"
            "{\\colortbl ;\\red%d\\green%d\\blue%d;}\n"
            "\\pard\\qc\\cf1\\f0\\fs%d %s\\par\n}" % (WHITE + (points * 2, body))).encode("cp1252")


def title_file(file_name, name, lines, points, fields):
    objects = list_chunk(b"objs",
                         chunk(b"objc", object_record(name, fields.get("motion", 0))),
                         chunk(b"titl", title_record(fields)),
                         chunk(b"ttxt", rtf_text(lines, points)),
                         chunk(b"otrn", struct.pack("<fi", 120.0, 0)),
                         chunk(b"usgr", struct.pack("<iii", 0, 0, 0)))
    form = b"KVOR" + chunk(b"STFX", header_record()) + list_chunk(b"phys", chunk(b"file", file_record(file_name))) + objects
    return b"RIFF" + struct.pack("<I", len(form)) + form


def write_title(folder, name, object_name, lines, points, fields):
    with open(os.path.join(folder, name + ".tfx"), "wb") as f:
        f.write(title_file(name + ".tfx", object_name, lines, points, fields))


def write_ini(path, sections):
    with open(path, "w", encoding="utf-8", newline="\n") as f:
        for name, keys in sections:
            f.write(f"[{name}]\n")
            for key, value in keys:
                f.write(f"{key}={value}\n")


def write_decorations(out):
    os.makedirs(out, exist_ok=True)
    write_ini(os.path.join(out, "translation.ini"),
              [(folder, [("name", tab)]) for folder, (tab, _) in DECORATION_GROUPS.items()])
    for folder, (_, decorations) in DECORATION_GROUPS.items():
        group = os.path.join(out, folder)
        os.makedirs(os.path.join(group, "icons"), exist_ok=True)
        write_ini(os.path.join(group, "translation.ini"),
                  [(name, [("name", shown)] + ([("min_length", seconds)] if seconds else []))
                   for name, (shown, seconds, *_rest) in decorations.items()])
        for name, (_, _, object_name, lines, points, fields) in decorations.items():
            write_title(group, name, object_name, lines, points, fields)
            write_jpeg(os.path.join(group, "icons", name + ".jpg"), DECORATION_ICONS[name])


def main():
    resources = os.path.join(os.path.dirname(__file__), "..", "resources")
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(resources, "Titles", "standard")
    os.makedirs(os.path.join(out, "Icons"), exist_ok=True)
    write_ini(os.path.join(out, "presetinfo.ini"),
              [(name, [("minlength", seconds)]) for name, (_, seconds) in TEMPLATES.items() if seconds])
    write_ini(os.path.join(out, "translation.ini"),
              [("category", [("name", "Standard")])] +
              [(name, [("name", shown)]) for name, (shown, _) in TEMPLATES.items()])
    for name, (object_name, lines, points, fields) in TITLE_FILES.items():
        write_title(out, name, object_name, lines, points, fields)
    for name, img in THUMBNAILS.items():
        write_jpeg(os.path.join(out, "Icons", name + ".jpg"), img)
    if len(sys.argv) != 2:
        write_decorations(sys.argv[2] if len(sys.argv) > 2 else
                          os.path.join(resources, "skin", "mainscreen", "easyfx", "decorations"))


if __name__ == "__main__":
    main()
