#!/usr/bin/env python3
"""Authors discs with movanto-disc from ffmpeg-made movies and reads the results with outside
readers: ffprobe on the streams, a walker of the DVD-Video information files (written from the
published IFO layout, not from our writer), and lsdvd, dvdbackup and the image tools when the
machine has them."""
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile

from outside_check import check, failures, run

TOOL = sys.argv[1]


def bcd(b):
    return (b >> 4) * 10 + (b & 0x0F)


def read_ifo_titles(video_ts):
    """The titles of the disc: the VMG's title table, then each title's program chain time and
    the title set's video and audio attributes."""
    with open(os.path.join(video_ts, "VIDEO_TS.IFO"), "rb") as f:
        vmg = f.read()
    assert vmg[:12] == b"DVDVIDEO-VMG", "not a VMG information file"
    tt_srpt = struct.unpack(">I", vmg[0xC4:0xC8])[0] * 2048
    count = struct.unpack(">H", vmg[tt_srpt:tt_srpt + 2])[0]
    titles = []
    for i in range(count):
        e = tt_srpt + 8 + 12 * i
        vts, vts_title = vmg[e + 6], vmg[e + 7]
        with open(os.path.join(video_ts, "VTS_%02d_0.IFO" % vts), "rb") as f:
            ifo = f.read()
        assert ifo[:12] == b"DVDVIDEO-VTS"
        video = ifo[0x200:0x202]
        audio_count = struct.unpack(">H", ifo[0x202:0x204])[0]
        audio = ifo[0x204:0x20C]
        pgci = struct.unpack(">I", ifo[0xCC:0xD0])[0] * 2048
        pgc = pgci + struct.unpack(">I", ifo[pgci + 8 + 8 * (vts_title - 1) + 4:pgci + 8 + 8 * (vts_title - 1) + 8])[0]
        h, m, s, fr = ifo[pgc + 4:pgc + 8]
        rate = {1: 25.0, 3: 29.97}.get(fr >> 6, 25.0)
        seconds = bcd(h) * 3600 + bcd(m) * 60 + bcd(s) + bcd(fr & 0x3F) / rate
        titles.append({
            "seconds": seconds,
            "mpeg": (video[0] >> 6) + 1,
            "pal": (video[0] >> 4) & 3 == 1,
            "wide": (video[0] >> 2) & 3 == 3,
            "resolution": (video[1] >> 3) & 7,
            "audio_streams": audio_count,
            "audio_coding": audio[0] >> 5,
            "audio_48k": (audio[1] >> 4) & 3 == 0,
        })
    return titles


def probe(path):
    out = run(["ffprobe", "-v", "error", "-show_entries",
               "stream=codec_type,codec_name,width,height,display_aspect_ratio,sample_rate:format=format_name,duration",
               "-of", "default=nw=0", path]).stdout
    streams, fmt, cur = [], {}, None
    for line in out.splitlines():
        if line in ("[STREAM]", "[FORMAT]"):
            cur = {}
        elif line in ("[/STREAM]",):
            streams.append(cur)
        elif line == "[/FORMAT]":
            fmt = cur
        elif "=" in line and cur is not None:
            k, v = line.split("=", 1)
            cur[k] = v
    return streams, fmt


def frame_count(path):
    out = run(["ffprobe", "-v", "error", "-count_frames", "-select_streams", "v", "-show_entries",
               "stream=nb_read_frames", "-of", "default=nw=1:nk=1", path]).stdout.split()
    return int(out[0]) if out and out[0].isdigit() else -1


def picture_width(path, first_frame):
    """The width of what is not black from a frame on (ffmpeg's cropdetect), -1 without one."""
    err = run(["ffmpeg", "-nostdin", "-i", path, "-vf",
               "select=gte(n\\,%d),cropdetect=limit=24:round=2:reset=0" % first_frame, "-f", "null", "-"]).stderr
    found = [int(w) for w in re.findall(r"crop=(\d+):\d+:\d+:\d+", err)]
    return found[-1] if found else -1


def make_movie(path, seconds, size="1280x720", aspect="16:9"):
    subprocess.run(["ffmpeg", "-loglevel", "error", "-y",
                    "-f", "lavfi", "-i", "testsrc=size=%s:rate=25:duration=%d" % (size, seconds),
                    "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=%d" % seconds,
                    "-aspect", aspect, "-c:v", "libx264", "-preset", "ultrafast", "-c:a", "aac", "-shortest", path],
                   check=True)


