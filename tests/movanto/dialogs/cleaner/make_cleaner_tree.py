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


def raw_record(fill_folder, fill_name):
    rec = bytearray(RECORD)
    rec[FOLDER[0]:FOLDER[0] + FOLDER[1]] = fill_folder * FOLDER[1]
    rec[NAME[0]:NAME[0] + NAME[1]] = fill_name * NAME[1]
    return chunk(b"file", bytes(rec))


def bad_inputs(root):
    """Broken and hostile project files beside the good tree, in bad/."""
    j = lambda *p: os.path.join(root, *p)
    os.makedirs(j("bad"), exist_ok=True)
    full = riff(lst(b"phys", file_record(j("media/clip1.avi")), file_record(j("media/clip2.avi"))))
    with open(j("bad/Truncated.OVQ"), "wb") as f:
        f.write(full[:-1000])  # the second record cut short, the sizes still claim it all
    inner = file_record(j("media/clip3.avi"))
    with open(j("bad/PastParent.OVQ"), "wb") as f:  # the LIST claims less than its chunk
        f.write(chunk(b"RIFF", b"KVOR" + b"LIST" + struct.pack("<I", 20) + b"phys" + inner))
    with open(j("bad/Short.OVQ"), "wb") as f:  # a "file" chunk of 1,800 bytes: the rest is zeros
        f.write(riff(lst(b"phys", file_record(j("media/held.avi"), size=1800))))
    long_folder = "/" + "L" * 250 + "/"
    with open(j("bad/Odd.OVQ"), "wb") as f:  # a FIFO, a device, a folder, a path of 260+
        f.write(riff(lst(b"phys", file_record(j("projects/pipe.PRV")), file_record("/dev/null"),
                         file_record(j("media")), file_record(long_folder + "x" * 20 + ".avi"))))
    with open(j("bad/Unterminated.OVQ"), "wb") as f:
        f.write(riff(lst(b"phys", raw_record(b"A", b"B"), file_record(j("media/clip3.avi")))))
    for name, count in (("Negative.DIP", "-5"), ("Huge.DIP", "1000000")):
        c = configparser.ConfigParser()
        c.optionxform = str
        c["COMMON"] = {"OutDirName": "nothing", "Movies": count}
        c["Movie0"] = {"Moviefile": j("projects/Movie.MFI")}
        with open(j("bad", name), "w") as f:
            c.write(f, space_around_delimiters=False)


if __name__ == "__main__":
    main(sys.argv[1])
    if "--bad" in sys.argv:
        bad_inputs(sys.argv[1])
