"""Shared steps of the program checks that export a movie: the end message the program shows once
an export ended (its window found on the X server, read by tesseract, closed with Return as a
person does), and the status line's progress bar read off a screen recording.
Imported by export_movie_xvfb.py, export_program_quickconf_xvfb.py, export_program_dv_copy_xvfb.py
and the disc checks' graver_xvfb.py."""
import os
import subprocess
import time
import unicodedata

from movanto_mainframe_xvfb import geometry, xdo

# The fill of the status line's progress bar.
BAR_FILL = (10, 36, 106)


# Letters tesseract takes for one another in the requester's small type.
SAME_SHAPE = str.maketrans({"1": "i", "l": "i", "|": "i", "!": "i", "0": "o"})


def folded(text):
    """Lower case letters, digits and slashes, with the letters of one shape made one:
    tesseract's reading of spacing, punctuation (a name's point read as a space) and of I, l and
    1 is not what is checked."""
    text = unicodedata.normalize("NFC", text).lower().translate(SAME_SHAPE)
    return "".join(c for c in text if c.isalnum() or c == "/")


def end_message_window(env, seconds=120, names=("^movanto$",)):
    """The program's message window (the requester "movanto" shown over the frame, unless other
    captions are named: xdotool's basic patterns, one of which is to match) once it is there, or
    None."""
    deadline, step = time.monotonic() + seconds, 0
    while time.monotonic() < deadline:
        for name in names:
            found = xdo(env, "search", "--onlyvisible", "--name", name).stdout.split()
            if found and geometry(env, found[0]):
                return found[0]
        step += 1
        xdo(env, "mousemove", str(300 + step % 20), "400")
        time.sleep(0.3)
    return None


def read_window(env, window, work, name, light_text=True):
    """The texts tesseract reads in the window: its screen part enlarged and cut into black and
    white at a few thresholds, one reading each. The program's requester draws light, smoothed
    text on a dark ground; a plain dialog (light_text False) dark text on a light one."""
    from PIL import Image
    place = geometry(env, window, size=True)
    if not place:
        return []
    left, top, width, height = place
    shot = os.path.join(work, name + ".png")
    subprocess.run(["import", "-window", "root", "-crop", f"{width}x{height}+{left}+{top}", "+repage", shot],
                   env=env, timeout=30)
    readings = []
    for scale, threshold in ((3, 150), (4, 120), (4, 150)):
        picture = Image.open(shot).convert("L").resize((width * scale, height * scale), Image.BICUBIC)
        page = os.path.join(work, f"{name}-{scale}-{threshold}.png")
        if light_text:
            picture.point(lambda v: 0 if v > threshold else 255).save(page)
        else:
            picture.point(lambda v: 0 if v < 255 - threshold else 255).save(page)
        # One thread: tesseract's OpenMP workers spin for their turn, and on a machine busy with
        # other checks a reading then takes minutes.
        done = subprocess.run(["tesseract", page, "-", "-l", "fra", "--psm", "6"], capture_output=True, text=True,
                              env=dict(os.environ, OMP_THREAD_LIMIT="1"), timeout=120)
        readings.append(done.stdout)
    return readings


def names_in(readings, *names):
    """True when one reading holds every name (folded)."""
    return any(all(folded(n) in folded(r) for n in names) for r in readings)


def close_message(env, window):
    """Return on the message, as a person confirms it."""
    xdo(env, "windowactivate", "--sync", window)
    subprocess.run(["xdotool", "key", "--window", window, "Return"], env=env, capture_output=True, timeout=20)
    subprocess.run(["xdotool", "keyup", "Return"], env=env, capture_output=True, timeout=20)


def start_recording(env, path, box):
    """ffmpeg's recording of the screen's box (left, top, right, bottom) at 100 pictures a second
    (x11grab, lossless) until stop_recording: a small box keeps up with an export of a second."""
    left, top, right, bottom = box
    return subprocess.Popen(["ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-f", "x11grab", "-framerate", "100",
                             "-video_size", f"{right - left}x{bottom - top}", "-i", f"{env['DISPLAY']}+{left},{top}",
                             "-c:v", "ffv1", path], env=env, stdin=subprocess.DEVNULL)


def stop_recording(recording):
    recording.terminate()
    try:
        recording.wait(timeout=30)
    except subprocess.TimeoutExpired:
        recording.kill()


def bar_lengths(recording):
    """The bar's length in each recorded picture: the widest row of its fill colour, in pixels."""
    import numpy as np
    probe = subprocess.run(["ffprobe", "-v", "error", "-show_entries", "stream=width,height", "-of", "csv=p=0",
                            recording], capture_output=True, text=True, timeout=60).stdout.strip().split(",")
    width, height = int(probe[0]), int(probe[1])
    raw = subprocess.run(["ffmpeg", "-nostdin", "-loglevel", "error", "-i", recording, "-f", "rawvideo", "-pix_fmt",
                          "rgb24", "-"], capture_output=True, timeout=300).stdout
    frames = np.frombuffer(raw, dtype=np.uint8).reshape(-1, height, width, 3)
    fill = np.all(frames == np.array(BAR_FILL, dtype=np.uint8), axis=3)
    return [int(picture.sum(axis=1).max()) for picture in fill]
