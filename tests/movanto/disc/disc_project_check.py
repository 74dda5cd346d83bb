#!/usr/bin/env python3
"""Saves and opens disc projects with movanto-disc and reads the files from outside: crudini on
the ".DIP", the struct walker on the movie file's disc-project list, lsdvd on the chapters and
menus, ffprobe on the stills of photo pages."""
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile

from outside_check import check, failures, run

TOOL = sys.argv[1]
WALK = os.path.join(os.path.dirname(os.path.abspath(__file__)), "sdip_walk.py")


def bmp_header(path):
    """The BMP's file and info header fields, read by their offsets."""
    with open(path, "rb") as f:
        head = f.read(66)
    size, offset = struct.unpack_from("<I4xI", head, 2)
    width, height, planes, bits, compression, image = struct.unpack_from("<iiHHII", head, 18)
    masks = struct.unpack_from("<III", head, 54) if compression == 3 else None
    return dict(type=head[:2], size=size, offset=offset, width=width, height=height, bits=bits,
                compression=compression, image=image, masks=masks, file=os.path.getsize(path))


def check_menu_bitmaps(work, menu):
    """The component draws the menu's picture (24 bits) and its mask (32 bits with bit-field masks)
    and hands them to the program, which writes them as BMP files into its temporary folder and
    encodes the menu arrangement over them: identify and PIL read the files, their headers are
    walked by offset, and the menu's first frame shows the picture's button."""
    picture, alpha = os.path.join(work, "_MenuPicture_.bmp"), os.path.join(work, "_MenuAlpha_.bmp")
    for path, bits, compression in ((picture, 24, 0), (alpha, 32, 3)):
        h = bmp_header(path)
        check(h["type"] == b"BM" and h["width"] == 720 and h["height"] == 576 and h["bits"] == bits and
              h["compression"] == compression and h["size"] == h["file"] and
              h["offset"] == 54 + (12 if compression == 3 else 0) and h["offset"] + h["image"] == h["file"],
              "%s header %r" % (os.path.basename(path), h))
        if compression == 3:
            check(h["masks"] == (0xFF0000, 0xFF00, 0xFF), "bit-field masks %r" % (h["masks"],))
        geometry = run(["identify", "-format", "%w %h", path]).stdout
        check(geometry == "720 576", "identify %s: %r" % (os.path.basename(path), geometry))
    pixels = run(["/usr/bin/python3", "-c", PIXELS, picture, alpha]).stdout.split()
    check(pixels == ["20,30,80", "200,200,200", "0,0,0", "255,255,255"], "PIL pixels %r" % pixels)
    frame = os.path.join(work, "menu_frame.ppm")
    subprocess.run(["ffmpeg", "-v", "error", "-y", "-i", os.path.join(menu, "VIDEO_TS", "VIDEO_TS.VOB"),
                    "-frames:v", "1", frame], check=True)
    shown = run(["/usr/bin/python3", "-c", PIXELS, frame, frame]).stdout.split()
    near = lambda text, want: all(abs(int(v) - w) <= 12 for v, w in zip(text.split(","), want))
    check(len(shown) == 4 and near(shown[0], (20, 30, 80)) and near(shown[1], (200, 200, 200)),
          "the menu's frame shows the button: %r" % shown)


# A background pixel and a first-button pixel of each picture.
PIXELS = """
import sys
from PIL import Image
for path in sys.argv[1:]:
    image = Image.open(path).convert("RGB")
    for xy in ((40, 40), (480, 100)):
        print(",".join(str(v) for v in image.getpixel(xy)))
"""


