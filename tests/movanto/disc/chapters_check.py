#!/usr/bin/env python3
"""Chapters at 5 s and 15 s of a 20 s title, read from outside on the discs movanto-disc authors:
  - a DVD of the program's movie (movanto-edit's ffmpeg testsrc and sox sine; its chapters become
    chapter markers and the export engine's encoder opens a group of pictures on each) and a DVD of
    the same clip given as a video file: lsdvd -x lists three chapters starting at 0, 5 and 15 s
    within a frame; the movie's image passes xorriso -check_media;
  - a Blu-ray of the movie and one of the video file: libbluray (bd_open, bd_get_title_info through
    ctypes) gives each title's 20 s and its chapters at 0, 5 and 15 s within a frame.
Usage: chapters_check.py MOVANTO_DISC MOVANTO_EDIT"""
import ctypes
import ctypes.util
import os
import re
import shutil
import subprocess
import sys
import tempfile

from movie_files import make_arrangement
from outside_check import check, failures, run

TOOL, EDIT = sys.argv[1], sys.argv[2]
FRAME = 1 / 25
WANTED = [0.0, 5.0, 15.0]


def dvd_chapter_starts(folder):
    """The chapters' starts of the first title, summed from lsdvd's chapter lengths."""
    out = run(["lsdvd", "-x", folder]).stdout
    lengths = [int(h) * 3600 + int(m) * 60 + int(s) + int(ms) / 1000
               for h, m, s, ms in re.findall(r"Chapter: \d+, Length: (\d+):(\d+):(\d+)\.(\d+)", out)]
    starts, at = [], 0.0
    for length in lengths:
        starts.append(at)
        at += length
    return starts, out


def near(found, wanted):
    return len(found) == len(wanted) and all(abs(f - w) <= FRAME + 1e-6 for f, w in zip(found, wanted))


class Chapter(ctypes.Structure):
    _fields_ = [("idx", ctypes.c_uint32), ("start", ctypes.c_uint64), ("duration", ctypes.c_uint64),
                ("offset", ctypes.c_uint64), ("clip_ref", ctypes.c_uint)]


class TitleInfo(ctypes.Structure):
    _fields_ = [("idx", ctypes.c_uint32), ("playlist", ctypes.c_uint32), ("duration", ctypes.c_uint64),
                ("clip_count", ctypes.c_uint32), ("angle_count", ctypes.c_uint8),
                ("chapter_count", ctypes.c_uint32), ("mark_count", ctypes.c_uint32), ("clips", ctypes.c_void_p),
                ("chapters", ctypes.POINTER(Chapter)), ("marks", ctypes.c_void_p), ("mvc_base_view_r_flag", ctypes.c_uint8)]


def bluray_titles(folder):
    """(seconds, chapter starts) of each title libbluray lists."""
    name = ctypes.util.find_library("bluray")
    if not name:
        return None
    lib = ctypes.CDLL(name)
    lib.bd_open.restype = ctypes.c_void_p
    lib.bd_open.argtypes = [ctypes.c_char_p, ctypes.c_char_p]
    lib.bd_get_titles.argtypes = [ctypes.c_void_p, ctypes.c_uint8, ctypes.c_uint32]
    lib.bd_get_title_info.restype = ctypes.POINTER(TitleInfo)
    lib.bd_get_title_info.argtypes = [ctypes.c_void_p, ctypes.c_uint32, ctypes.c_uint]
    lib.bd_free_title_info.argtypes = [ctypes.POINTER(TitleInfo)]
    lib.bd_close.argtypes = [ctypes.c_void_p]
    bd = lib.bd_open(folder.encode(), None)
    if not bd:
        return []
    titles = []
    for t in range(lib.bd_get_titles(bd, 0, 0)):
        info = lib.bd_get_title_info(bd, t, 0)
        ti = info.contents
        titles.append((ti.duration / 90000, [ti.chapters[c].start / 90000 for c in range(ti.chapter_count)]))
        lib.bd_free_title_info(info)
    lib.bd_close(bd)
    return titles


def main():
    for tool in ("ffmpeg", "sox", "lsdvd", "dvdauthor", "xorriso"):
        if not shutil.which(tool):
            print("SKIP: %s is not installed" % tool)
            return 0
    work = tempfile.mkdtemp(prefix="chapters_check_")
    env = dict(os.environ, MOVANTO_HEADLESS="1", TMPDIR=work)
    try:
        movie = make_arrangement(EDIT, work, "film", 20, wide=False)
        clip = os.path.join(work, "film.mp4")
        for what, source in (("the program's movie", movie), ("a video file", clip)):
            dvd = os.path.join(work, "dvd_" + what.split()[-1])
            r = run([TOOL, "author", source, "--type", "0", "--out", dvd, "--chapters", "0:5,15", "--image"], env=env)
            check(r.returncode == 0, "%s: DVD with chapters authored: %s" % (what, r.stderr))
            starts, listing = dvd_chapter_starts(dvd)
            check(near(starts, WANTED), "%s: lsdvd chapters start at 0, 5 and 15 s within a frame: %r\n%s" %
                  (what, starts, listing))
            media = run(["xorriso", "-abort_on", "NEVER", "-indev", dvd + ".iso", "-check_media", "--"]).stdout
            check(re.search(r"Media region :\s+0 ,\s+\d+ , \+ good", media) is not None and "- bad" not in media,
                  "%s: xorriso -check_media reads the whole image: %s" % (what, media))

        for what, source in (("the program's movie", movie), ("a video file", clip)):
            bluray = os.path.join(work, "bluray_" + what.split()[-1])
            r = run([TOOL, "author", source, "--type", "12", "--out", bluray, "--chapters", "0:5,15"], env=env)
            check(r.returncode == 0, "%s: Blu-ray with chapters authored: %s" % (what, r.stderr))
            titles = bluray_titles(bluray)
            if titles is None:
                print("SKIP: libbluray is not installed")
                break
            check(len(titles) == 1, "%s: libbluray lists one title: %r" % (what, titles))
            if titles:
                seconds, chapters = titles[0]
                check(abs(seconds - 20) <= FRAME + 1e-6, "%s: the Blu-ray title lasts 20 s: %.3f" % (what, seconds))
                check(near(chapters, WANTED), "%s: libbluray's chapters start at 0, 5 and 15 s: %r" % (what, chapters))
        # A "video file" that is none is refused in the person's language, naming the file.
        junk = os.path.join(work, "notes.mp4")
        with open(junk, "w") as f:
            f.write("pas une vidéo\n")
        r = run([TOOL, "author", junk, "--type", "0", "--out", os.path.join(work, "dvd_junk")], env=env)
        check(r.returncode != 0 and "notes.mp4 : impossible d'ouvrir le film" in r.stderr,
              "a file that is no video is refused by name in French: %d %s" % (r.returncode, r.stderr))
    finally:
        shutil.rmtree(work, ignore_errors=True)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
