#!/usr/bin/python3
"""Writes the side files of the standard title folder into resources/Titles/standard/ (or the
folder given as the first argument): "presetinfo.ini" (minimum lengths), "translation.ini"
(display names) and the 48 x 36 thumbnails of "Icons/".

The thumbnails are drawn with numpy as binary PPM and turned into baseline JPEG by ffmpeg, so the
pictures are the same on every run.
"""

import os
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


def write_ini(path, sections):
    with open(path, "w", encoding="utf-8", newline="\n") as f:
        for name, keys in sections:
            f.write(f"[{name}]\n")
            for key, value in keys:
                f.write(f"{key}={value}\n")


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "resources",
                                                              "Titles", "standard")
    os.makedirs(os.path.join(out, "Icons"), exist_ok=True)
    write_ini(os.path.join(out, "presetinfo.ini"),
              [(name, [("minlength", seconds)]) for name, (_, seconds) in TEMPLATES.items() if seconds])
    write_ini(os.path.join(out, "translation.ini"),
              [("category", [("name", "Standard")])] +
              [(name, [("name", shown)]) for name, (shown, _) in TEMPLATES.items()])
    for name, img in THUMBNAILS.items():
        write_jpeg(os.path.join(out, "Icons", name + ".jpg"), img)


if __name__ == "__main__":
    main()
