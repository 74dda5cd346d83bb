#!/usr/bin/env python3
"""An effect's picture in the explorer: explorerdemo --icon of Wave.ifx writes the picture of
"Icons/Wave.jpg" at 48 x 36, beside ImageMagick's `convert -resize 48x36!` of the same file
(PSNR at least 30 dB by `compare`); "_default_.jpg" stands in for an effect without its own, and
an effect without any picture gets its group's image index."""
import os
import subprocess
import sys
import tempfile

DEMO = sys.argv[1]


def psnr(a, b):
    r = subprocess.run(["compare", "-metric", "PSNR", a, b, "null:"], capture_output=True, text=True)
    text = (r.stderr or r.stdout).split()[0]
    return float("inf") if text == "inf" else float(text)


def main():
    failures = []
    with tempfile.TemporaryDirectory() as root:
        icons = os.path.join(root, "Icons")
        os.makedirs(icons)
        # A photo-like picture: soft shapes over a gradient.
        subprocess.run(["convert", "-size", "480x360", "gradient:red-blue", "-fill", "yellow", "-draw",
                        "circle 240,180 300,180", "-blur", "0x6", os.path.join(icons, "Wave.jpg")], check=True)
        subprocess.run(["convert", "-size", "640x480", "gradient:green-white", "-blur", "0x4",
                        os.path.join(icons, "_default_.jpg")], check=True)
        for name in ["Wave.ifx", "Fog.ifx", "Plain.afx"]:
            open(os.path.join(root, name), "w").close()
        for effect, picture in [("Wave.ifx", "Wave.jpg"), ("Fog.ifx", "_default_.jpg")]:
            out = os.path.join(root, effect + ".bmp")
            ref = os.path.join(root, effect + ".png")
            subprocess.run([DEMO, "--icon", os.path.join(root, effect), out], check=True)
            subprocess.run(["convert", os.path.join(icons, picture), "-resize", "48x36!", ref], check=True)
            size = subprocess.run(["identify", "-format", "%wx%h", out], capture_output=True, text=True).stdout
            if size != "48x36":
                failures.append("%s: %s, not 48x36" % (effect, size))
            value = psnr(out, ref)
            if value < 30:
                failures.append("%s: PSNR %.1f dB beside convert" % (effect, value))
        # Without an icons folder the group's image: audio effects 37.
        os.rename(icons, icons + ".gone")
        index = subprocess.run([DEMO, "--icon", os.path.join(root, "Plain.afx"), os.path.join(root, "x.bmp")],
                               capture_output=True, text=True, check=True).stdout.strip()
        if index != "37":
            failures.append("Plain.afx without picture: image %s, not 37" % index)
    for f in failures:
        print(f)
    print("effect pictures:", "FAILED" if failures else "match convert")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
