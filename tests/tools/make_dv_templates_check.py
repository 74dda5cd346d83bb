#!/usr/bin/python3
"""Checks the DV templates from outside, those make-dv-templates writes into a fresh folder and
those staged in Default/ of the program's data:
  - ffprobe -count_frames: dvvideo 720x576 at 25 frames/s (default.avi) or 720x480 at 30000/1001
    (defNTSC.avi), 4:3, two frames, pcm_s16le at 48 kHz stereo; ffmpeg decodes them silently;
  - a walker of the AVI's chunks finds two DV frames of 144000 or 120000 bytes whose DIF
    sequences, section types, DSF bit and 4:3 display codes are right;
  - the walker with a chunk header one byte off finds no DV frame, and a frame with one block's
    section type changed is refused;
  - a folder that cannot be written fails with a message.
Usage: make_dv_templates_check.py MAKE_DV_TEMPLATES STAGED_FOLDER"""
import json
import os
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from dv_frames import check_frame, dv_chunks  # noqa: E402
from export_checks import check, finish, run  # noqa: E402

TOOL, STAGED = sys.argv[1], sys.argv[2]
TEMPLATES = [("default.avi", True, 576, "25/1"), ("defNTSC.avi", False, 480, "30000/1001")]


def check_template(path):
    name = os.path.basename(path)
    pal, rows, rate = next((p, r, f) for n, p, r, f in TEMPLATES if n == name)
    r = run("ffprobe", "-v", "error", "-count_frames", "-show_entries",
            "stream=codec_name,width,height,r_frame_rate,nb_read_frames,display_aspect_ratio,sample_rate,channels",
            "-of", "json", path)
    check(r.returncode == 0, f"ffprobe reads {path}: {r.stderr}")
    streams = json.loads(r.stdout or "{}").get("streams", [])
    video = [s for s in streams if s.get("codec_name") == "dvvideo"]
    audio = [s for s in streams if s.get("codec_name") == "pcm_s16le"]
    check(len(video) == 1 and len(audio) == 1, f"{name}: one DV and one PCM stream, not {streams}")
    if video:
        v = video[0]
        check((v["width"], v["height"], v["r_frame_rate"], v["display_aspect_ratio"]) == (720, rows, rate, "4:3"),
              f"{name}: picture {v}")
        check(v["nb_read_frames"] == "2", f"{name}: {v['nb_read_frames']} frames")
    if audio:
        check((audio[0]["sample_rate"], audio[0]["channels"]) == ("48000", 2), f"{name}: sound {audio[0]}")
    r = run("ffmpeg", "-nostdin", "-v", "error", "-i", path, "-f", "null", "-")
    check(r.returncode == 0 and not r.stderr.strip(), f"ffmpeg decodes {name} silently: {r.stderr}")
    frames = dv_chunks(path)
    check(len(frames) == 2, f"{name}: {len(frames)} DV chunks")
    for n, frame in enumerate(frames):
        problem = check_frame(frame, pal, False, n)
        check(problem is None, f"{name}: {problem}")
    return frames


def main():
    with tempfile.TemporaryDirectory() as work:
        r = run(TOOL, work)
        check(r.returncode == 0, f"make-dv-templates writes the templates: {r.stderr}")
        for name, pal, _, _ in TEMPLATES:
            path = os.path.join(work, name)
            frames = check_template(path)
            # The walker and the frame check are not lenient: one byte off, or one block's
            # section type changed, and they say so.
            check(all(len(f) not in (144000, 120000) for f in dv_chunks(path, header=9)),
                  f"{name}: a walker one byte off still finds DV frames")
            if frames:
                bad = bytearray(frames[0])
                bad[80 * 6] = (bad[80 * 6] & 0x1F) | (4 << 5)  # block 6 is audio, not video
                check(check_frame(bytes(bad), pal, False, 0) is not None, f"{name}: a wrong section type passes")
        for name, _, _, _ in TEMPLATES:
            staged = os.path.join(STAGED, name)
            check(os.path.isfile(staged), f"{staged} is staged")
            if os.path.isfile(staged):
                check_template(staged)
        missing = os.path.join(work, "no", "such", "folder")
        r = run(TOOL, missing)
        check(r.returncode != 0 and "could not be written" in r.stderr,
              f"an unwritable folder fails with a message: {r.returncode} {r.stderr}")
    finish()


if __name__ == "__main__":
    main()