def main():
    work = tempfile.mkdtemp(prefix="disc_project_check_")
    env = dict(os.environ, MOVANTO_HEADLESS="1")
    try:
        movie = os.path.join(work, "clip.mpg")
        subprocess.run(["ffmpeg", "-loglevel", "error", "-y", "-f", "lavfi", "-i", "testsrc=d=2:s=320x240:r=25",
                        movie], check=True)
        dip = os.path.join(work, "Summer.DIP")
        r = run([TOOL, "save", dip, movie, "--type", "3"], env=env)
        check(r.returncode == 0 and r.stdout.strip() == dip, "DIP saved: %s %s" % (r.stdout, r.stderr))
        get = lambda section, key: run(["crudini", "--get", dip, section, key]).stdout.strip()
        check(get("COMMON", "Movies") == "1", "crudini Movies %r" % get("COMMON", "Movies"))
        check(get("Movie0", "Moviefile") == movie, "crudini Moviefile %r" % get("Movie0", "Moviefile"))
        r = run([TOOL, "open", dip], env=env)
        check(r.returncode == 0 and "disc type 3" in r.stdout and "movie files 1" in r.stdout,
              "DIP opened: %s %s" % (r.stdout, r.stderr))

        mfi = os.path.join(work, "Summer.MFI")
        r = run([TOOL, "save", mfi, movie], env=env)
        check(r.returncode == 0, "MFI saved: " + r.stderr)
        walked = run(["python3", WALK, mfi]).stdout.splitlines()
        check(walked[:1] == ["DPLS 0"] and any(l.startswith("DPSH ") for l in walked), "SDIP %r" % walked)
        r = run([TOOL, "open", mfi], env=env)
        check(r.returncode == 0 and "encoder type 0" in r.stdout, "MFI opened: %s %s" % (r.stdout, r.stderr))

        # Chapters of a movie reach the authored title: lsdvd counts them, each starting at its
        # second up to the group of pictures it falls in.
        if shutil.which("dvdauthor") and shutil.which("lsdvd"):
            dvd = os.path.join(work, "dvd")
            r = run([TOOL, "author", movie, "--type", "0", "--out", dvd, "--chapters", "0:0.8,1.6"], env=env)
            check(r.returncode == 0, "DVD with chapters: " + r.stderr)
            out = run(["lsdvd", "-c", dvd]).stdout
            check("Chapters: 03" in out, "lsdvd chapters: " + out)
            lengths = re.findall(r"Chapter: \d+, Length: 00:00:(\d+\.\d+)", out)
            starts = [0.0]
            for length in lengths[:-1]:
                starts.append(starts[-1] + float(length))
            check(len(starts) == 3 and all(abs(a - b) <= 0.5 for a, b in zip(starts, [0.0, 0.8, 1.6])),
                  "chapter starts %r" % starts)
            # The generator's chapters: three asked for, a second apart at least, so two on 2 s.
            r = run([TOOL, "author", movie, "--type", "0", "--out", dvd + "g", "--generate", "5:3"], env=env)
            out = run(["lsdvd", "-c", dvd + "g"]).stdout
            check(r.returncode == 0 and "Chapters: 02" in out, "generated chapters: " + out + r.stderr)
            # A main menu with a button per title: its VOB holds MPEG-2 video and the buttons'
            # subpicture and lasts the menu's 2 seconds.
            if shutil.which("spumux") and shutil.which("ffmpeg"):
                menu = os.path.join(work, "menu")
                # The first and the third title have chapters: each gets a chapter menu in the title
                # set's menus (VTS_01_0.VOB), made like the main menu.
                # Without a configured temporary folder the bitmaps go to the system's (TMPDIR).
                r = run([TOOL, "author", movie, movie, movie, "--type", "0", "--out", menu, "--menu",
                         "--chapters", "0:0.8,1.6", "--chapters", "2:1"], env=dict(env, TMPDIR=work))
                check(r.returncode == 0, "DVD with menu: " + r.stderr)
                check_menu_bitmaps(work, menu)
                for name in ("VIDEO_TS.VOB", "VTS_01_0.VOB"):
                    vob = os.path.join(menu, "VIDEO_TS", name)
                    probe = run(["ffprobe", "-v", "error", "-show_entries", "stream=codec_name:format=duration",
                                 "-of", "csv=p=0", vob]).stdout.split()
                    check(any(x.startswith("mpeg2video") for x in probe) and "dvd_subtitle" in probe,
                          "%s menu streams %r" % (name, probe))
                    durations = [float(x) for x in probe if re.fullmatch(r"\d+\.\d+", x)]
                    check(durations and abs(durations[-1] - 2.0) < 0.2, "%s menu duration %r" % (name, durations))
                out = run(["lsdvd", "-c", menu]).stdout
                chapters = re.findall(r"^Title: \d+, .*Chapters: (\d+)", out, re.M)
                check(chapters == ["03", "01", "02"], "three titles behind the menu with their chapters: %r" % chapters)
                if shutil.which("dvdbackup"):
                    info = run(["dvdbackup", "-I", "-i", menu]).stdout
                    sets = re.findall(r"^\tTitle set (\d+)$", info, re.M)
                    check(sets == ["1"] and "maximum of 3 chapters" in info,
                          "dvdbackup: one title set of up to 3 chapters: " + info)
            r = run([TOOL, "author", movie, "--type", "0", "--out", dvd + "2", "--chapters", "5:1"], env=env)
            check(r.returncode == 2 and "refused" in r.stderr, "chapters of no movie: " + r.stderr)

        # The generator's limits as the tool prints them.
        r = run([TOOL, "chapters", "4", "7200", "60"], env=env)
        lines = r.stdout.split()
        check(r.returncode == 0 and len(lines) == 99 and lines[1] == "73.000", "99 chapters of 73 s: %r" % lines[:3])
        r = run([TOOL, "chapters", "5", "5", "10"], env=env)
        check(r.stdout.split() == ["0.000", "1.000", "2.000", "3.000", "4.000"], "a second apart: " + r.stdout)

        # Photo pages: ImageMagick's 24-bit BMP handed by the component to the program's still
        # encoder (the MPEG exporter module); ffprobe counts the still's frames: 75 for 3000 ms at
        # PAL, 89 for 144000 samples at NTSC (89.91 cut), one for a duration of 0. The picture is
        # scaled to the disc's frame. A file that is not a BMP is refused.
        if shutil.which("convert"):
            page = os.path.join(work, "page.bmp")
            subprocess.run(["convert", "-size", "640x480", "xc:skyblue", "-fill", "red", "-draw",
                            "rectangle 100,100 300,300", "-type", "TrueColor", "BMP3:" + page], check=True)
            for duration, options, frames in (("3000", [], 75), ("144000", ["--unit", "samples", "--ntsc"], 89),
                                               ("0", [], 1)):
                r = run([TOOL, "still", page, os.path.join(work, "still_%s.bmp" % duration), duration, *options],
                        env=env)
                written = r.stdout.strip()
                check(r.returncode == 0 and written.endswith("still_%s.mpg" % duration),
                      "still of %s: %s %s" % (duration, r.stdout, r.stderr))
                probe = run(["ffprobe", "-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
                             "stream=codec_name,width,height,nb_read_frames", "-of", "compact=p=0", written]).stdout
                check("codec_name=mpeg2video|width=720|height=576|nb_read_frames=%d" % frames in probe,
                      "still of %s: %d frames of 720x576: %s" % (duration, frames, probe))
            r = run([TOOL, "still", movie, os.path.join(work, "not.bmp"), "3000"], env=env)
            check(r.returncode == 1 and "not a 24-bit BMP" in r.stderr, "a movie as a picture: " + r.stderr)

        # Menu sound: the program converts a sox tone into Windows Media sound (the extension in
        # any case); ffprobe finds wmav2 alone, as long as the tone. Another extension is refused
        # and nothing is written.
        tone = os.path.join(work, "tone.wav")
        subprocess.run(["sox", "-n", "-r", "48000", "-c", "2", "-b", "16", tone, "synth", "3.2", "sine", "440",
                        "vol", "0.5"], check=True)
        wma = os.path.join(work, "menu.WMA")
        r = run([TOOL, "menu-audio", tone, wma], env=env)
        check(r.returncode == 0 and "estimate " in r.stdout, "menu sound: %s %s" % (r.stdout, r.stderr))
        probe = run(["ffprobe", "-v", "error", "-show_entries", "stream=codec_name:format=duration", "-of",
                     "csv=p=0", wma]).stdout.split()
        check(probe[:1] == ["wmav2"] and len(probe) == 2 and abs(float(probe[1]) - 3.2) <= 0.05,
              "menu sound streams and length %r" % probe)
        wav = os.path.join(work, "menu.wav")
        r = run([TOOL, "menu-audio", tone, wav], env=env)
        check(r.returncode == 1 and not os.path.exists(wav), "a .wav output: %d %s" % (r.returncode, r.stderr))

        # Bad input: a nonsense movie count opens no movies, a missing file is an error.
        bad = os.path.join(work, "bad.DIP")
        with open(bad, "w") as f:
            f.write("[COMMON]\nMovies=-5\n[Movie0]\nMoviefile=%s\n" % movie)
        r = run([TOOL, "open", bad], env=env)
        check(r.returncode == 0 and "movie files 0" in r.stdout, "negative count: %s %s" % (r.stdout, r.stderr))
        r = run([TOOL, "open", os.path.join(work, "gone.DIP")], env=env)
        check(r.returncode == 1 and "no such file" in r.stderr, "missing: %d %s" % (r.returncode, r.stderr))
    finally:
        shutil.rmtree(work, ignore_errors=True)
    if failures:
        sys.exit(1)
    print("all disc project checks passed")


main()
