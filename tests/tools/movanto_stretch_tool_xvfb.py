#!/usr/bin/python3
"""Runs movanto on an X server of its own, as a person stretches a sound in time:
- a 4 s 440 Hz sox tone dropped from the desktop (xdnd_source.py) onto the empty movie becomes an
  object;
- the strip's button "Etirer" (command 485) chosen, the object's end is dragged from 4 s to 3.2 s
  of the movie's time (its pixels read with PIL);
- space plays the movie into the audio capture (MOVANTO_AUDIO=capture:), space stops it: the
  captured tone lasts what the object now lasts (3.2 s, within 10 ms and the pixels the object's
  edges are read to), keeps its pitch (440 Hz within 10 cents, numpy's FFT peak, parabolic) and
  still ends with the source's last 660 Hz (a stretch, not a trim);
- Ctrl+S saves the movie under a name typed into the save dialog: the RIFF walk of the file finds
  one object record whose tempo is the one heard and the one the drag made (1.25, within the
  pixels the drag is placed by).

Usage: movanto_stretch_tool_xvfb.py MOVANTO   (exits 0 with "SKIP" when a tool is missing)
"""

import glob
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import wave

from movanto_film_drawn_xvfb import OBJECT, SELECTED, movie_pixels
from movanto_layout_start_xvfb import layout_windows, program_folders
from movanto_mainframe_xvfb import focus, start_on_edit_screen, xdo
from movanto_arranger_keys_xvfb import MODE_BUTTON_STEP, strip
from movanto_modified_close_xvfb import NON, click_button, question
from movanto_mainframe_xvfb import windows
from xvfb_support import report, start_display

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "road"))
import road_screen as rs  # noqa: E402
import road_test as rt  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
TOOLS = ("Xvfb", "xdotool", "xwininfo", "crudini", "sox", "import")
DROP_LINE = re.compile(r"file drop: 1 paths on track (\d+) at (\d+): 1 objects")
STRETCH_BUTTON = 3  # "Etirer", command 485: the fourth of the strip's mode buttons (482, 483, 484, 485)
SECONDS, TARGET = 4.0, 3.2


def drop_lines(root, count, timeout=30):
    deadline = time.monotonic() + timeout
    while True:
        logs = glob.glob(os.path.join(root, "shared", "**", "movanto.log"), recursive=True)
        text = open(logs[0], errors="replace").read() if logs else ""
        found = [(int(t), int(p)) for t, p in DROP_LINE.findall(text)]
        if len(found) >= count or time.monotonic() > deadline:
            return found
        time.sleep(0.3)


def object_box(picture, colours=(OBJECT, SELECTED)):
    """(left, right, top, bottom) of the object's body pixels in the picture, or None."""
    width, height = picture.size
    data = picture.load()
    xs, ys = [], []
    for y in range(0, height, 2):
        for x in range(width):
            if data[x, y] in colours:
                xs.append(x)
                ys.append(y)
    if len(xs) < 200:
        return None
    return min(xs), max(xs), min(ys), max(ys)


def wait_box(env, control, frame, root, name, changed_from=None, timeout=10):
    deadline = time.monotonic() + timeout
    box = None
    while time.monotonic() < deadline:
        _, picture = movie_pixels(env, control, frame, root, name)
        box = object_box(picture) if picture else None
        if box and (changed_from is None or box[1] != changed_from[1]):
            return box
        time.sleep(0.3)
    return box


def captured_frames(path):
    """Frames the capture file holds so far (its data bytes over 4: 16-bit stereo)."""
    try:
        return max(os.path.getsize(path) - 44, 0) // 4
    except OSError:
        return 0


