#!/usr/bin/env python3
"""Saves and opens disc projects with movanto-disc and reads the files from outside: crudini on
the ".DIP", the struct walker on the movie file's disc-project list, lsdvd on the chapters and
menus, ffprobe on the stills of photo pages."""
import os
import re
import shutil
import subprocess
import sys
import tempfile

from outside_check import check, failures, run

TOOL = sys.argv[1]
WALK = os.path.join(os.path.dirname(os.path.abspath(__file__)), "sdip_walk.py")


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
                r = run([TOOL, "author", movie, movie, movie, "--type", "0", "--out", menu, "--menu"], env=env)
                check(r.returncode == 0, "DVD with menu: " + r.stderr)
                vob = os.path.join(menu, "VIDEO_TS", "VIDEO_TS.VOB")
                probe = run(["ffprobe", "-v", "error", "-show_entries", "stream=codec_name:format=duration",
                             "-of", "csv=p=0", vob]).stdout.split()
                check(any(x.startswith("mpeg2video") for x in probe) and "dvd_subtitle" in probe,
                      "menu streams %r" % probe)
                durations = [float(x) for x in probe if re.fullmatch(r"\d+\.\d+", x)]
                check(durations and abs(durations[-1] - 2.0) < 0.2, "menu duration %r" % durations)
                titles = run(["lsdvd", menu]).stdout.count("Title: 0")
                check(titles == 3, "three titles behind the menu, got %d" % titles)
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
