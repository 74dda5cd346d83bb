#!/usr/bin/env python3
"""".tpt" files written by Python's struct from the archive table are read by titletool, and the
files titletool stores are decoded by a struct walker of the same table. argv[1]: titletool."""
import os
import struct
import subprocess
import sys
import tempfile

TOOL = sys.argv[1]
failures = []
RTF = b"{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs96 Movanto Titre 48\\par}"
EFFECTS = dict(shadow=1, shadowcolour=0x112233, shadowx=3, shadowy=4, outline=1, outlinecolour=0x445566,
               outlinefilled=1, outlinewidth=6, **{"3d": 1}, colour3d=0x778899, depthx=7, depthy=-8, highresolution=1)
ORDER = ["shadow", "shadowcolour", "shadowx", "shadowy", "outline", "outlinecolour", "outlinefilled", "outlinewidth",
         "3d", "colour3d", "depthx", "depthy", "highresolution"]


def cstring(text):
    raw = text.encode("latin-1")
    if len(raw) < 0xFF:
        return struct.pack("<B", len(raw)) + raw
    return struct.pack("<BH", 0xFF, len(raw)) + raw


def preset_bytes(level, layout, background, text, rtf, cut=False):
    out = struct.pack("<IIddI", level, layout, 0.125, 0.875, background)
    # A bad level reads as level 0, so its file carries no effect items.
    if level > 9 and level % 10 < 2 and level < 30:
        out += struct.pack("<IIiiIIIiIIiiI", *[EFFECTS[k] for k in ORDER])
    out += cstring(text)
    if not cut:
        out += struct.pack("<i", len(rtf)) + rtf
    return out


def dump(path):
    out = subprocess.run([TOOL, "dump", path], check=True, capture_output=True, text=True, encoding="latin-1").stdout
    fields = {}
    for line in out.splitlines():
        name, _, value = line.partition(" ")
        fields[name] = value
    return fields


def walk(raw):
    """Decodes a preset file by the table; the fields and the bytes left over."""
    level, layout, x, y, background = struct.unpack_from("<IIddI", raw, 0)
    at = 28
    fields = dict(level=level, layout=layout, posx=x, posy=y, background=background)
    if level > 9:
        fields.update(zip(ORDER, struct.unpack_from("<IIiiIIIiIIiiI", raw, at)))
        at += 52
    n = raw[at]
    at += 1
    if n == 0xFF:
        n = struct.unpack_from("<H", raw, at)[0]
        at += 2
    fields["text"] = raw[at:at + n].decode("latin-1")
    at += n
    length = struct.unpack_from("<i", raw, at)[0]
    at += 4
    fields["rtf"] = raw[at:at + length]
    return fields, len(raw) - at - length


def check(ok, text):
    if not ok:
        failures.append(text)


with tempfile.TemporaryDirectory() as d:
    cases = [
        # level, background, cut: the expected level, background, shadow x, outline width, 3D x, switches, rtf
        (0, 0x000000, False, dict(level="0", background="0xFFFFFF", shadow="0", outline="0", highresolution="0")),
        (1, 0x000000, False, dict(level="1", background="0x000000", shadow="0", **{"3d": "0"}, highresolution="0")),
        (1, 0x123456, False, dict(level="1", background="0xFFFFFF")),
        (11, 0xFFFFFF, False, dict(level="11", shadow="1", shadowx="10", shadowy="10", outlinewidth="2", depthx="5",
                                   depthy="5", highresolution="1", colour3d="0x778899")),
        (21, 0x000000, False, dict(level="21", shadowx="3", shadowy="4", outlinewidth="6", depthx="7", depthy="-8",
                                   outlinecolour="0x445566")),
        (21, 0x000000, True, dict(level="21", rtflength="0", rtf="")),
        (12, 0x000000, False, dict(level="0", background="0xFFFFFF", shadow="0")),
    ]
    for level, background, cut, want in cases:
        path = os.path.join(d, f"p{level}.tpt")
        with open(path, "wb") as f:
            f.write(preset_bytes(level, 0x1FF, background, "Exemple de titre", RTF, cut))
        got = dump(path)
        want.setdefault("layout", "0xF7")
        want.setdefault("text", "Exemple de titre")
        if not cut:
            want.setdefault("rtflength", str(len(RTF)))
            want.setdefault("rtf", RTF.decode())
        for k, v in want.items():
            check(got.get(k) == v, f"level {level} cut {cut}: {k} is {got.get(k)!r}, not {v!r}")
        check(float(got["posx"]) == 0.125 and float(got["posy"]) == 0.875, f"level {level}: positions")

        # Our stored bytes decode to the table.
        again = os.path.join(d, f"again{level}.tpt")
        subprocess.run([TOOL, "resave", path, again], check=True)
        fields, left = walk(open(again, "rb").read())
        check(left == 0, f"level {level}: {left} bytes after the rich text")
        for k in ("level", "background", "text"):
            check(str(fields[k]) == str(int(got[k], 0) if got[k].startswith("0x") else got[k]),
                  f"level {level}: stored {k} {fields[k]!r} against {got[k]!r}")
        check(fields["layout"] == 0xF7, f"level {level}: stored layout {fields['layout']:#x}")
        check(fields["rtf"] == got["rtf"].encode("latin-1"), f"level {level}: stored rich text differs")
        if fields["level"] > 9:
            check(fields["shadowx"] == int(got["shadowx"]) and fields["depthy"] == int(got["depthy"]),
                  f"level {level}: stored effects differ")

    # A rich-text length the file does not hold: no preset, a clear error.
    bad = os.path.join(d, "bad.tpt")
    with open(bad, "wb") as f:
        f.write(preset_bytes(1, 0, 0, "x", b"")[:-4] + struct.pack("<i", 1 << 30) + b"abc")
    r = subprocess.run([TOOL, "dump", bad], capture_output=True, text=True)
    check(r.returncode == 1 and "titletool:" in r.stderr, f"a corrupt length gives {r.returncode} {r.stderr!r}")

if failures:
    print("\n".join(failures))
    sys.exit(1)
print("title presets follow the archive table both ways")
