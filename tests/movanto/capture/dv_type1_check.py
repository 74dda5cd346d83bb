#!/usr/bin/env python3
"""A type-1 DV take against its tape: one 'iavs'/'dvsd' stream (the RIFF walker), ffprobe reading
dvvideo 720x576 at 25 and 16-bit PCM at 48 kHz, and every frame k of the take the tape's frame
FIRST + k, at least COUNT of them. Prints what differs and exits 1; 0 when all holds.

usage: dv_type1_check.py TAKE.avi TAPE.dv FIRST COUNT"""
import json
import os
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))
from dv_frames import dv_chunks, stream_headers  # noqa: E402

FRAME = 144000


def main():
    take, tape, first, count = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
    faults = []
    headers = stream_headers(take)
    if headers != [(b"iavs", b"dvsd")]:
        faults.append("stream headers %r" % headers)
    probe = json.loads(subprocess.run(["ffprobe", "-v", "error", "-show_streams", "-of", "json", take],
                                      capture_output=True, text=True).stdout or "{}")
    kinds = {s.get("codec_type"): s for s in probe.get("streams", [])}
    v, a = kinds.get("video", {}), kinds.get("audio", {})
    if (v.get("codec_name"), v.get("width"), v.get("height"), v.get("r_frame_rate")) != ("dvvideo", 720, 576, "25/1"):
        faults.append("video %r" % {k: v.get(k) for k in ("codec_name", "width", "height", "r_frame_rate")})
    if (a.get("codec_name"), a.get("sample_rate")) != ("pcm_s16le", "48000"):
        faults.append("sound %r" % {k: a.get(k) for k in ("codec_name", "sample_rate")})
    frames = dv_chunks(take)
    if len(frames) < count:
        faults.append("%d frames, fewer than %d" % (len(frames), count))
    with open(tape, "rb") as f:
        for k, frame in enumerate(frames):
            f.seek((first + k) * FRAME)
            if frame != f.read(FRAME):
                faults.append("frame %d is not the tape's frame %d" % (k, first + k))
                break
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
