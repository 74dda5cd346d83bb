#!/usr/bin/env python3
"""Authors Blu-ray discs of the program's own movie (made by movanto-edit from an ffmpeg
testsrc and a sox sine) with movanto-disc, the export engine encoding it through the MPEG exporter
module as a transport stream, and reads the results with outside readers:
  - bd_info on the Blu-ray folder: a BDMV disc with one HDMV title; bd_list_titles: that title
    lasts the movie's length (whole seconds) and plays one clip;
  - ffprobe on the clip: an MPEG-TS of mpeg2video 720x576 and AC-3, in 192-byte packets;
  - a walker of the clip information file: the clip of a 16:9 movie is flagged 16:9, that of a
    4:3 movie 4:3, its sound with the user's language (bd_list_titles -l reads it too);
  - the disc's image (--image) read by bd_list_titles lists the same title, and so does the disc
    of the stream pushed into the component (--buffer);
  - the HD 720 and HD 1080 kinds, which the program encodes no movie for, are refused with a
    message, nothing reported as written.
Usage: hd_check.py MOVANTO_DISC MOVANTO_EDIT"""
import os
import re
import shutil
import sys
import tempfile

from movie_files import make_arrangement, make_wide
from outside_check import check, failures, run

TOOL, EDIT = sys.argv[1], sys.argv[2]
SECONDS = 12


def probe(path):
    return run(["ffprobe", "-v", "error", "-show_entries",
                "format=format_name,duration:stream=codec_name,width,height,sample_rate",
                "-of", "compact=p=0", path]).stdout


def check_clip(clip, what):
    check(os.path.exists(clip), "%s: the clip %s is written" % (what, clip))
    if not os.path.exists(clip):
        return
    out = probe(clip)
    check("format_name=mpegts" in out, "%s: ffprobe reads an MPEG-TS: %s" % (what, out))
    check("codec_name=mpeg2video|width=720|height=576" in out, "%s: mpeg2video 720x576: %s" % (what, out))
    check("codec_name=ac3" in out and "sample_rate=48000" in out, "%s: AC-3 at 48 kHz: %s" % (what, out))
    data = open(clip, "rb").read(192 * 64)
    # Source packets of 192 bytes: a 4-byte arrival stamp, then the 0x47 sync byte.
    check(len(data) >= 192 * 2 and all(data[i + 4] == 0x47 for i in range(0, len(data) - 191, 192)),
          "%s: 192-byte source packets" % what)
    duration = re.search(r"duration=([\d.]+)", out)
    check(duration and abs(float(duration.group(1)) - SECONDS) < 0.5,
          "%s: the clip lasts the movie's %d s: %s" % (what, SECONDS, out))


def clip_streams(clpi_path):
    """The streams of a clip information file, walked from the published CLPI layout: the
    ProgramInfo's address at byte 12; in it, after its length, a reserved byte and the count of
    program sequences, the first sequence's start packet (4 bytes), PMT PID (2) and stream count
    (1, then 1 reserved); each stream is its PID (2) and a StreamCodingInfo (length, coding type,
    then for video the format and rate nibbles and the aspect in the high nibble of the next byte,
    for audio the presentation and sampling nibbles and a three-letter language code)."""
    data = open(clpi_path, "rb").read()
    if data[:4] != b"HDMV":
        return []
    prog = int.from_bytes(data[12:16], "big")
    at = prog + 4 + 2 + 4 + 2
    count = data[at]
    at += 2
    streams = []
    for _ in range(count):
        length, coding = data[at + 2], data[at + 3]
        info = data[at + 4:at + 3 + length]
        if coding in (0x01, 0x02, 0x1B, 0xEA):
            streams.append(("video", info[1] >> 4))
        elif coding in (0x03, 0x04, 0x80, 0x81, 0x82, 0x83, 0x84, 0x85, 0x86, 0xA1, 0xA2):
            streams.append(("audio", info[1:4].decode("ascii", "replace")))
        at += 3 + length
    return streams


def title_seconds(listing):
    """Lengths of the titles bd_list_titles lists ("duration: 00:00:12")."""
    return [int(h) * 3600 + int(m) * 60 + int(s)
            for h, m, s in re.findall(r"duration: (\d+):(\d+):(\d+)", listing)]


