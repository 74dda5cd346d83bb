#!/usr/bin/python3
"""Compares the mixer's decoding of BMP files (name.ours.ppm beside name.bmp) with python3-pil's and
netpbm's bmptopnm, and the colour table the mixer kept for a core-header file (name.pal, RGBQUADs)
with the one PIL reads. A file hl_<name>.ours.ppm is the decoding of <name>.bmp without its file
header and must equal the same pictures. Exit status 1 on the first difference."""
import subprocess
import sys
from pathlib import Path

import numpy as np
from PIL import Image


def read_ppm(data):
    # Binary P6 with maxval 255: header tokens, one whitespace, then rows.
    parts = []
    at = 0
    while len(parts) < 4:
        while data[at:at + 1].isspace():
            at += 1
        if data[at:at + 1] == b"#":
            at = data.index(b"\n", at) + 1
            continue
        end = at
        while not data[end:end + 1].isspace():
            end += 1
        parts.append(data[at:end])
        at = end
    at += 1
    assert parts[0] == b"P6" and int(parts[3]) == 255, parts
    w, h = int(parts[1]), int(parts[2])
    return np.frombuffer(data[at:at + w * h * 3], dtype=np.uint8).reshape(h, w, 3)


def netpbm(bmp):
    out = subprocess.run(["bmptopnm", str(bmp)], capture_output=True, check=True).stdout
    if out.startswith(b"P5"):
        grey = read_pgm(out)
        return np.repeat(grey[:, :, None], 3, axis=2)
    return read_ppm(out)


def read_pgm(data):
    fields = data.split(maxsplit=4)
    w, h = int(fields[1]), int(fields[2])
    return np.frombuffer(fields[4][: w * h], dtype=np.uint8).reshape(h, w)


def main(folder):
    folder = Path(folder)
    checked = 0
    for ours_file in sorted(folder.glob("*.ours.ppm")):
        name = ours_file.name[: -len(".ours.ppm")]
        bmp = folder / ((name[3:] if name.startswith("hl_") else name) + ".bmp")
        ours = read_ppm(ours_file.read_bytes())
        pil = np.asarray(Image.open(bmp).convert("RGB"))
        pnm = netpbm(bmp)
        for peer, picture in (("pil", pil), ("bmptopnm", pnm)):
            if picture.shape != ours.shape or not np.array_equal(picture, ours):
                diff = "shape" if picture.shape != ours.shape else int(np.abs(picture.astype(int) - ours).max())
                print(f"{name}: differs from {peer} ({diff})")
                return 1
        checked += 1
    for pal in sorted(folder.glob("*.pal")):
        bmp = folder / (pal.stem + ".bmp")
        image = Image.open(bmp)
        table = np.frombuffer(pal.read_bytes(), dtype=np.uint8).reshape(-1, 4)[:, [2, 1, 0]]
        theirs = np.frombuffer(bytes(image.getpalette()), dtype=np.uint8).reshape(-1, 3)
        if len(table) != 256 or not np.array_equal(table, theirs[:256]):
            print(f"{pal.stem}: colour table differs ({len(table)} entries)")
            return 1
        checked += 1
    print(f"{checked} pictures agree")
    return 0 if checked else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
