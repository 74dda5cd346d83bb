#!/usr/bin/env python3
"""AVCHD thumbnails beside outside tools. A card with ffmpeg's 00000.MTS, 00001.MTS and 00002.MTS
and a thumbnail file of two ImageMagick JPEGs behind a header, the first carrying an embedded
thumbnail in an APP segment: through the library's C functions (ctypes) clip i's JPEG is the i-th
picture byte for byte, and jpeginfo -c passes it; the third clip, without a picture in the file,
gets a JPEG within 30 dB of ffmpeg's frame at one second. explorerdemo --thumbnails writes the
clips' pictures, each equal to djpeg's decoding of its JPEG. Truncated, empty and corrupt
thumbnail files give what they can and never crash; random bytes are read safely."""
import ctypes
import os
import random
import struct
import subprocess
import sys
import tempfile

DEMO, LIBRARY = sys.argv[1], sys.argv[2]
failures = []


def check(ok, what):
    if not ok:
        failures.append(what)
        print("FAIL:", what)


def jpeg(path, colour, size="64x48", extra=()):
    subprocess.run(["convert", "-size", size, "plasma:%s" % colour, "-quality", "85", *extra, path], check=True)
    with open(path, "rb") as f:
        return f.read()


def with_embedded(outer, inner):
    """An APP1 segment holding a whole JPEG, put after the SOI of outer."""
    body = b"Exif\0\0" + inner
    return outer[:2] + b"\xff\xe1" + struct.pack(">H", len(body) + 2) + body + outer[2:]


class Library:
    def __init__(self, path):
        self.lib = ctypes.CDLL(path)
        self.lib.tbnCreateExtractor.argtypes = [ctypes.c_char_p, ctypes.c_int, ctypes.POINTER(ctypes.c_void_p)]
        self.lib.tbnGetThumbCount.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_int)]
        self.lib.tbnGetThumbInfo.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.POINTER(ctypes.c_uint32 * 3)]
        self.lib.tbnGetJpegThumb.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.POINTER(ctypes.c_uint32),
                                             ctypes.c_char_p]
        self.lib.tbnReleaseExtractor.argtypes = [ctypes.c_void_p]

    def thumbnails(self, root):
        handle = ctypes.c_void_p()
        if self.lib.tbnCreateExtractor(root.encode(), 0, ctypes.byref(handle)) < 0:
            return None
        count = ctypes.c_int()
        check(self.lib.tbnGetThumbCount(handle, ctypes.byref(count)) >= 0, "count of %s" % root)
        out = []
        for i in range(count.value):
            info = (ctypes.c_uint32 * 3)()
            if self.lib.tbnGetThumbInfo(handle, i, ctypes.byref(info)) < 0:
                out.append(None)
                continue
            small = ctypes.c_uint32(max(0, info[2] - 1))
            buf = ctypes.create_string_buffer(info[2])
            check(self.lib.tbnGetJpegThumb(handle, i, ctypes.byref(small), buf) < 0, "a short buffer is refused")
            size = ctypes.c_uint32(info[2])
            check(self.lib.tbnGetJpegThumb(handle, i, ctypes.byref(size), buf) >= 0, "jpeg %d of %s" % (i, root))
            out.append(buf.raw[:size.value])
        check(self.lib.tbnGetThumbInfo(handle, count.value, ctypes.byref((ctypes.c_uint32 * 3)())) < 0,
              "an index past the clips fails")
        self.lib.tbnReleaseExtractor(handle)
        return out


def make_card(root, clips, thumb_bytes):
    stream = os.path.join(root, "PRIVATE", "AVCHD", "BDMV", "STREAM")
    os.makedirs(stream)
    for i in range(clips):
        subprocess.run(["ffmpeg", "-v", "error", "-f", "lavfi", "-i",
                        "testsrc=size=160x120:rate=25:duration=2", "-vf", "hue=h=%d" % (i * 90), "-c:v", "libx264",
                        "-f", "mpegts", "-y", os.path.join(stream, "%05d.MTS" % i)], check=True)
    if thumb_bytes is not None:
        tn = os.path.join(root, "PRIVATE", "AVCHD", "AVCHDTN")
        os.makedirs(tn)
        with open(os.path.join(tn, "THUMB.TDT"), "wb") as f:
            f.write(thumb_bytes)
    return stream


def ppm_of_jpeg(path):
    return subprocess.run(["djpeg", "-pnm", path], capture_output=True, check=True).stdout


def pixels_of_ppm(data):
    parts = data.split(b"\n", 3)
    w, h = map(int, parts[1].split())
    return w, h, parts[3]


def pixels_of_bmp(path):
    with open(path, "rb") as f:
        data = f.read()
    offset, = struct.unpack("<I", data[10:14])
    w, h = struct.unpack("<ii", data[18:26])
    stride = (w * 3 + 3) & ~3
    rows = []
    for y in range(h - 1, -1, -1):
        row = data[offset + y * stride: offset + y * stride + w * 3]
        rows.append(b"".join(row[x:x + 3][::-1] for x in range(0, len(row), 3)))  # BGR to RGB
    return w, h, b"".join(rows)


def psnr(a, b):
    if len(a) != len(b) or not a:
        return 0
    mse = sum((x - y) ** 2 for x, y in zip(a, b)) / len(a)
    return 99 if mse == 0 else 10 * __import__("math").log10(255 * 255 / mse)


