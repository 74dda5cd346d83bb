#!/usr/bin/env python3
"""A type-1 DV take against its tape: one 'iavs'/'dvsd' stream (the RIFF walker), ffprobe reading
dvvideo 720x576 at 25 and 16-bit PCM at 48 kHz, and every frame k of the take the tape's frame
FIRST + k, at least COUNT of them (with "=COUNT" exactly that many, and ffprobe's duration theirs within a
frame). Prints what differs and exits 1; 0 when all holds.

With WAVE, the separate wave file holds exactly the tape's sound over the take's frames (what
ffmpeg reads out of the tape, numpy), and its ".H0" numpy's block peaks (peaks_check.py).

usage: dv_type1_check.py TAKE.avi TAPE.dv FIRST|from:N [=]COUNT [WAVE]"""
import json
import os
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))
from dv_frames import dv_chunks, stream_headers  # noqa: E402

FRAME = 144000


def check_wave(wav, tape, first, count):
    import wave

    import numpy as np

    faults = []
    sound = subprocess.run(["ffmpeg", "-nostdin", "-loglevel", "error", "-i", tape, "-f", "s16le", "-c:a",
                            "pcm_s16le", "-"], capture_output=True).stdout
    tape_pcm = np.frombuffer(sound, dtype="<i2").reshape(-1, 2)
    # The tape's sound frame by frame: the sample counts of its frames from ffmpeg's packets.
    sizes = subprocess.run(["ffprobe", "-v", "error", "-select_streams", "a:0", "-show_entries", "packet=size",
                            "-of", "csv=p=0", tape], capture_output=True, text=True).stdout.split()
    starts = np.concatenate([[0], np.cumsum([int(x) // 4 for x in sizes])])
    want = tape_pcm[starts[first]:starts[first + count]]
    with wave.open(wav, "rb") as w:
        if (w.getnchannels(), w.getsampwidth(), w.getframerate()) != (2, 2, 48000):
            faults.append("wave format %r" % ((w.getnchannels(), w.getsampwidth(), w.getframerate()),))
        got = np.frombuffer(w.readframes(w.getnframes()), dtype="<i2").reshape(-1, 2)
    if got.shape != want.shape or not np.array_equal(got, want):
        faults.append("wave: %d sample frames, the tape's %d over frames %d.." % (len(got), len(want), first))
    peaks = subprocess.run([sys.executable, os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                                         "peaks_check.py"), wav, os.path.splitext(wav)[0] + ".H0"],
                           capture_output=True, text=True).stdout
    if not peaks.startswith("OK"):
        faults.append("peaks: " + peaks.strip())
    return faults


def main():
    take, tape, first = sys.argv[1], sys.argv[2], sys.argv[3]
    exact = sys.argv[4].startswith("=")
    count = int(sys.argv[4].lstrip("="))
    faults = []
    frames = dv_chunks(take)
    if first.startswith("from:"):
        # The run begins at that frame of the tape or later: where the take's first frame is.
        with open(tape, "rb") as f:
            tape_frames = f.read()
        start, first = int(first[5:]), -1
        for n in range(start, len(tape_frames) // FRAME):
            if frames and tape_frames[n * FRAME:(n + 1) * FRAME] == frames[0]:
                first = n
                break
        print("the take begins at the tape's frame", first)
        if first < 0:
            faults.append("the take's first frame is not on the tape from frame %d on" % start)
            first = 0
    else:
        first = int(first)
    headers = stream_headers(take)
    if headers != [(b"iavs", b"dvsd")]:
        faults.append("stream headers %r" % headers)
    probe = json.loads(subprocess.run(["ffprobe", "-v", "error", "-show_streams", "-show_format", "-of", "json", take],
                                      capture_output=True, text=True).stdout or "{}")
    kinds = {s.get("codec_type"): s for s in probe.get("streams", [])}
    v, a = kinds.get("video", {}), kinds.get("audio", {})
    if (v.get("codec_name"), v.get("width"), v.get("height"), v.get("r_frame_rate")) != ("dvvideo", 720, 576, "25/1"):
        faults.append("video %r" % {k: v.get(k) for k in ("codec_name", "width", "height", "r_frame_rate")})
    if (a.get("codec_name"), a.get("sample_rate")) != ("pcm_s16le", "48000"):
        faults.append("sound %r" % {k: a.get(k) for k in ("codec_name", "sample_rate")})
    if len(frames) < count:
        faults.append("%d frames, fewer than %d" % (len(frames), count))
    if exact and len(frames) != count:
        faults.append("%d frames, not %d" % (len(frames), count))
    if exact:
        duration = float(probe.get("format", {}).get("duration") or v.get("duration") or 0)
        if abs(duration - count / 25.0) > 1.0 / 25:
            faults.append("ffprobe reads %.3f s, not the %d frames' %.3f s" % (duration, count, count / 25.0))
    with open(tape, "rb") as f:
        for k, frame in enumerate(frames):
            f.seek((first + k) * FRAME)
            if frame != f.read(FRAME):
                faults.append("frame %d is not the tape's frame %d" % (k, first + k))
                break
    if len(sys.argv) > 5:
        faults += check_wave(sys.argv[5], tape, first, len(frames))
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
