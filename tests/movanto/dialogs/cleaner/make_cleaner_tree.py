#!/usr/bin/python3
"""Builds the disk cleaner's test tree in the given folder, from the file formats' own tables:
arrangements as RIFF "KVOR" with LIST "phys" of 2,296-byte "file" records, movie files with
"OVKH", LIST "OVKL"/"VIPL" and LIST "SDIP" with "DPIN"/"dipr"/"cmmn"/"outd", disc projects by
configparser, backups, previews, side files, disc images, a FIFO, and a sentinel tree that only a
linked folder leads to."""
import configparser
import os
import struct
import sys

RECORD = 2296
FOLDER, NAME = (1520, 260), (1780, 256)
SOURCE_FOLDER, SOURCE_NAME = (260, 260), (520, 260)


def chunk(ckid, data):
    pad = b"\0" if len(data) % 2 else b""
    return ckid + struct.pack("<I", len(data)) + data + pad


def lst(kind, *chunks):
    return chunk(b"LIST", kind + b"".join(chunks))


def riff(*chunks):
    return chunk(b"RIFF", b"KVOR" + b"".join(chunks))


def put(buf, field, text):
    off, width = field
    raw = text.encode()
    assert len(raw) < width
    buf[off:off + len(raw)] = raw


def file_record(path, source=None, size=RECORD):
    rec = bytearray(RECORD)
    folder, name = os.path.split(path)
    put(rec, FOLDER, folder + "/")
    put(rec, NAME, name)
    if source:
        sf, sn = os.path.split(source)
        put(rec, SOURCE_FOLDER, sf + "/")
        put(rec, SOURCE_NAME, sn)
    return chunk(b"file", bytes(rec[:size]))


def arrangement(path, media):
    with open(path, "wb") as f:
        f.write(riff(chunk(b"SVIP", b"\0" * 16), lst(b"phys", *[file_record(m) for m in media])))


def movie(path, media, outdir):
    dpin = chunk(b"DPIN", chunk(b"dipr", chunk(b"cmmn", chunk(b"outd", outdir.encode() + b"\0"))))
    with open(path, "wb") as f:
        f.write(riff(chunk(b"OVKH", b"\0" * 8),
                     lst(b"OVKL", lst(b"VIPL", lst(b"phys", *[file_record(m) for m in media]))),
                     lst(b"SDIP", dpin)))


def disc_project(path, outdir, movies, title=None):
    c = configparser.ConfigParser()
    c.optionxform = str
    c["COMMON"] = {"OutDirName": outdir, "Movies": str(len(movies))}
    for i, m in enumerate(movies):
        c["Movie%d" % i] = {"Moviefile": m}
    if title is not None:
        c["MAINMENU"] = {"Title": title}
    with open(path, "w") as f:
        c.write(f, space_around_delimiters=False)


def data(path, size):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(bytes((i * 7 + size) & 0xFF for i in range(size)))


def main(root):
    j = lambda *p: os.path.join(root, *p)
    for d in ("projects", "media", "capture", "temp", "export", "sentinel/deep", "projects/sub"):
        os.makedirs(j(d), exist_ok=True)
    # Media: clip1 with its description and preview, clip2 shared, clip3 of the movie.
    data(j("media/clip1.avi"), 1000)
    data(j("media/clip1_avi.AVD"), 40)
    data(j("media/clip1.PRV"), 30)
    data(j("media/clip2.avi"), 2000)
    data(j("media/clip3.avi"), 3000)
    data(j("media/held.avi"), 500)
    data(j("capture/cap.avi"), 4000)
    # Arrangements with backups; one shares clip2 with Film.
    arrangement(j("projects/Film.OVQ"), [j("media/clip1.avi"), j("media/clip2.avi")])
    data(j("projects/Film_BAK.OV_"), 11)
    data(j("projects/Film_BAK3.OV_"), 13)
    arrangement(j("projects/sub/Other.OVQ"), [j("media/clip2.avi"), j("media/held.avi")])
    arrangement(j("projects/Broken.OVQ"), [j("media/gone.avi")])
    arrangement(j("capture/Cap.OVQ"), [j("capture/cap.avi")])
    # A movie and its disc project with a disc-image folder in the temporary folder.
    movie(j("projects/Movie.MFI"), [j("media/clip3.avi")], "Mydisc")
    disc_project(j("projects/Disc.DIP"), "Mydisc", [j("projects/Movie.MFI")])
    data(j("temp/DVD Image Mydisc/VTS_01_1.VOB"), 5000)
    data(j("temp/DVD Image Mydisc/VIDEO_TS.IFO"), 60)
    data(j("temp/loose.VOB"), 70)
    data(j("projects/stray.VOB"), 80)
    # A disc project whose output name climbs out of the temporary folder: never followed.
    disc_project(j("projects/Evil.DIP"), "../../sentinel", [])
    # Export folder: every file there is obsolete.
    data(j("export/out.mp4"), 90)
    # The sentinel tree: only a linked folder leads there.
    arrangement(j("sentinel/Sentinel.OVQ"), [j("sentinel/deep/s.avi")])
    data(j("sentinel/deep/s.avi"), 100)
    data(j("sentinel/x.PRV"), 10)
    os.symlink(j("sentinel"), j("projects/linked"))
    os.symlink(j("projects"), j("projects/sub/loop"))
    # A FIFO with a side extension: an open would block.
    os.mkfifo(j("projects/pipe.PRV"))


if __name__ == "__main__":
    main(sys.argv[1])
