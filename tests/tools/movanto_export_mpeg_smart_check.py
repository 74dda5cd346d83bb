#!/usr/bin/python3
"""A movie of two unchanged cuts of an ffmpeg-made closed-GOP MPEG-2 program stream with a
picture between them, exported through movanto-export --smart as a DVD program stream, checked
from outside:
  - ffprobe counts as many pictures as the movie holds, their time stamps rise frame by frame;
    ffmpeg decodes it without a message; dvdauthor takes it as a title (-t) and writes the table;
  - every source GOP lying wholly inside a cut is in the export as the source stores it: its
    packets' MD5 (ffprobe -show_data_hash) in the same order, its decoded pictures equal to the
    source's (framemd5); the pictures of the GOPs the cuts go through are encoded again, at least
    30 dB against the source's;
  - the same export without --smart holds no packet of the source;
  - a 4:2:2 MPEG-2 source, which a DVD stream cannot take over, is declined by the MPEG module at
    its first picture and rendered whole: every picture there, none of its packets;
  - with --gop-copy, a movie of the whole untouched source is copied whole: every video and sound
    packet of the source, in its order, with its time stamp and its AC-3 sound unchanged; ffmpeg
    and dvdauthor take it; cut once and put together again, it is still one stretch of the source: every
    picture packet as stored (the GOP of the cut too), and the sound's packets once each. The movie with the picture is
    no whole copy: its sound is encoded.
Usage: movanto_export_mpeg_smart_check.py MOVANTO_EXPORT MOVANTO_EDIT"""
import os
import subprocess
import sys
import tempfile

import numpy

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from export_checks import check, finish, run  # noqa: E402

EXPORT, EDIT = sys.argv[1], sys.argv[2]
W, H = 720, 576
# Source pictures of the two cuts (first, last inclusive) and the picture's length between them.
CUT_A, CUT_B, PICTURE_FRAMES = (26, 74), (80, 139), 25


def packets(path):
    """(MD5, key) of the video packets in stored order."""
    out = run("ffprobe", "-v", "error", "-select_streams", "v:0", "-show_packets", "-show_data_hash", "MD5",
              "-show_entries", "packet=flags,data_hash", "-of", "compact=p=0:nk=1", path).stdout
    rows = []
    for line in out.splitlines():
        fields = [f for f in line.split("|") if f]
        if len(fields) >= 2:
            rows.append((fields[-1], fields[0].startswith("K")))
    return rows


def stream_packets(path, stream):
    """(pts, MD5) of one stream's packets in stored order."""
    out = run("ffprobe", "-v", "error", "-select_streams", stream, "-show_packets", "-show_data_hash", "MD5",
              "-show_entries", "packet=pts,data_hash", "-of", "compact=p=0:nk=1", path).stdout
    return [tuple(f for f in line.split("|") if f) for line in out.splitlines() if line.strip("|")]


def audio_codec(path):
    return run("ffprobe", "-v", "error", "-select_streams", "a:0", "-show_entries", "stream=codec_name",
               "-of", "default=nw=1:nk=1", path).stdout.strip()


def source_gops(path):
    """Display-order ranges of the source's GOPs, from its I pictures."""
    out = run("ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries", "frame=pict_type",
              "-of", "compact=p=0:nk=1", path).stdout
    types = [line.strip("|") for line in out.splitlines() if line.strip("|")]
    starts = [i for i, t in enumerate(types) if t == "I"]
    return [(s, e - 1) for s, e in zip(starts, starts[1:] + [len(types)])], len(types)


def luma(path):
    raw = subprocess.run(["ffmpeg", "-nostdin", "-v", "error", "-i", path, "-an", "-f", "rawvideo",
                          "-pix_fmt", "gray", "-"], capture_output=True, check=True).stdout
    return numpy.frombuffer(raw, numpy.uint8).reshape(-1, H, W)


def md5s(path):
    out = run("ffmpeg", "-nostdin", "-v", "error", "-i", path, "-an", "-f", "framemd5", "-").stdout
    return [line.split(",")[-1].strip() for line in out.splitlines() if line and not line.startswith("#")]