def main():
    lib = Library(LIBRARY)
    # A sanitizer's runtime preloaded for the sanitized library (the sanitizer builds' test settings)
    # is loaded now; the outside programs started below run without it.
    os.environ.pop("LD_PRELOAD", None)
    with tempfile.TemporaryDirectory() as root:
        first = jpeg(os.path.join(root, "a.jpg"), "red-blue")
        inner = jpeg(os.path.join(root, "inner.jpg"), "green-yellow", "16x12")
        second = jpeg(os.path.join(root, "b.jpg"), "white-black")
        pictures = [with_embedded(first, inner), second]
        card = os.path.join(root, "card")
        stream = make_card(card, 3, b"TDT-HEADER\0\1\2\3" + b"".join(pictures))
        got = lib.thumbnails(card)
        check(got is not None and len(got) == 3, "three thumbnails: %s" % (None if got is None else len(got)))
        if got and len(got) == 3:
            check(got[0] == pictures[0] and got[1] == pictures[1], "the file's pictures byte for byte, in clip order")
            for i, data in enumerate(got):
                path = os.path.join(root, "out%d.jpg" % i)
                with open(path, "wb") as f:
                    f.write(data or b"")
                r = subprocess.run(["jpeginfo", "-c", path], capture_output=True, text=True)
                check(r.returncode == 0 and r.stdout.split()[-1] == "OK", "jpeginfo -c on thumbnail %d: %s" % (i, r.stdout))
            frame = os.path.join(root, "frame.ppm")
            # One second after the first picture (the stream's clock starts later than 0).
            subprocess.run(["ffmpeg", "-v", "error", "-i", os.path.join(stream, "00002.MTS"), "-vf",
                            "select=gte(t-start_t\\,1)", "-frames:v", "1", "-update", "1", "-f", "image2", "-c:v",
                            "ppm", "-y", frame], check=True)
            with open(frame, "rb") as f:
                want = pixels_of_ppm(f.read())
            ours = pixels_of_ppm(ppm_of_jpeg(os.path.join(root, "out2.jpg")))
            value = psnr(ours[2], want[2])
            check(ours[:2] == want[:2] and value >= 30, "the clip's frame at 1 s: %.1f dB, %s %s"
                  % (value, ours[:2], want[:2]))
        # The program's pictures equal djpeg's decoding.
        out = os.path.join(root, "bmp")
        os.makedirs(out)
        env = dict(os.environ, MOVANTO_COMPONENT_DIR=os.path.dirname(LIBRARY))
        r = subprocess.run([DEMO, "--thumbnails", card, out], capture_output=True, text=True, env=env, timeout=120)
        lines = r.stdout.splitlines()
        check(r.returncode == 0 and [l.split("\t")[1] for l in lines] == ["picture"] * 3,
              "explorerdemo gives every clip a picture: %s %s" % (lines, r.stderr))
        for i in range(min(len(lines), 3)):
            bmp = os.path.join(out, "%d.bmp" % i)
            if os.path.exists(bmp):
                check(pixels_of_bmp(bmp) == pixels_of_ppm(ppm_of_jpeg(os.path.join(root, "out%d.jpg" % i))),
                      "picture %d equals djpeg" % i)

        # Damaged thumbnail files: a picture cut short ends the list; empty and random files
        # give no pictures from the file; the clips' frames stand in, nothing crashes.
        rng = random.Random(7)
        for name, data in (("truncated", pictures[0] + pictures[1][:len(pictures[1]) // 2]), ("empty", b""),
                           ("corrupt", b"\xff\xd8\xff\xe0\x00\x01" + bytes(40)),
                           ("random", bytes(rng.randrange(256) for _ in range(20000)))):
            folder = os.path.join(root, name)
            make_card(folder, 2, data)
            got = lib.thumbnails(folder)
            check(got is not None and len(got) == 2, "%s: two thumbnails" % name)
            if name == "truncated" and got:
                check(got[0] == pictures[0] and got[1] != pictures[1][:len(pictures[1]) // 2],
                      "a cut picture is not handed out")
        check(lib.thumbnails(os.path.join(root, "nowhere")) is None, "no disc, no extractor")
        # Random thumbnail files through the reader.
        for n in range(30):
            folder = os.path.join(root, "fuzz%d" % n)
            tn = os.path.join(folder, "PRIVATE", "AVCHD", "AVCHDTN")
            os.makedirs(os.path.join(folder, "PRIVATE", "AVCHD", "BDMV", "STREAM"))
            os.makedirs(tn)
            blob = bytearray(pictures[0] + pictures[1])
            for _ in range(rng.randrange(1, 40)):
                blob[rng.randrange(len(blob))] = rng.randrange(256)
            with open(os.path.join(tn, "THUMB.TDT"), "wb") as f:
                f.write(bytes(blob[:rng.randrange(len(blob))]))
            check(lib.thumbnails(folder) == [], "fuzz %d: a card without clips has no thumbnails" % n)
    if failures:
        sys.exit(1)
    print("AVCHD thumbnails agree with the thumbnail file, djpeg, jpeginfo and ffmpeg")


if __name__ == "__main__":
    main()
