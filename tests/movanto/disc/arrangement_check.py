#!/usr/bin/env python3
"""Authors discs of the program's own movies (movie files made by movanto-edit from an ffmpeg
testsrc and a sox sine) with movanto-disc, the program's export engine encoding them through the
MPEG exporter module, and reads the results with outside readers:
  - lsdvd -x: one title of 30 s (within a frame), 720x576 PAL 16:9, one 48 kHz audio track;
  - ffprobe on VTS_01_1.VOB: mpeg2video and the DVD preset's AC-3;
  - dvdbackup -I lists the title set; lsdvd of the image equals that of the folder; xorriso finds
    the IFO, BUP and VOB files in the image;
  - the stream pushed into the component (--buffer) gives the same disc; a cancel from the
    component's progress stops the authoring;
  - a video file beside the movie is converted by the program too: two titles of their lengths;
  - a video CD: mpeg1video 352x288 and 44.1 kHz MPEG audio in an MPEG program stream of the
    movie's length, its video at a constant 1150 kbit/s (ffprobe's packet sizes over that length);
  - three 12-minute movies fitted to a Mini-DVD: the VOBs' bytes (du -b) within its capacity,
    their bit rate over the titles' time within the fitted video and audio bitrate;
  - with "dvd" in place of FIT_SECONDS only that fit, of three hour-long movies on a DVD (4.7 GB):
    their byte counts lie beyond 32 bits, the video bitrate is lowered from the preset's 6 Mbit/s.
The movies take the 16:9 shape through their header's aspect ratio, as the project properties
dialog sets it (movanto-edit makes 4:3 movies).
Usage: arrangement_check.py MOVANTO_DISC MOVANTO_EDIT [FIT_SECONDS | dvd]"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

from movie_files import make_arrangement
from outside_check import check, failures, run

TOOL, EDIT = sys.argv[1], sys.argv[2]
# Three movies of this length fill more than a Mini-DVD at its own bitrate (12 minutes); shorter
# ones fit without the bitrate lowered.
HOURS_ON_DVD = len(sys.argv) > 3 and sys.argv[3] == "dvd"
FIT_SECONDS = int(sys.argv[3]) if len(sys.argv) > 3 and not HOURS_ON_DVD else 720
MINI_DVD_CAPACITY = 700 * 1024 * 1024
DVD_CAPACITY = 4700000000


def lsdvd(path):
    return run(["lsdvd", "-x", path]).stdout


def title_lines(text):
    return [l.strip() for l in text.splitlines() if l.strip().startswith(("Title:", "VTS:", "Audio:"))]


def check_dvd(folder, what):
    video_ts = os.path.join(folder, "VIDEO_TS")
    out = lsdvd(folder)
    titles = re.findall(r"^Title: (\d+), Length: (\d+):(\d+):(\d+)\.(\d+)", out, re.M)
    check(len(titles) == 1, "%s: lsdvd lists one title: %s" % (what, out))
    if titles:
        h, m, s, ms = (int(v) for v in titles[0][1:])
        length = h * 3600 + m * 60 + s + ms / 1000
        check(abs(length - 30) <= 1 / 25 + 1e-6, "%s: title of 00:00:30, lsdvd %.3f s" % (what, length))
    check("Format: PAL, Aspect ratio: 16/9, Width: 720, Height: 576" in out, "%s: PAL 16:9 720x576: %s" % (what, out))
    audio = re.findall(r"^\s*Audio: \d+, .*Format: (\w+), Frequency: (\d+)", out, re.M)
    check(len(audio) == 1 and audio[0][1] == "48000", "%s: one 48 kHz audio track: %r" % (what, audio))
    probe = run(["ffprobe", "-v", "error", "-show_entries", "stream=codec_type,codec_name,width,height",
                 "-of", "compact=p=0", os.path.join(video_ts, "VTS_01_1.VOB")]).stdout
    check("codec_name=mpeg2video" in probe and "width=720|height=576" in probe,
          "%s: ffprobe finds mpeg2video 720x576: %s" % (what, probe))
    check("codec_name=ac3" in probe, "%s: the DVD preset's AC-3: %s" % (what, probe))
    return out


def check_fit(work, env, disc_type, capacity, seconds, lowered):
    """Three movies of the given length on a disc of the type: authored with the bitrate fitted,
    the VOBs' bytes (du -b) within the capacity and their bit rate over the titles' time within the
    fitted video and audio bitrate; lowered: the bounds of the fitted video bitrate, or None."""
    movies = [make_arrangement(EDIT, work, "long", seconds, wide=False)]
    for name in ("long2", "long3"):
        copy = os.path.join(work, name + ".ovq")
        shutil.copy(movies[0], copy)
        movies.append(copy)
    fit = os.path.join(work, "fit")
    r = run([TOOL, "author", *movies, "--type", disc_type, "--out", fit], env=env)
    check(r.returncode == 0, "disc type %s of three movies authored: %s" % (disc_type, r.stderr))
    m = re.search(r"video bitrate (\d+) audio bitrate (\d+)", r.stdout)
    check(m is not None, "the fitted bitrates are printed: " + r.stdout)
    video, audio = (int(m.group(1)), int(m.group(2))) if m else (0, 0)
    if lowered:
        check(lowered[0] <= video < lowered[1], "the video bitrate lowered from the preset's: %d" % video)
    video_ts = os.path.join(fit, "VIDEO_TS")
    vobs = [os.path.join(video_ts, f) for f in sorted(os.listdir(video_ts)) if f.endswith(".VOB")] \
        if os.path.isdir(video_ts) else []
    du = run(["du", "-b", "-c", *vobs]).stdout.splitlines() if vobs else []
    total = int(du[-1].split()[0]) if du else -1
    check(0 < total <= capacity, "du -b of the VOBs %d within %d" % (total, capacity))
    lengths = [int(h) * 3600 + int(mi) * 60 + int(s) + int(ms) / 1000 for h, mi, s, ms in
               re.findall(r"^Title: \d+, Length: (\d+):(\d+):(\d+)\.(\d+)", lsdvd(fit), re.M)]
    check(len(lengths) == 3 and all(abs(l - seconds) < 1 for l in lengths), "three titles: %r" % lengths)
    # The titles share their title set's VOB files (ffprobe's bit_rate of one would count the
    # titles' bytes over one title's time): the bytes over the titles' time.
    if lengths and total > 0:
        rate = total * 8 / sum(lengths)
        check(rate <= video + audio, "the VOBs' %.0f bit/s within %d" % (rate, video + audio))
    print("disc type %s: video %d bit/s, audio %d bit/s, VOBs %d bytes" % (disc_type, video, audio, total))
    shutil.rmtree(fit, ignore_errors=True)


def main():
    for tool in ("ffmpeg", "ffprobe", "sox", "lsdvd"):
        if not shutil.which(tool):
            print("SKIP: %s is not installed" % tool)
            return
    work = tempfile.mkdtemp(prefix="disc_arrangement_")
    env = dict(os.environ, MOVANTO_HEADLESS="1")
    if HOURS_ON_DVD:
        try:
            check_fit(work, env, "0", DVD_CAPACITY, 3600, (2000000, 6000000))
        finally:
            shutil.rmtree(work, ignore_errors=True)
        if failures:
            sys.exit(1)
        print("three hour-long movies fit on a DVD")
        return
    try:
        film = make_arrangement(EDIT, work, "film", 30)

        folder = os.path.join(work, "dvd")
        r = run([TOOL, "author", film, "--type", "0", "--out", folder, "--image"], env=env)
        check(r.returncode == 0, "DVD of the movie authored: " + r.stderr)
        listing = check_dvd(folder, "folder")
        if shutil.which("dvdbackup"):
            out = run(["dvdbackup", "-I", "-i", folder]).stdout
            check("Title set 1" in out, "dvdbackup lists the title set: " + out)
        image = folder + ".iso"
        check(os.path.exists(image), "the image beside the folder")
        if os.path.exists(image):
            check(title_lines(lsdvd(image)) == title_lines(listing), "lsdvd of the image equals the folder's")
            if shutil.which("xorriso"):
                found = run(["xorriso", "-indev", image, "-find", "/VIDEO_TS"]).stdout
                for name in ("VIDEO_TS.IFO", "VTS_01_0.BUP", "VTS_01_1.VOB"):
                    check(name in found, "xorriso finds %s in the image: %s" % (name, found))

        # The stream pushed into the component: the same disc.
        pushed = os.path.join(work, "pushed")
        r = run([TOOL, "author", film, "--type", "0", "--out", pushed, "--buffer"], env=env)
        check(r.returncode == 0, "DVD of the pushed stream authored: " + r.stderr)
        check(title_lines(check_dvd(pushed, "pushed")) == title_lines(listing), "the pushed stream's disc equals")

        # A video CD of the movie.
        vcd = os.path.join(work, "vcd")
        r = run([TOOL, "author", film, "--type", "1", "--out", vcd], env=env)
        check(r.returncode == 0, "VCD of the movie authored: " + r.stderr)
        probe = run(["ffprobe", "-v", "error", "-show_entries",
                     "stream=codec_name,width,height,sample_rate:format=format_name,duration", "-of", "compact=p=0",
                     os.path.join(vcd, "AVSEQ01.MPG")]).stdout
        check("codec_name=mpeg1video|width=352|height=288" in probe and "format_name=mpeg" in probe,
              "VCD: mpeg1video 352x288 in MPEG-PS: " + probe)
        # Its sound is 44.1 kHz MPEG audio, resampled from the movie's 48 kHz, the length kept.
        check("codec_name=mp2|sample_rate=44100" in probe, "VCD: 44.1 kHz MPEG audio: " + probe)
        duration = re.search(r"duration=([\d.]+)", probe)
        check(duration and abs(float(duration.group(1)) - 30) < 0.1, "VCD: 30 s long: " + probe)
        # A video CD is read at one rate: the video stream holds 1150 kbit/s over the whole movie,
        # easy pictures (the test pattern) padded up to it.
        sizes = run(["ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries", "packet=size",
                     "-of", "csv=p=0", os.path.join(vcd, "AVSEQ01.MPG")]).stdout.split()
        rate = sum(int(v) for v in sizes if v.isdigit()) * 8 / 30
        check(0.97 * 1150000 <= rate <= 1.03 * 1150000, "VCD video at 1150 kbit/s: %.0f bit/s" % rate)

        # A video file beside the movie: the program converts it too, through a movie of its own.
        clip = os.path.join(work, "clip.mp4")
        subprocess.run(["ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                        "testsrc=d=10:r=25:s=720x576", "-f", "lavfi", "-i", "sine=f=880:d=10:r=48000", "-aspect", "16:9",
                        "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-c:a", "aac", clip],
                       check=True)
        mixed = os.path.join(work, "mixed")
        r = run([TOOL, "author", film, clip, "--type", "0", "--out", mixed], env=env)
        check(r.returncode == 0, "DVD of a movie and a video file authored: " + r.stderr)
        lengths = re.findall(r"^Title: \d+, Length: 00:00:(\d+\.\d+)", lsdvd(mixed), re.M)
        check(len(lengths) == 2 and abs(float(lengths[0]) - 30) < 0.05 and abs(float(lengths[1]) - 10) < 0.05,
              "two titles of 30 and 10 s: %r" % lengths)

        # The component cancels half-way through the conversion: authoring stops, cancelled.
        r = run([TOOL, "author", film, "--type", "0", "--out", os.path.join(work, "cancelled")],
                env=dict(env, MOVANTO_DISCWRIGHT_CANCEL_AT="50"))
        check(r.returncode == 1 and "(code 4)" in r.stderr, "cancelled: %d %s" % (r.returncode, r.stderr))
        check(not os.path.exists(os.path.join(work, "cancelled", "VIDEO_TS")), "no disc after the cancel")

        # A movie file that is not one: refused with a reason.
        broken = os.path.join(work, "broken.ovq")
        with open(broken, "wb") as f:
            f.write(b"RIFF\0\0\0\0KVOR")
        r = run([TOOL, "author", broken, "--type", "0", "--out", os.path.join(work, "broken")], env=env)
        check(r.returncode == 1 and "not a movie of the program" in r.stderr, "broken movie: %d %s" % (r.returncode, r.stderr))

        # Three movies on a Mini-DVD: the bitrate fitted so that they fit.
        check_fit(work, env, "3", MINI_DVD_CAPACITY, FIT_SECONDS, (1000000, 2500000) if FIT_SECONDS >= 720 else None)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    if failures:
        sys.exit(1)
    print("all checks of the program's movies on discs passed")


main()
