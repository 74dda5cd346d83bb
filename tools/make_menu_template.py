#!/usr/bin/env python3
"""Makes a menu template for the disc maker: a movie file of the program ("Menu.ovq", 6 s at 48 kHz
unless told)
whose first track holds the menu's background and whose next three tracks each hold a clip
placeholder in a small frame beside a button row, and the ini beside it ("Menu.ini") with one
placeholder section per clip object. The media are made with ffmpeg next to the movie file.

usage: make_menu_template.py <movanto-edit> <folder> [<seconds>]
"""
import os
import subprocess
import sys

SECONDS = 6
# The placeholders' frames in percent of the picture (left, top, right, bottom), one per button.
FRAMES = [(5, 14, 27, 19), (5, 21, 27, 26), (5, 28, 27, 33)]


def clip(path, colour):
    subprocess.run(["ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                    "color=c=%s:s=720x576:d=%d:r=25" % (colour, SECONDS), "-c:v", "libx264", "-preset",
                    "ultrafast", "-pix_fmt", "yuv420p", path], check=True)


def main():
    global SECONDS
    if len(sys.argv) not in (3, 4):
        sys.exit(__doc__)
    edit, folder = sys.argv[1], os.path.abspath(sys.argv[2])
    if len(sys.argv) == 4:
        SECONDS = int(sys.argv[3])
    os.makedirs(folder, exist_ok=True)
    clip(os.path.join(folder, "background.mp4"), "0x142850")
    script = ["place %s 0 0" % os.path.join(folder, "background.mp4")]
    ini = []
    for n, frame in enumerate(FRAMES, 1):
        name = "Clip%d.mp4" % n
        clip(os.path.join(folder, name), "gray")
        script += ["place %s %d 0" % (os.path.join(folder, name), n), "size-pos %d %d %d %d" % frame]
        ini += ["[%s]" % name, "Description=Film %d" % n, "Fit=MATERIAL_TO_PLACE_HOLDER", ""]
    commands = os.path.join(folder, "Menu.txt")
    with open(commands, "w") as f:
        f.write("\n".join(script) + "\n")
    movie = os.path.join(folder, "Menu.ovq")
    r = subprocess.run([edit, "--save", movie, "new:%d:48000" % (len(FRAMES) + 1), commands],
                       capture_output=True, text=True, env=dict(os.environ, MOVANTO_HEADLESS="1"))
    os.remove(commands)
    if r.returncode != 0:
        sys.exit("movanto-edit: " + r.stderr)
    with open(os.path.join(folder, "Menu.ini"), "w") as f:
        f.write("\n".join(ini))
    print(movie)


main()
