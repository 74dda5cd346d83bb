#!/usr/bin/env python3
"""Reads an MPEG program stream of the capture pattern with ffprobe, ffmpeg and numpy: the video
and audio durations (the pictures ffprobe counts, the samples ffmpeg decodes) agree within a frame,
and after the first minute (when the capture timer's correction begins) every 1 kHz beep (the
first 40 ms of each second of the sound) starts within the timer's dead band of 1.2 frames plus
the whole frame its offset is counted in of the frame that shows its white square (the picture's
centre).

proxy_mpeg_check.py FILE FPS   prints "OK squares=N beeps=N worst=S video=S audio=S" or "ERROR ..."."""
import subprocess
import sys

import numpy as np


def video_frames(path):
    """The pictures ffprobe counts in the first video stream."""
    out = subprocess.run(["ffprobe", "-v", "error", "-select_streams", "v:0", "-count_frames", "-show_entries",
                          "stream=nb_read_frames", "-of", "default=nw=1:nk=1", path],
                         capture_output=True, text=True, timeout=600).stdout
    return int(out.split()[0])


def main(path, fps):
    fps = float(fps)
    # The mean brightness of the picture's centre, one byte per frame.
    centre = subprocess.run(["ffmpeg", "-nostdin", "-loglevel", "error", "-i", path, "-an", "-vf",
                             "crop=64:64:(iw-64)/2:(ih-64)/2,scale=1:1", "-f", "rawvideo", "-pix_fmt", "gray", "-"],
                            capture_output=True, timeout=600).stdout
    bright = np.frombuffer(centre, np.uint8) > 128
    starts = np.nonzero(bright & ~np.concatenate(([False], bright[:-1])))[0]
    square_times = starts / fps
    pcm = subprocess.run(["ffmpeg", "-nostdin", "-loglevel", "error", "-i", path, "-vn", "-ac", "1", "-ar", "48000",
                          "-f", "s16le", "-"], capture_output=True, timeout=600).stdout
    samples = np.frombuffer(pcm, "<i2")
    # The lengths of what the streams hold (the container's time stamps start the sound a few
    # milliseconds before the picture and end it after its last packet).
    video, audio = video_frames(path) / fps, len(samples) / 48000.0
    if not abs(video - audio) <= 1.0 / fps + 1e-6:
        print(f"ERROR durations video={video} audio={audio} differ by more than a frame")
        return 1
    s = np.abs(samples.astype(np.int32))
    loud = s > 3000
    # A beep starts where the sound is loud after at least half a second of quiet.
    idx = np.nonzero(loud)[0]
    onsets = [idx[0]] if idx.size else []
    for a, b in zip(idx[:-1], idx[1:]):
        if b - a > 24000:
            onsets.append(b)
    beep_times = np.array(onsets) / 48000.0
    if len(square_times) < 10 or len(beep_times) < 10:
        print(f"ERROR squares={len(square_times)} beeps={len(beep_times)}")
        return 1
    if abs(len(square_times) - len(beep_times)) > 1:
        print(f"ERROR squares={len(square_times)} beeps={len(beep_times)}")
        return 1
    # The timer corrects after one minute of contiguous frames; from then on a beep lies within
    # the timer's dead band (1.2 frames) and the whole frame its offset is counted in, plus the
    # encoder's own start of the sound (10 ms), of its square.
    late = [np.min(np.abs(beep_times - t)) for t in square_times if t >= 61.0]
    early = [np.min(np.abs(beep_times - t)) for t in square_times if t < 61.0]
    worst = max(late)
    bound = 2.2 / fps + 0.012
    if worst > bound:
        print(f"ERROR squares={len(square_times)} beeps={len(beep_times)} worst after the first minute "
              f"{worst:.4f} s > {bound:.4f} s")
        return 1
    print(f"OK squares={len(square_times)} beeps={len(beep_times)} worst={worst:.4f} first-minute={max(early):.4f} "
          f"video={video:.3f} audio={audio:.3f}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2]))