def main():
    for tool in ("ffmpeg", "ffprobe", "sox", "bd_info"):
        if not shutil.which(tool):
            print("SKIP: %s is not installed" % tool)
            return
    work = tempfile.mkdtemp(prefix="disc_hd_")
    env = dict(os.environ, MOVANTO_HEADLESS="1")
    try:
        film = make_arrangement(EDIT, work, "film", SECONDS)

        bluray = os.path.join(work, "bluray")
        r = run([TOOL, "author", film, "--type", "12", "--out", bluray], env=env)
        check(r.returncode == 0, "Blu-ray of the movie authored: " + r.stderr)
        check_clip(os.path.join(bluray, "BDMV", "STREAM", "00000.m2ts"), "Blu-ray")
        info = run(["bd_info", bluray]).stdout
        check("BluRay detected     : yes" in info, "bd_info detects the Blu-ray: " + info)
        check("HDMV titles         : 1" in info, "bd_info lists one title: " + info)
        listing = run(["bd_list_titles", "-a", bluray]).stdout
        lengths = title_seconds(listing)
        check(len(lengths) == 1 and abs(lengths[0] - SECONDS) <= 1 and "clips:   1" in listing,
              "one title of the movie's %d s with its clip: %s" % (SECONDS, listing))

        # The 16:9 movie's clip is flagged 16:9 (aspect code 3).
        streams = clip_streams(os.path.join(bluray, "BDMV", "CLIPINF", "00000.clpi"))
        check(("video", 3) in streams, "the 16:9 movie's clip is flagged 16:9: %r" % streams)
        # A 4:3 movie's clip is flagged 4:3 (code 2) as ffprobe finds it, and its sound carries the
        # user's language as ISO 639-2 (the locale's, German here), read by libbluray too.
        narrow = make_arrangement(EDIT, work, "narrow", 4, wide=False)
        bluray43 = os.path.join(work, "bluray43")
        german = {k: v for k, v in env.items() if k not in ("LC_ALL", "LC_MESSAGES")}
        german["LANG"] = "de_DE.UTF-8"
        r = run([TOOL, "author", narrow, "--type", "12", "--out", bluray43], env=german)
        check(r.returncode == 0, "Blu-ray of the 4:3 movie authored: " + r.stderr)
        dar = run(["ffprobe", "-v", "error", "-select_streams", "v", "-show_entries", "stream=display_aspect_ratio",
                   "-of", "default=nw=1", os.path.join(bluray43, "BDMV", "STREAM", "00000.m2ts")]).stdout
        check("display_aspect_ratio=4:3" in dar.split(), "the 4:3 movie's clip holds 4:3: %s" % dar)
        clpi = os.path.join(bluray43, "BDMV", "CLIPINF", "00000.clpi")
        streams = clip_streams(clpi) if os.path.exists(clpi) else []
        check(streams == [("video", 2), ("audio", "deu")], "the 4:3 clip's streams: %r" % streams)
        languages = run(["bd_list_titles", "-l", bluray43]).stdout
        check("AUD: deu" in languages and "gem" not in languages, "libbluray reads the language: " + languages)
        # Without a language in the locale the program's own, French.
        plain = {k: v for k, v in german.items() if k != "LANG"}
        r = run([TOOL, "author", narrow, "--type", "12", "--out", bluray43 + "fr"], env=plain)
        check(r.returncode == 0 and ("audio", "fra") in clip_streams(
            os.path.join(bluray43 + "fr", "BDMV", "CLIPINF", "00000.clpi")), "French without a locale: " + r.stderr)

        # The disc's encoding takes the movie's own aspect: a grey 4:3 clip in a 16:9 movie comes
        # out in a 16:9 clip, pillarboxed (540 of 720 pixels wide), not stretched.
        grey = os.path.join(work, "grey.mp4")
        run(["ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i", "color=c=gray:s=640x480:r=25:d=2",
             "-f", "lavfi", "-i", "sine=f=440:d=2", "-c:v", "libx264", "-pix_fmt", "yuv420p", "-c:a", "aac", grey])
        with open(os.path.join(work, "grey.txt"), "w") as f:
            f.write("place %s 0 0\n" % grey)
        pillar = os.path.join(work, "pillar.ovq")
        run([EDIT, "--save", pillar, "new:2", os.path.join(work, "grey.txt")], env=env)
        make_wide(pillar)
        r = run([TOOL, "author", pillar, "--type", "12", "--out", os.path.join(work, "pillar")], env=env)
        clip = os.path.join(work, "pillar", "BDMV", "STREAM", "00000.m2ts")
        crops = re.findall(r"crop=(\d+):", run(["ffmpeg", "-nostdin", "-i", clip, "-vf",
                                                "cropdetect=limit=24:round=2:reset=0", "-f", "null", "-"]).stderr)
        check(r.returncode == 0 and crops and abs(int(crops[-1]) - 540) <= 6 and ("video", 3) in clip_streams(
            os.path.join(work, "pillar", "BDMV", "CLIPINF", "00000.clpi")),
            "the 4:3 clip of the 16:9 movie is pillarboxed in a 16:9 clip: %s %s" % (crops[-1:], r.stderr))

        # The image, read by libbluray through its UDF file system, lists the folder's title.
        r = run([TOOL, "author", film, "--type", "12", "--out", bluray + "2", "--image"], env=env)
        check(r.returncode == 0 and os.path.exists(bluray + "2.iso"), "the Blu-ray image is made: " + r.stderr)
        if os.path.exists(bluray + "2.iso"):
            from_image = run(["bd_list_titles", "-a", bluray + "2.iso"]).stdout
            check(title_seconds(from_image) == lengths and "clips:   1" in from_image,
                  "bd_list_titles on the image equals the folder: %s / %s" % (from_image, listing))

        # The stream pushed into the component (--buffer) makes the same disc.
        pushed = os.path.join(work, "pushed")
        r = run([TOOL, "author", film, "--type", "12", "--out", pushed, "--buffer"], env=env)
        check(r.returncode == 0, "Blu-ray of the pushed stream authored: " + r.stderr)
        check_clip(os.path.join(pushed, "BDMV", "STREAM", "00000.m2ts"), "pushed Blu-ray")
        check(title_seconds(run(["bd_list_titles", "-a", pushed]).stdout) == lengths,
              "the pushed stream's disc lists the same title")

        # The program has no encoder module for these two kinds.
        for kind, name in (("6", "HD 720"), ("7", "HD 1080")):
            out = os.path.join(work, "hd" + kind)
            r = run([TOOL, "author", film, "--type", kind, "--out", out], env=env)
            check(r.returncode == 2 and name in r.stderr and not os.path.exists(os.path.join(out, "BDMV")),
                  "%s refused with a message: %d %s" % (name, r.returncode, r.stderr))
    finally:
        shutil.rmtree(work, ignore_errors=True)
    if failures:
        print("\n".join(failures))
        sys.exit(1)
    print("hd discs: all checks passed")


if __name__ == "__main__":
    main()
