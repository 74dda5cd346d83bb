#!/usr/bin/python3
"""Runs movanto on an X server of its own, as a person brings sound files in: an MP3 (ffmpeg), an
Ogg Vorbis (oggenc) and a WAVE file of one sox source, each dropped from the desktop
(xdnd_source.py) onto a fresh program's empty movie and played with space into the audio capture
(MOVANTO_AUDIO=capture:): each capture, aligned by cross-correlation, correlates at 0.99 or more
with ffmpeg's decode of the dropped file (numpy).

Usage: movanto_audio_kinds_xvfb.py MOVANTO   (exits 0 with "SKIP" when a tool is missing)
"""

import os
import shutil
import subprocess
import sys
import tempfile
import time
import wave

from movanto_film_drawn_xvfb import movie_pixels
from movanto_layout_start_xvfb import layout_windows, program_folders
from movanto_mainframe_xvfb import focus, start_on_edit_screen, windows, xdo
from movanto_modified_close_xvfb import NON, click_button, question
from movanto_stretch_tool_xvfb import HERE, captured_frames, drop_lines, wait_box
from xvfb_support import report, start_display

TOOLS = ("Xvfb", "xdotool", "xwininfo", "crudini", "sox", "import", "ffmpeg", "oggenc")
SECONDS = 3.0


def frames(path):
    import numpy as np
    with wave.open(path, "rb") as w:
        x = np.frombuffer(w.readframes(w.getnframes()), dtype="<i2").astype(np.float64)
        return x.reshape(-1, w.getnchannels()), w.getframerate()


def decoded(path, rate, root):
    """ffmpeg's decode of the file at the rate, 16-bit stereo."""
    out = os.path.join(root, "ffmpeg.wav")
    subprocess.run(["ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-i", path, "-ar", str(rate), "-ac", "2",
                    "-c:a", "pcm_s16le", out], check=True, timeout=60)
    return frames(out)[0]


def correlation(capture, reference):
    """The capture's best normalised correlation with the reference, left channels, over the
    reference's middle second (the capture slid over its whole length)."""
    import numpy as np
    x, y = capture[:, 0], reference[:, 0]
    rate = 44100
    part = y[len(y) // 2 - rate // 2:len(y) // 2 + rate // 2]
    if len(x) < len(part):
        return 0.0
    n = 1
    while n < len(x) + len(part):
        n *= 2
    c = np.fft.irfft(np.fft.rfft(x, n) * np.conj(np.fft.rfft(part, n)), n)[:len(x) - len(part) + 1]
    k = int(np.argmax(c))
    seg = x[k:k + len(part)]
    return float(np.dot(seg, part) / (np.linalg.norm(seg) * np.linalg.norm(part) + 1e-12))


def play_dropped(program, path, root, name):
    """The capture of a fresh program playing the dropped file, or (None, problem)."""
    work = os.path.join(root, name)
    os.makedirs(work)
    base, control = program_folders(work)
    xvfb, env = start_display(screen="1280x1024x24")
    if not env:
        return None, "no X server"
    played = os.path.join(work, "played.wav")
    env.update(base, MOVANTO_CAPTURE_DIR=control, MOVANTO_AUDIO="capture:" + played)
    demo = None
    try:
        demo, frame = start_on_edit_screen(program, env)
        if not frame:
            return None, "xdotool found no main frame within 60 s"
        time.sleep(1.0)
        answer = layout_windows(env, control, frame)
        if not answer or len(answer[1]) != 1:
            return None, f"the program did not start with one movie window: {answer}"
        left, top, right, bottom = answer[1][0][1]
        drop = subprocess.run(["/usr/bin/python3", os.path.join(HERE, "xdnd_source.py"),
                               str(left + (right - left) // 5), str(top + (bottom - top) // 4), path], env=env,
                              capture_output=True, text=True, timeout=60)
        if drop.returncode != 0 or len(drop_lines(work, 1)) != 1:
            return None, f"the drop made no object: {drop.stderr[-300:]}"
        if not wait_box(env, control, frame, work, "dropped"):
            return None, "the dropped file's object is not drawn"
        focus(env, frame)
        xdo(env, "key", "space")
        deadline = time.monotonic() + 120
        while captured_frames(played) < int((SECONDS + 2.0) * 48000) and time.monotonic() < deadline:
            time.sleep(0.3)
        focus(env, frame)
        xdo(env, "key", "space")
        time.sleep(0.5)
        shown = windows(env, ".")
        xdo(env, "key", "alt+F4")
        asked = question(env, shown, timeout=5)
        if asked:
            click_button(env, asked, NON)
        try:
            demo.wait(timeout=30)
        except subprocess.TimeoutExpired:
            pass
        demo.stop()
        demo = None
        if not os.path.exists(played):
            return None, "nothing was captured"
        return frames(played), None
    finally:
        if demo:
            demo.stop()
        xvfb.terminate()
        xvfb.wait()


def main(program):
    for tool in TOOLS:
        if not shutil.which(tool):
            print("SKIP:", tool, "is not installed")
            return 0
    try:
        import numpy  # noqa: F401
    except ImportError:
        print("SKIP: numpy is not installed")
        return 0
    failures = []
    with tempfile.TemporaryDirectory() as root:
        source = os.path.join(root, "source.wav")
        # A chord with a rising tone: a capture that only shares the level correlates poorly.
        subprocess.run(["sox", "-n", "-r", "44100", "-c", "2", "-b", "16", source, "synth", str(SECONDS), "sine",
                        "300-900", "sine", "440", "vol", "0.4"], check=True, timeout=60)
        mp3, ogg = os.path.join(root, "source.mp3"), os.path.join(root, "source.ogg")
        subprocess.run(["ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-i", source, "-c:a", "libmp3lame", "-b:a",
                        "192k", mp3], check=True, timeout=60)
        subprocess.run(["oggenc", "-Q", "-q", "6", "-o", ogg, source], check=True, timeout=60)
        for path in (mp3, ogg, source):
            name = os.path.splitext(path)[1][1:]
            got, problem = play_dropped(program, path, root, name)
            if problem:
                failures.append(f"{name}: {problem}")
                continue
            capture, rate = got
            r = correlation(capture, decoded(path, rate, root))
            print(f"{name}: the capture correlates {r:.4f} with ffmpeg's decode")
            if r < 0.99:
                failures.append(f"{name}: the capture correlates {r:.4f} with ffmpeg's decode, not 0.99")
    return report(failures)


if __name__ == "__main__":
    if len(sys.argv) != 2:
        print(__doc__)
        sys.exit(2)
    sys.exit(main(sys.argv[1]))
