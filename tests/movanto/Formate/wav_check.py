#!/usr/bin/python3
"""Outside checks of exported WAVE files: a RIFF walker written from the format's layout reads the
export; sox reads the sources; numpy compares.

  wav_check.py fmt OUT                       prints tag channels rate bits [mask] frames
  wav_check.py equal OUT SRC START LENGTH    the export equals the source's frames [START, START+LENGTH)
  wav_check.py remix OUT SRC CHANNEL         a mono export equals the source's channel (1-based)
  wav_check.py mono OUT SRC MODE START LEN   left | right | mean of a stereo source
  wav_check.py resample OUT SRC RATE         length, 1 kHz peak and SNR >= 45 dB against sox rate -v
  wav_check.py square OUT SRC RATE           a full-scale square keeps its sign changes (no wrap)
Exit 0 when the check holds; the reason on stderr otherwise.
"""
import struct
import subprocess
import sys

import numpy as np


def walk(path):
    with open(path, "rb") as f:
        data = f.read()
    if data[:4] != b"RIFF" or data[8:12] != b"WAVE":
        raise SystemExit("%s: no RIFF WAVE form" % path)
    riff_size = struct.unpack_from("<I", data, 4)[0]
    if riff_size + 8 != len(data):
        raise SystemExit("%s: RIFF size %d for %d bytes" % (path, riff_size, len(data)))
    pos, fmt, samples = 12, None, None
    while pos + 8 <= len(data):
        cid, size = struct.unpack_from("<4sI", data, pos)
        body = data[pos + 8:pos + 8 + size]
        if cid == b"fmt ":
            tag, ch, rate, avg, align, bits = struct.unpack_from("<HHIIHH", body, 0)
            mask = None
            if tag == 0xFFFE:
                ext, valid, mask = struct.unpack_from("<HHI", body, 16)
                if size != 40 or ext != 22 or valid != 16 or body[24:40] != bytes.fromhex("0100000000001000800000aa00389b71"):
                    raise SystemExit("%s: bad extensible format" % path)
            if avg != rate * align or align != ch * bits // 8:
                raise SystemExit("%s: inconsistent format" % path)
            fmt = (tag, ch, rate, bits, mask, size)
        elif cid == b"data":
            samples = np.frombuffer(body, dtype="<i2")
        pos += 8 + size + (size & 1)
    if fmt is None or samples is None:
        raise SystemExit("%s: fmt or data chunk missing" % path)
    return fmt, samples.reshape(-1, fmt[1])


def sox_samples(path, extra=()):
    out = subprocess.run(["sox", path, "-t", "s16", "-e", "signed", "-"] + list(extra), check=True,
                         capture_output=True).stdout
    info = subprocess.run(["soxi", "-c", path], check=True, capture_output=True, text=True).stdout
    channels = int(info) if not extra or "remix" not in extra else 1
    return np.frombuffer(out, dtype="<i2").reshape(-1, channels)


def fail(text):
    print(text, file=sys.stderr)
    sys.exit(1)


def main():
    kind = sys.argv[1]
    fmt, got = walk(sys.argv[2])
    if kind == "fmt":
        tag, ch, rate, bits, mask, _ = fmt
        print(tag, ch, rate, bits, mask if mask is not None else "-", len(got))
        return
    src = sys.argv[3]
    if kind == "equal":
        start, length = int(sys.argv[4]), int(sys.argv[5])
        want = sox_samples(src)[start:start + length]
        if got.shape != want.shape or not np.array_equal(got, want):
            fail("export %s differs from source %s" % (got.shape, want.shape))
    elif kind == "remix":
        want = sox_samples(src, ["remix", sys.argv[4]])
        if got.shape != want.shape or not np.array_equal(got, want):
            fail("channel file %s differs from sox remix %s" % (got.shape, want.shape))
    elif kind == "mono":
        mode, start, length = sys.argv[4], int(sys.argv[5]), int(sys.argv[6])
        s = sox_samples(src)[start:start + length].astype(np.int32)
        want = {"left": s[:, 0], "right": s[:, 1], "mean": (s[:, 0] + s[:, 1]) >> 1}[mode]
        if got.shape != (len(want), 1) or not np.array_equal(got[:, 0], want):
            fail("mono %s differs" % mode)
    elif kind in ("resample", "square"):
        rate = int(sys.argv[4])
        n = len(sox_samples(src))
        expected = round(n * rate / sox_rate(src))
        if abs(len(got) - expected) > rate // 25:
            fail("length %d, expected %d within one frame" % (len(got), expected))
        ref = sox_samples(src, ["rate", "-v", str(rate)]).astype(np.float64)
        g = got.astype(np.float64)
        m = min(len(g), len(ref)) - 200
        g, ref = g[100:m], ref[100:m]
        if kind == "resample":
            spectrum = np.abs(np.fft.rfft(g[:, 0] * np.hanning(len(g))))
            peak = np.argmax(spectrum) * rate / len(g)
            if abs(peak - 1000) > 5:
                fail("FFT peak at %.1f Hz" % peak)
            noise = np.sum((g - ref) ** 2)
            snr = 10 * np.log10(np.sum(ref ** 2) / max(noise, 1e-9))
            if snr < 45:
                fail("SNR %.1f dB" % snr)
        else:
            def sign_changes(x):
                s = np.sign(x[:, 0])
                s = s[s != 0]
                return int(np.sum(s[1:] != s[:-1]))
            a, b = sign_changes(g), sign_changes(ref)
            if abs(a - b) > 2:
                fail("sign changes %d against sox's %d: the square wrapped" % (a, b))
    else:
        fail("unknown check " + kind)


def sox_rate(path):
    return int(subprocess.run(["soxi", "-r", path], check=True, capture_output=True, text=True).stdout)


if __name__ == "__main__":
    main()