def psnr(a, b):
    mse = numpy.mean((a.astype(numpy.float64) - b.astype(numpy.float64)) ** 2)
    return 99.0 if mse == 0 else 10 * numpy.log10(255.0 ** 2 / mse)


def main():
    with tempfile.TemporaryDirectory() as work:
        src = os.path.join(work, "src.mpg")
        subprocess.run(["ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                        "testsrc=d=6:r=25:s=720x576", "-f", "lavfi", "-i", "sine=f=440:d=6:r=48000", "-ac", "2",
                        "-target", "pal-dvd", "-aspect", "4:3", "-g", "12", "-bf", "2", "-flags", "+cgop",
                        "-sc_threshold", "1000000000", src], check=True)
        picture = os.path.join(work, "title.bmp")
        subprocess.run(["ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                        "gradients=s=720x576:n=2:seed=7", "-frames:v", "1", "-pix_fmt", "bgr24", picture],
                       check=True)
        a_len = CUT_A[1] - CUT_A[0] + 1
        b_len = CUT_B[1] - CUT_B[0] + 1
        script = os.path.join(work, "s.txt")
        with open(script, "w") as f:
            f.write(f"place {src} 0 0\nsource {CUT_A[0] / 25}s {(CUT_A[1] + 1) / 25}s\n"
                    f"place-picture {picture} 0 {a_len / 25}s\nsource 0 {PICTURE_FRAMES / 25}s\n"
                    f"place {src} 0 {(a_len + PICTURE_FRAMES) / 25}s\n"
                    f"source {CUT_B[0] / 25}s {(CUT_B[1] + 1) / 25}s\n")
        film = os.path.join(work, "film.ovq")
        r = run(EDIT, "--save", film, "new:2:48000", script)
        if r.returncode != 0:
            print("movanto-edit failed:", r.stdout, r.stderr)
            sys.exit(1)
        out = os.path.join(work, "out.mpg")
        plain = os.path.join(work, "plain.mpg")
        r = run(EXPORT, film, out, "--smart")
        check(r.returncode == 0, f"smart export: {r.stderr}")
        r2 = run(EXPORT, film, plain)
        check(r2.returncode == 0, f"plain export: {r2.stderr}")
        if r.returncode != 0 or r2.returncode != 0:
            finish()

        frames = a_len + PICTURE_FRAMES + b_len
        probe = run("ffprobe", "-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
                    "stream=codec_name,width,height,nb_read_frames", "-of", "compact=p=0", out).stdout
        check(f"codec_name=mpeg2video|width=720|height=576|nb_read_frames={frames}" in probe, f"ffprobe {probe!r}")
        stamps = run("ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
                     "frame=best_effort_timestamp", "-of", "compact=p=0:nk=1", out).stdout
        times = [int(t.strip("|")) for t in stamps.splitlines() if t.strip("|").isdigit()]
        steps = {b - a for a, b in zip(times, times[1:])}
        check(len(times) >= frames - 1 and steps == {3600}, f"time stamps: {len(times)}, steps {sorted(steps)[:5]}")
        decode = run("ffmpeg", "-nostdin", "-v", "error", "-i", out, "-f", "null", "-")
        check(decode.returncode == 0 and not decode.stderr.strip(), f"ffmpeg decode: {decode.stderr[:300]}")
        dvd = run("dvdauthor", "-o", os.path.join(work, "dvd"), "-t", out)
        check(dvd.returncode == 0, f"dvdauthor -t: {dvd.stderr[-300:]}")
        toc = run("dvdauthor", "-o", os.path.join(work, "dvd"), "-T")
        check(toc.returncode == 0, f"dvdauthor -T: {toc.stderr[-300:]}")

        gops, total = source_gops(src)
        src_packets, out_packets = packets(src), packets(out)
        check(len(src_packets) == total, f"source packets {len(src_packets)} of {total} pictures")
        # The source's packets GOP by GOP (stored order: each GOP's packets begin with its I).
        keys = [i for i, (_, k) in enumerate(src_packets) if k] + [len(src_packets)]
        gop_packets = [[h for h, _ in src_packets[s:e]] for s, e in zip(keys, keys[1:])]
        out_hashes = [h for h, _ in out_packets]
        src_md5, out_md5 = md5s(src), md5s(out)
        src_y, out_y = luma(src), luma(out)
        copied_frames = set()
        movie_at = {CUT_A: 0, CUT_B: a_len + PICTURE_FRAMES}
        for cut in (CUT_A, CUT_B):
            for g, (first, last) in enumerate(gops):
                if first < cut[0] or last > cut[1]:
                    continue
                want = gop_packets[g]
                found = any(out_hashes[i:i + len(want)] == want for i in range(len(out_hashes) - len(want) + 1))
                check(found, f"GOP {first}-{last} of the source is not copied as stored")
                for s in range(first, last + 1):
                    m = movie_at[cut] + s - cut[0]
                    copied_frames.add(m)
                    check(m < len(out_md5) and out_md5[m] == src_md5[s], f"copied picture {m} differs from {s}")
        check(len(copied_frames) >= 72, f"only {len(copied_frames)} pictures copied")
        worst = 99.0
        for cut in (CUT_A, CUT_B):
            for s in range(cut[0], cut[1] + 1):
                m = movie_at[cut] + s - cut[0]
                if m not in copied_frames and m < len(out_y):
                    worst = min(worst, psnr(out_y[m], src_y[s]))
        check(worst >= 30, f"encoded edge pictures: worst PSNR {worst:.1f} dB")
        if os.environ.get("SMART_CHECK_VERBOSE"):
            print(f"{len(copied_frames)} of {frames} pictures copied, edges {worst:.1f} dB, GOPs {gops}")

        plain_hashes = {h for h, _ in packets(plain)}
        check(not plain_hashes & {h for h, _ in src_packets}, "the export without --smart holds source packets")

        # A source the module declines is rendered.
        wide = os.path.join(work, "422.mpg")
        subprocess.run(["ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                        "testsrc2=d=3:r=25:s=720x576", "-c:v", "mpeg2video", "-pix_fmt", "yuv422p", "-aspect", "4:3",
                        "-g", "12", "-flags", "+cgop", "-sc_threshold", "1000000000", "-an", wide], check=True)
        script2 = os.path.join(work, "s2.txt")
        with open(script2, "w") as f:
            f.write(f"place {wide} 0 0\nsource 0.4s 2.8s\n")
        film2 = os.path.join(work, "film2.ovq")
        r = run(EDIT, "--save", film2, "new:2:48000", script2)
        check(r.returncode == 0, f"movanto-edit of the 4:2:2 movie: {r.stderr}")
        out2 = os.path.join(work, "out2.mpg")
        r = run(EXPORT, film2, out2, "--smart")
        check(r.returncode == 0, f"smart export of the 4:2:2 movie: {r.stderr}")
        probe = run("ffprobe", "-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
                    "stream=pix_fmt,nb_read_frames", "-of", "compact=p=0", out2).stdout
        check("pix_fmt=yuv420p|nb_read_frames=60" in probe, f"ffprobe of the declined source's export {probe!r}")
        taken = {h for h, _ in packets(out2)} & {h for h, _ in packets(wide)}
        check(not taken, f"{len(taken)} packets of the 4:2:2 source in a DVD stream")

        # The whole untouched source with GOP copying: the export is the source's packets.
        script3 = os.path.join(work, "s3.txt")
        with open(script3, "w") as f:
            f.write(f"place {src} 0 0\n")
        film3 = os.path.join(work, "film3.ovq")
        r = run(EDIT, "--save", film3, "new:2:48000", script3)
        check(r.returncode == 0, f"movanto-edit of the whole source: {r.stderr}")
        out3 = os.path.join(work, "out3.mpg")
        r = run(EXPORT, film3, out3, "--gop-copy")
        check(r.returncode == 0, f"GOP copy export: {r.stderr}")
        want, got = stream_packets(src, "v:0"), stream_packets(out3, "v:0")
        check(len(want) > 100 and got == want,
              f"pictures: {len(got)} packets, {sum(a == b for a, b in zip(got, want))} of {len(want)} as stored")
        # The sound's packets as stored; their times as the source's, but where the source repeats a
        # time for a second packet of one PES (that one then follows the packet before it).
        want, got = stream_packets(src, "a:0"), stream_packets(out3, "a:0")
        check(len(want) > 100 and [h for _, h in got] == [h for _, h in want],
              f"sound: {len(got)} packets, {sum(a[1] == b[1] for a, b in zip(got, want))} of {len(want)} as stored")
        off = [abs(int(a[0]) - int(b[0])) for a, b in zip(got, want) if a[0].isdigit() and b[0].isdigit()]
        check(len(off) == len(want) and max(off) <= 2880, f"sound packets moved by up to {max(off or [0])} ticks")
        check(audio_codec(out3) == "ac3", f"the copied sound is {audio_codec(out3)!r}")
        decode = run("ffmpeg", "-nostdin", "-v", "error", "-i", out3, "-f", "null", "-")
        check(decode.returncode == 0 and not decode.stderr.strip(), f"ffmpeg decode of the copy: {decode.stderr[:300]}")
        dvd = run("dvdauthor", "-o", os.path.join(work, "dvd3"), "-t", out3)
        check(dvd.returncode == 0, f"dvdauthor -t of the copy: {dvd.stderr[-300:]}")
        # The source cut once and put together again: the second object continues the first in the
        # file, so the copy is one stretch of it: every picture and sound packet as stored, the GOP
        # the cut goes through too, no packet twice or left out.
        script5 = os.path.join(work, "s5.txt")
        with open(script5, "w") as f:
            f.write(f"place {src} 0 0\nsource 0 3.02s\nplace {src} 0 3.02s\nsource 3.02s 6s\n")
        film5 = os.path.join(work, "film5.ovq")
        r = run(EDIT, "--save", film5, "new:2:48000", script5)
        check(r.returncode == 0, f"movanto-edit of the cut source: {r.stderr}")
        out5 = os.path.join(work, "out5.mpg")
        r = run(EXPORT, film5, out5, "--gop-copy")
        check(r.returncode == 0, f"GOP copy export of the cut source: {r.stderr}")
        probe = run("ffprobe", "-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
                    "stream=nb_read_frames", "-of", "default=nw=1:nk=1", out5).stdout.strip()
        check(probe == str(total), f"the cut copy has {probe} pictures, not {total}")
        want, got = stream_packets(src, "a:0"), stream_packets(out5, "a:0")
        check([h for _, h in got] == [h for _, h in want], f"the cut copy's sound: {len(got)} of {len(want)} packets")
        off = [abs(int(a[0]) - int(b[0])) for a, b in zip(got, want) if a[0].isdigit() and b[0].isdigit()]
        check(off and max(off) <= 2880, f"the cut copy's sound moved by up to {max(off or [0])} ticks")
        want, got = stream_packets(src, "v:0"), stream_packets(out5, "v:0")
        check([h for _, h in got] == [h for _, h in want],
              f"the cut copy's pictures: {sum(a[1] == b[1] for a, b in zip(got, want))} of {len(want)} as stored")
        cut_hashes = [h for _, h in stream_packets(out5, "v:0")]
        whole = [g for g, (first, last) in enumerate(gops) if last < 75 or first > 75]
        for g in whole:
            want = gop_packets[g]
            check(any(cut_hashes[i:i + len(want)] == want for i in range(len(cut_hashes) - len(want) + 1)),
                  f"GOP {gops[g]} is not in the cut copy as stored")
        out4 = os.path.join(work, "out4.mpg")
        r = run(EXPORT, film, out4, "--gop-copy")
        check(r.returncode == 0 and audio_codec(out4) == "mp2",
              f"the movie with a picture under --gop-copy: {r.stderr} sound {audio_codec(out4)!r}")
    finish()


main()
