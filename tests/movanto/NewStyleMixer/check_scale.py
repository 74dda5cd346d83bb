#!/usr/bin/python3
"""Compares the mixer's 24-bit scaler (name.ours.ppm, scaled from src.ppm) with python3-pil's
BILINEAR resize of the same source: mean absolute difference at most 2, no pixel above 16; the copy
at equal size (same.ours.ppm) has the source's very bytes (sha256). Exit status 1 otherwise."""
import hashlib
import sys
from pathlib import Path

import numpy as np
from PIL import Image

sys.path.insert(0, str(Path(__file__).parent))
from check_dib_fixtures import read_ppm  # noqa: E402


def main(folder):
    folder = Path(folder)
    src = read_ppm((folder / "src.ppm").read_bytes())
    same = read_ppm((folder / "same.ours.ppm").read_bytes())
    if hashlib.sha256(same.tobytes()).hexdigest() != hashlib.sha256(src.tobytes()).hexdigest():
        print("equal sizes: bytes differ")
        return 1
    checked = 1
    for ours_file in sorted(folder.glob("*.ours.ppm")):
        if ours_file.name == "same.ours.ppm":
            continue
        ours = read_ppm(ours_file.read_bytes()).astype(int)
        h, w = ours.shape[:2]
        theirs = np.asarray(Image.fromarray(src).resize((w, h), Image.BILINEAR)).astype(int)
        diff = np.abs(ours - theirs)
        print(f"{ours_file.name}: {w}x{h} mean {diff.mean():.3f} max {diff.max()}")
        if diff.mean() > 2 or diff.max() > 16:
            return 1
        checked += 1
    return 0 if checked >= 3 else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
