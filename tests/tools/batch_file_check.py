#!/usr/bin/python3
"""A hand-written batch file run by movanto-export --batch, read from outside: a wildcard over
three ffmpeg-made AVIs with two formats each and the output pattern "out_*_hd" gives six files
named by the pattern, which ffprobe reads with their codecs, frame counts and durations; the
settings block of the first format (Base64, its length stated) sets its frame size. The batch that
the program writes back (--save-batch), read with configparser, has the counts, the formats, the
";force_" comments, and a "presetlength" equal to the decoded block, which equals the one given.

Usage: batch_file_check.py MOVANTO_EXPORT
"""

import base64
import configparser
import json
import os
import struct
import subprocess
import sys
import tempfile

W, H = 320, 240
failures = []


def check(ok, text):
    if not ok:
        failures.append(text)


def main():
    export = sys.argv[1]
    with tempfile.TemporaryDirectory() as work:
        env = dict(os.environ, MOVANTO_HEADLESS="1", HOME=work, XDG_CONFIG_HOME=os.path.join(work, "config"),
                   XDG_DATA_HOME=os.path.join(work, "data"))
        for n in "abc":
            subprocess.run(["ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                            f"testsrc=d=1:r=25:s={W}x{H}", "-f", "lavfi", "-i", "sine=d=1:sample_rate=48000", "-c:v",
                            "rawvideo", "-pix_fmt", "bgr24", "-c:a", "pcm_s16le", "-ac", "2",
                            os.path.join(work, f"clip_{n}.avi")], check=True)
        # The AVI module's state block: size, type, frame size, rate, wide, bitrates, sound, quality.
        block = struct.pack("<12I", 48, 0x10000, W, H, 25, 1, 0, 1500000, 0, 48000, 2, 0)
        preset = base64.b64encode(block).decode()
        bcf = os.path.join(work, "lot.bcf")
        with open(bcf, "w") as f:
            f.write(f"[input]\ncount=1\nfilename1={work}/clip_*.avi\n\n[filename1]\ncount=2\n"
                    f"format1=38\nfilenameout1=out_*_hd\nforce_inputinterlacemode1=tff\n"
                    f"presetlength1={len(block)}\npreset1={preset}\n"
                    f"format2=42\nfilenameout2=out_*_hd\n")
        out = os.path.join(work, "out")
        os.mkdir(out)
        saved = os.path.join(work, "saved.bcf")
        r = subprocess.run([export, "--batch", "--save-batch", saved, bcf, out], capture_output=True, text=True,
                           env=env, timeout=600)
        check(r.returncode == 0, f"--batch: rc {r.returncode}\n{r.stdout}\n{r.stderr}")
        check(len(r.stdout.strip().splitlines()) == 6, f"result lines: {r.stdout}")
        names = sorted(os.listdir(out))
        wanted = sorted(f"out_clip_{n}_hd.{e}" for n in "abc" for e in ("AVI", "wmv"))
        check(names == wanted, f"files {names}, wanted {wanted}")
        for name in names:
            p = subprocess.run(["ffprobe", "-v", "error", "-count_frames", "-show_streams", "-show_format", "-of",
                                "json", os.path.join(out, name)], capture_output=True, text=True)
            if p.returncode != 0:
                failures.append(f"{name}: ffprobe cannot read it")
                continue
            info = json.loads(p.stdout)
            codecs = sorted(s["codec_name"] for s in info["streams"])
            want = ["mpeg4", "pcm_s16le"] if name.endswith(".AVI") else ["wmav2", "wmv2"]
            check(codecs == want, f"{name}: codecs {codecs}")
            video = next((s for s in info["streams"] if s["codec_type"] == "video"), None)
            if video:
                check(int(video.get("nb_read_frames", 0)) == 25, f"{name}: {video.get('nb_read_frames')} frames")
                size = (video["width"], video["height"])
                check(size == ((W, H) if name.endswith(".AVI") else (720, 576)), f"{name}: size {size}")
            check(abs(float(info["format"]["duration"]) - 1.0) <= 0.1, f"{name}: duration {info['format']['duration']}")

        ini = configparser.ConfigParser(comment_prefixes=("#",), interpolation=None)
        ini.optionxform = str
        ini.read(saved)
        check(ini.get("input", "count", fallback="") == "3", f"saved input count {ini.get('input', 'count', fallback='')}")
        for i in (1, 2, 3):
            section = f"filename{i}"
            check(ini.get("input", section, fallback="").endswith(f"clip_{'abc'[i - 1]}.avi"), f"saved input {i}")
            if not ini.has_section(section):
                failures.append(f"saved: no section {section}")
                continue
            s = ini[section]
            check(s.get("count") == "2" and s.get("format1") == "38" and s.get("format2") == "42",
                  f"saved {section}: {dict(s)}")
            check(s.get(";force_inputinterlacemode1") == "tff" and ";force_inputinterlacemethod1" in s,
                  f"saved {section}: the interlace comments {dict(s)}")
            check(s.get("filenameout1", "").lower().endswith("out_*_hd.avi"),
                  f"saved {section}: pattern {s.get('filenameout1')}")
            decoded = base64.b64decode(s.get("preset1", ""))
            check(s.get("presetlength1") == str(len(decoded)), f"saved {section}: presetlength")
            check(decoded == block, f"saved {section}: the block differs from the one given")
            check("preset2" not in s, f"saved {section}: a block for the defaults")
    for f in failures:
        print(f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