def main():
    work = tempfile.mkdtemp(prefix="disc_check_")
    env = dict(os.environ, MOVANTO_HEADLESS="1")
    try:
        movie = os.path.join(work, "movie.mp4")
        make_movie(movie, 30)

        # A DVD of one 30-second 16:9 movie.
        folder = os.path.join(work, "dvd")
        r = run([TOOL, "author", movie, "--type", "0", "--out", folder], env=env)
        check(r.returncode == 0, "DVD authored: " + r.stderr)
        video_ts = os.path.join(folder, "VIDEO_TS")
        titles = read_ifo_titles(video_ts)
        check(len(titles) == 1, "one title, got %d" % len(titles))
        if titles:
            t = titles[0]
            check(abs(t["seconds"] - 30.0) <= 1 / 25 + 1e-6, "title of 30 s, got %.3f" % t["seconds"])
            check(t["mpeg"] == 2 and t["pal"] and t["wide"] and t["resolution"] == 0,
                  "MPEG-2 PAL 16:9 720x576: %r" % t)
            check(t["audio_streams"] == 1 and t["audio_coding"] == 0 and t["audio_48k"], "one AC-3 48 kHz track: %r" % t)
        streams, fmt = probe(os.path.join(video_ts, "VTS_01_1.VOB"))
        kinds = {(s.get("codec_type"), s.get("codec_name")) for s in streams}
        check(("video", "mpeg2video") in kinds and ("audio", "ac3") in kinds, "VOB streams %r" % kinds)
        video = [s for s in streams if s.get("codec_name") == "mpeg2video"]
        check(video and video[0].get("width") == "720" and video[0].get("height") == "576"
              and video[0].get("display_aspect_ratio") == "16:9", "VOB video %r" % video)
        if shutil.which("lsdvd"):
            out = run(["lsdvd", "-x", folder]).stdout
            check("Title: 01" in out and "Length: 00:00:30" in out and "Width: 720, Height: 576" in out, "lsdvd: " + out)
        if shutil.which("dvdbackup"):
            out = run(["dvdbackup", "-I", "-i", folder]).stdout
            check("Title set 1" in out, "dvdbackup: " + out)

        # A 4:3 MPEG-2 file as ffmpeg writes a DVD stream (its first time 0.5 s, its last picture
        # without a time of its own): a 4:3 title in the IFO, the VOB and lsdvd, every frame kept.
        narrow = os.path.join(work, "narrow.mpg")
        subprocess.run(["ffmpeg", "-loglevel", "error", "-y", "-f", "lavfi", "-i", "color=c=gray:s=720x576:r=25:d=4",
                        "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=4", "-aspect", "4:3",
                        "-target", "pal-dvd", narrow], check=True)
        folder43 = os.path.join(work, "dvd43")
        r = run([TOOL, "author", narrow, "--type", "0", "--out", folder43], env=env)
        check(r.returncode == 0, "DVD of the 4:3 file authored: " + r.stderr)
        vob43 = os.path.join(folder43, "VIDEO_TS", "VTS_01_1.VOB")
        titles43 = read_ifo_titles(os.path.join(folder43, "VIDEO_TS")) if r.returncode == 0 else []
        check(len(titles43) == 1 and not titles43[0]["wide"], "the 4:3 file's title is 4:3 in the IFO: %r" % titles43)
        video = [s for s in probe(vob43)[0] if s.get("codec_name") == "mpeg2video"]
        check(video and video[0].get("display_aspect_ratio") == "4:3", "the 4:3 file's VOB is 4:3: %r" % video)
        check(frame_count(vob43) == frame_count(narrow) == 100,
              "every frame of the 4:3 file: %d of %d" % (frame_count(vob43), frame_count(narrow)))
        if shutil.which("lsdvd"):
            out = run(["lsdvd", "-x", folder43]).stdout
            check("Aspect ratio: 4/3" in out, "lsdvd: the 4:3 file's title is 4:3: " + out)
        # The 16:9 movie first, then the 4:3 file: the disc is 16:9 as its first title, the 4:3
        # title pillarboxed into it (540 of 720 pixels wide), not stretched.
        short = os.path.join(work, "short.mp4")
        make_movie(short, 2)
        mixed = os.path.join(work, "mixed")
        r = run([TOOL, "author", short, narrow, "--type", "0", "--out", mixed], env=env)
        check(r.returncode == 0, "DVD of a 16:9 and a 4:3 file authored: " + r.stderr)
        mixed_titles = read_ifo_titles(os.path.join(mixed, "VIDEO_TS")) if r.returncode == 0 else []
        check(len(mixed_titles) == 2 and all(t["wide"] for t in mixed_titles), "both titles 16:9: %r" % mixed_titles)
        width = picture_width(os.path.join(mixed, "VIDEO_TS", "VTS_01_1.VOB"), 50 + 10)
        check(abs(width - 540) <= 6, "the 4:3 title is pillarboxed in the 16:9 disc: %d pixels wide" % width)

        # The image, when a tool to make it is installed.
        image_tool = shutil.which("genisoimage") or shutil.which("xorriso")
        r = run([TOOL, "author", movie, "--type", "0", "--out", os.path.join(work, "img"), "--image"], env=env)
        if image_tool:
            check(r.returncode == 0 and os.path.exists(os.path.join(work, "img.iso")), "image: " + r.stderr)
            if shutil.which("xorriso"):
                out = run(["xorriso", "-indev", os.path.join(work, "img.iso"), "-find", "/VIDEO_TS"]).stdout
                check("VTS_01_1.VOB" in out and "VTS_01_0.BUP" in out, "xorriso listing: " + out)
        else:
            check(r.returncode == 1 and "neither genisoimage nor xorriso" in r.stderr, "no image tool: " + r.stderr)

        # Three movies: three titles.
        three = os.path.join(work, "three")
        r = run([TOOL, "author", movie, movie, movie, "--type", "0", "--out", three], env=env)
        check(r.returncode == 0 and len(read_ifo_titles(os.path.join(three, "VIDEO_TS"))) == 3, "three titles")

        # Three six-minute movies on a Mini-DVD (700 MiB): the video bitrate is fitted so that the
        # title set fits, and no stream exceeds the chosen video and audio bitrates.
        long_movie = os.path.join(work, "long.mp4")
        make_movie(long_movie, 360, size="720x576")
        fit = os.path.join(work, "fit")
        r = run([TOOL, "author", long_movie, long_movie, long_movie, "--type", "3", "--out", fit], env=env)
        check(r.returncode == 0, "fitted Mini-DVD authored: " + r.stderr)
        words = r.stdout.split()
        video = int(words[words.index("video") + 2]) if "video" in words else 0
        audio = int(words[words.index("audio") + 2]) if "audio" in words else 0
        check(0 < video < 6000000 and audio == 192000, "fitted bitrates %d %d" % (video, audio))
        vobs = [os.path.join(fit, "VIDEO_TS", f) for f in os.listdir(os.path.join(fit, "VIDEO_TS")) if f.endswith(".VOB")]
        total = sum(os.path.getsize(v) for v in vobs)
        check(total <= 700 * 1024 * 1024, "VOBs of %d bytes on 700 MiB" % total)
        check(len(read_ifo_titles(os.path.join(fit, "VIDEO_TS"))) == 3, "three fitted titles")
        for v in vobs:
            rate = run(["ffprobe", "-v", "error", "-show_entries", "format=bit_rate", "-of", "csv=p=0", v]).stdout.strip()
            check(rate.isdigit() and int(rate) <= video + audio, "%s: bit_rate %s above %d" % (v, rate, video + audio))

        # A video CD: MPEG-1 352x288 in an MPEG program stream.
        vcd = os.path.join(work, "vcd")
        r = run([TOOL, "author", movie, "--type", "1", "--out", vcd], env=env)
        check(r.returncode == 0, "VCD authored: " + r.stderr)
        streams, fmt = probe(os.path.join(vcd, "AVSEQ01.MPG"))
        video = [s for s in streams if s.get("codec_type") == "video"]
        check(video and video[0].get("codec_name") == "mpeg1video" and video[0].get("width") == "352"
              and video[0].get("height") == "288", "VCD video %r" % video)
        check(fmt.get("format_name") in ("mpeg", "vcd"), "VCD format %r" % fmt)
        check(any(s.get("codec_name") == "mp2" for s in streams), "VCD audio %r" % streams)

        # Bad input: clear errors, nothing claimed.
        for args, code, text in [
            (["--type", "10"], 2, "not supported"),
            (["--type", "7"], 2, "pas pris en charge"),
            (["--type", "0", "--buffer"], 2, "conversion en mémoire n'est pas disponible"),
        ]:
            r = run([TOOL, "author", movie, "--out", os.path.join(work, "bad")] + args, env=env)
            check(r.returncode == code and text in r.stderr, "%r: %d %s" % (args, r.returncode, r.stderr))
        broken = os.path.join(work, "broken.mp4")
        with open(broken, "wb") as f:
            f.write(b"\0" * 4096)
        r = run([TOOL, "author", broken, "--type", "0", "--out", os.path.join(work, "broken")], env=env)
        check(r.returncode == 1 and "impossible d'ouvrir le film" in r.stderr, "broken movie: %d %s" % (r.returncode, r.stderr))
    finally:
        shutil.rmtree(work, ignore_errors=True)
    if failures:
        sys.exit(1)
    print("all disc checks passed")


main()