def analyse(path):
    """(seconds the tone first sounds without a break, its frequency in Hz, the frequency of its
    last quarter second) of the capture."""
    import numpy as np
    with wave.open(path, "rb") as w:
        rate, channels = w.getframerate(), w.getnchannels()
        x = np.frombuffer(w.readframes(w.getnframes()), dtype="<i2").astype(np.float64)
    x = x.reshape(-1, channels)[:, 0]
    loud = np.nonzero(np.abs(x) > 0.1 * np.max(np.abs(x)))[0]
    if len(loud) == 0:
        return 0.0, 0.0
    # The first sounding stretch: the movie's range plays on in a loop after it.
    gaps = np.nonzero(np.diff(loud) > rate // 20)[0]
    first, last = int(loud[0]), int(loud[gaps[0]] if len(gaps) else loud[-1])

    def peak_hz(part):
        spectrum = np.abs(np.fft.rfft(part * np.hanning(len(part)), 4 * len(part)))
        k = int(np.argmax(spectrum))
        a, b, c = np.log(spectrum[k - 1:k + 2] + 1e-12)
        return (k + 0.5 * (a - c) / (a - 2 * b + c)) * rate / (4 * len(part))

    return ((last - first + 1) / rate, peak_hz(x[first + (last - first) // 8:first + (last - first) * 5 // 8]),
            peak_hz(x[last - rate // 4:last - rate // 40]))


class DialogRoad:
    """What the road's file-dialog helper needs of a road: the display and screenshots."""

    def __init__(self, env, root):
        self.env, self.root = env, root

    def shot(self, name):
        return rs.screen(self.env, self.root, name + ".png")


def object_tempos(path):
    """The tempo field (float at 188) of every object record ("objc") of the movie file, found by
    walking its RIFF chunks and lists."""
    import struct
    data = open(path, "rb").read()
    found = []

    def walk(at, end):
        while at + 8 <= end:
            ident, size = struct.unpack_from("<4sI", data, at)
            body = at + 8
            if ident in (b"RIFF", b"LIST"):
                walk(body + 4, min(body + size, end))
            elif ident == b"objc" and size >= 192:
                found.append(struct.unpack_from("<f", data, body + 188)[0])
            at = body + size + (size & 1)

    walk(0, len(data))
    return found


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
        base, control = program_folders(root)
        # 440 Hz with its last half second at 660 Hz: a stretch keeps the end (shortened to 0.4 s),
        # a trim would cut it off.
        parts = [os.path.join(root, n) for n in ("a.wav", "b.wav")]
        for part, (length, hz) in zip(parts, ((SECONDS - 0.5, 440), (0.5, 660))):
            subprocess.run(["sox", "-n", "-r", "48000", "-c", "2", "-b", "16", part, "synth", str(length), "sine",
                            str(hz), "vol", "0.5"], check=True, timeout=60)
        tone = os.path.join(root, "tone.wav")
        subprocess.run(["sox", *parts, tone], check=True, timeout=60)
        xvfb, env = start_display(screen="1280x1024x24")
        if not env:
            return 0
        played = os.path.join(root, "played.wav")
        env.update(base, MOVANTO_CAPTURE_DIR=control, MOVANTO_AUDIO="capture:" + played)
        demo = None
        try:
            demo, frame = start_on_edit_screen(program, env)
            if not frame:
                return report(["xdotool found no main frame within 60 s"])
            time.sleep(1.0)
            answer = layout_windows(env, control, frame)
            if not answer or len(answer[1]) != 1:
                return report([f"the program did not start with one movie window: {answer}"])
            left, top, right, bottom = answer[1][0][1]
            point = (left + (right - left) // 5, top + (bottom - top) // 4)
            drop = subprocess.run(["/usr/bin/python3", os.path.join(HERE, "xdnd_source.py"), str(point[0]),
                                   str(point[1]), tone], env=env, capture_output=True, text=True, timeout=60)
            if drop.returncode != 0 or len(drop_lines(root, 1)) != 1:
                return report([f"the tone's drop did not make an object: {drop.stderr[-400:]}"])
            box = wait_box(env, control, frame, root, "dropped")
            if not box:
                return report(["the dropped tone's object is not drawn"])
            x0, x1, y0, y1 = box
            per_second = (x1 - x0 + 1) / SECONDS
            print(f"the object spans x {x0} to {x1} ({per_second:.1f} px a second), y {y0} to {y1}")
            if per_second < 20:
                failures.append(f"the object is drawn {per_second:.1f} px a second, too small to drag")

            # The strip's button "Etirer".
            _, picture = movie_pixels(env, control, frame, root, "strip")
            found = strip(picture) if picture else None
            if not found:
                return report(failures + ["no strip below the tracks"])
            s_left, _, s_y = found
            bx = s_left + 2 + STRETCH_BUTTON * MODE_BUTTON_STEP + 30
            xdo(env, "mousemove", str(left + bx), str(top + s_y), "click", "1")
            time.sleep(0.5)

            # The object's end dragged from 4 s to 3.2 s.
            grab = x1 - 1
            target = x0 + round(TARGET * per_second) - 1
            y = (y0 + y1) // 2
            xdo(env, "mousemove", str(left + grab), str(top + y))
            time.sleep(0.3)
            xdo(env, "mousedown", "1")
            for x in range(grab, target - 1, -6):
                xdo(env, "mousemove", str(left + x), str(top + y))
                time.sleep(0.05)
            xdo(env, "mousemove", str(left + target), str(top + y))
            time.sleep(0.2)
            xdo(env, "mouseup", "1")
            after = wait_box(env, control, frame, root, "stretched", changed_from=box)
            if not after or after[1] == x1:
                return report(failures + [f"the drag left the object's end at {after}"])
            lasts = (after[1] - after[0] + 1) / per_second
            print(f"the object now spans x {after[0]} to {after[1]}: {lasts:.3f} s")
            if abs(lasts - TARGET) > 2.0 / per_second:
                failures.append(f"the dragged object lasts {lasts:.3f} s, not {TARGET} s")

            # Space plays the movie; once the tone has had time to sound, space stops it.
            focus(env, frame)
            xdo(env, "key", "space")
            deadline = time.monotonic() + 120
            want = int((TARGET + 2.0) * 48000)
            while captured_frames(played) < want and time.monotonic() < deadline:
                time.sleep(0.3)
            focus(env, frame)
            xdo(env, "key", "space")
            time.sleep(0.5)

            # Ctrl+S: the saved movie's object has the tempo the drag gave it.
            tempos = None
            movie = os.path.join(root, "stretched.OVQ")
            focus(env, frame)
            xdo(env, "key", "ctrl+s")
            if rt.type_into_file_dialog(DialogRoad(env, root), "^Enregistrer", movie, failures, "Ctrl+S"):
                deadline = time.monotonic() + 15
                while not os.path.exists(movie) and time.monotonic() < deadline:
                    time.sleep(0.3)
                time.sleep(1.0)
                tempos = object_tempos(movie) if os.path.exists(movie) else None
                print(f"the saved movie's object records' tempos: {tempos}")

            shown = windows(env, ".")
            focus(env, frame)
            xdo(env, "key", "alt+F4")
            asked = question(env, shown, timeout=5)
            if asked:
                click_button(env, asked, NON)
            try:
                demo.wait(timeout=30)
            except subprocess.TimeoutExpired:
                failures.append("Alt+F4 did not end the program within 30 s")
            demo.stop()
            demo = None
            if not os.path.exists(played):
                return report(failures + ["nothing was captured"])
            seconds, hz, end_hz = analyse(played)
            cents = 1200 * numpy.log2(hz / 440.0) if hz > 0 else float("inf")
            print(f"the capture's tone sounds {seconds:.3f} s at {hz:.2f} Hz ({cents:+.1f} cents), "
                  f"ending at {end_hz:.1f} Hz")
            # The object's length is read to a pixel at each edge.
            if abs(seconds - lasts) > 0.010 + 2.0 / per_second:
                failures.append(f"the tone sounds {seconds:.3f} s, the object lasts {lasts:.3f} s")
            if abs(seconds - TARGET) > 0.010 + 2.0 / per_second:
                failures.append(f"the tone sounds {seconds:.3f} s, not {TARGET} s")
            if abs(cents) > 10:
                failures.append(f"the stretched tone is at {hz:.2f} Hz, {cents:+.1f} cents from 440 Hz")
            # The movie's record of the object (beside the records of the objects inside the
            # tone's own wave project, at 1.0) holds the tempo heard, which the drag made 1.25.
            stretched = [t for t in tempos or [] if abs(t - 1.0) > 1e-6]
            if tempos is None:
                failures.append("no saved movie to read the object's tempo from")
            elif len(stretched) != 1 or abs(stretched[0] - SECONDS / seconds) > 0.005 * SECONDS / seconds:
                failures.append(f"the saved movie's objects have the tempos {tempos}, not the "
                                f"{SECONDS / seconds:.4f} heard ({SECONDS} s played in {seconds:.3f} s)")
            elif abs(stretched[0] - SECONDS / TARGET) > SECONDS / TARGET * (2.0 / per_second) / TARGET:
                failures.append(f"the saved object's tempo is {stretched[0]:.4f}, not {SECONDS / TARGET}")
            if abs(end_hz - 660) > 6.6:
                failures.append(f"the stretched tone ends at {end_hz:.1f} Hz, not at the source's last 660 Hz")
        finally:
            keep = os.environ.get("MOVANTO_CHECK_KEEP")
            if keep:
                for name in os.listdir(root):
                    if name.endswith(".png") or name.endswith(".wav"):
                        shutil.copy(os.path.join(root, name), keep)
            if demo:
                demo.stop()
            xvfb.terminate()
            xvfb.wait()
    return report(failures)


if __name__ == "__main__":
    if len(sys.argv) != 2:
        print(__doc__)
        sys.exit(2)
    sys.exit(main(sys.argv[1]))
