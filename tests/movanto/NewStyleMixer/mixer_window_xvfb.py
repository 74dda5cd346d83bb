#!/usr/bin/python3
"""The mixer window in the program a person runs: movanto, started as ./run.sh starts it on a movie
that movanto-edit made with a sox 1 kHz sine on its first track, plays 2 s (space), opens the
mixer with the editing screen's tool bar button "Mixer" (xdotool finds "Mixer - <name>"), drags
the first track's volume fader d pixels down (its place read from "mixer.ini" with configparser),
plays 2 s again; a double click on the thumb and 2 s played, a second double click and 2 s played;
saves with Ctrl+S and quits with Alt+F4.

Judged from outside: numpy's RMS ratio of the two played parts (the program's audio capture)
equals the fader curve's level at 0.7826 - d / travel within 0.1 dB, after the first double click
0 dB and after the second that level again; the saved track volume word
(a struct walk of the movie file's "trci" records) is 10^(dB/20) x 65535 - 32768; started again on
the saved file the button opens the window where it was closed; movanto-export's WAVE of the saved
movie has sox's RMS level of the second part within 0.1 dB.

Meters, in a second run on a movie whose tone steps through -20, -6 and -0.5 dBFS and ends with a
0 dBFS square: while each step plays, the first strip's left meter shows trunc(H x s / 37) lit rows
(H its height from "mixer.ini"), s being the highest of the 40 segment thresholds that numpy's
peak of the step reaches after the 10 % fall of the refresh that draws it. The meter's clip lamp
(its 4 x 4 bottom-left corner in the "fillcolorRGB" of "mixer.ini") is off through the sine steps,
lights once the square played and goes off when the meter is clicked.

Usage: mixer_window_xvfb.py MOVANTO MOVANTO_EDIT MOVANTO_EXPORT   (exits 0 with "SKIP" when a tool
is missing)
"""

import configparser
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import time

import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tools"))
sys.path.insert(0, os.path.join(HERE, "..", "..", "road"))

from movanto_mainframe_xvfb import (close_with_alt_f4, focus, geometry, gone, own_folders, start_on_edit_screen,  # noqa: E402
                                    wait_windows, xdo)
from movanto_toolbar_buttons_xvfb import find_bar, skin_folder  # noqa: E402
from xvfb_support import report, start_display  # noqa: E402

TOOLS = ("Xvfb", "xdotool", "xwininfo", "import", "sox")
RATE = 48000
DRAG = 36  # pixels the fader goes down


# The fader curve of the strips: positions and levels, level = (dB + 70) / 76.
P = [0.0, 0.1739, 0.3665, 0.4658, 0.5714, 0.6646, 0.7826, 0.9, 1.0]
L = [0.0, 0.3947, 0.6579, 0.7895, 0.8421, 0.88, 0.921, 0.96, 1.0]


def pos_to_db(value):
    return float(np.interp(value, P, L)) * 76.0 - 70.0


def volume_word(db):
    return int(10 ** (db / 20.0) * 65535.0) - 32768


def rms(samples):
    return float(np.sqrt(np.mean(np.square(samples.astype(np.float64)))))


def read_wave(path):
    """The samples of a 16-bit PCM WAVE (all channels interleaved) and its channel count."""
    with open(path, "rb") as f:
        data = f.read()
    at, channels, pcm = 12, 2, b""
    while at + 8 <= len(data):
        cid, size = struct.unpack_from("<4sI", data, at)
        body = data[at + 8:at + 8 + size]
        if cid == b"fmt ":
            channels = struct.unpack_from("<H", body, 2)[0]
        elif cid == b"data":
            pcm = body
        at += 8 + size + (size & 1)
    return np.frombuffer(pcm[:len(pcm) // 2 * 2], dtype="<i2").reshape(-1, channels), channels


def sounding(samples, threshold=200):
    """The runs of frames where the left channel sounds (blocks of 480 frames above the threshold)."""
    block = 480
    n = len(samples) // block
    loud = [np.abs(samples[i * block:(i + 1) * block, 0]).max() > threshold for i in range(n)]
    runs, start = [], None
    for i, on in enumerate(loud + [False]):
        if on and start is None:
            start = i
        elif not on and start is not None:
            runs.append((start * block, i * block))
            start = None
    return runs


def chunks(data, at, end):
    while at + 8 <= end:
        cid, size = struct.unpack_from("<4sI", data, at)
        yield cid, at + 8, size
        at += 8 + size + (size & 1)


def mixer_chunk(path):
    """The movie's "mixr" chunk, found by a walk of its RIFF tree: version, the tracks' volume
    words and the link table's 32-byte entries; None without one."""
    with open(path, "rb") as f:
        data = f.read()
    found = []

    def walk(at, end):
        for cid, body, size in chunks(data, at, end):
            if cid in (b"RIFF", b"LIST"):
                walk(body + 4, body + size)
            elif cid == b"mixr":
                found.append(data[body:body + size])
    walk(0, len(data))
    if not found:
        return None
    raw = found[0]
    version, tracks = struct.unpack_from("<Ii", raw, 0)
    volumes = list(struct.unpack_from(f"<{tracks}i", raw, 8))
    at = 8 + 4 * tracks
    (count,) = struct.unpack_from("<i", raw, at)
    links = [struct.unpack_from("<6id", raw, at + 4 + 32 * i) for i in range(count)]
    return version, volumes, links


def window_picture(env, root, place, name):
    from PIL import Image
    shot = os.path.join(root, name + ".png")
    subprocess.run(["import", "-window", "root", shot], env=env, check=True, capture_output=True, timeout=60)
    left, top, width, height = place
    return np.asarray(Image.open(shot).convert("RGB").crop((left, top, left + width, top + height))).astype(int)


def check_saved_word(failures, film, expected_db):
    chunk = mixer_chunk(film)
    if not chunk:
        failures.append("the saved movie holds no mixer chunk")
        return
    version, volumes, _ = chunk
    wanted = volume_word(expected_db)
    print(f"saved volume word {volumes[0]}, the curve's {wanted}")
    if version != 1 or abs(volumes[0] - wanted) > 2:
        failures.append(f"the saved volume word is {volumes[0]} (version {version}), not {wanted}")
    if any(v != 32767 for v in volumes[1:]):
        failures.append(f"tracks the drag did not touch were saved with {volumes[1:]}")


def check_reopen(failures, program, env, root, film, place, before):
    demo, frame = start_on_edit_screen(program, env, [film])
    try:
        if not frame:
            failures.append("reopen: no main frame within 60 s")
            return
        time.sleep(2.0)
        window = click_mixer(env, root, program, failures, "reopen")
        if not window:
            return
        time.sleep(1.0)
        again = geometry(env, window, size=True)
        if tuple(again) != tuple(place):
            failures.append(f"reopen: the mixer opened at {again}, not where it was closed ({place})")
            return
        after = window_picture(env, root, again, "reopened")
        differing = float(np.mean(np.abs(after - before).max(axis=2) > 24))
        print(f"reopen: {differing:.4f} of the window's pixels differ")
        if differing > 0.01:
            failures.append(f"reopen: {differing:.1%} of the mixer window's pixels differ from before closing")
        # The button closes the window it opened; then the program ends as a person ends it.
        toggle_mixer(env, root, program)
        if not gone(env, window, timeout=10):
            failures.append("reopen: the Mixer button left the mixer window open")
        close_with_alt_f4(env, demo, frame, failures, "reopen")
        demo = None
    finally:
        if demo:
            demo.stop()


def check_export(failures, export, film, root, played):
    out = os.path.join(root, "export.wav")
    made = subprocess.run([export, film, out], capture_output=True, text=True,
                          env=dict(os.environ, MOVANTO_HEADLESS="1"), timeout=300)
    if made.returncode or not os.path.exists(out):
        failures.append(f"movanto-export: {made.stderr[-500:]}")
        return
    stats = subprocess.run(["sox", out, "-n", "trim", "1", "10", "stats"], capture_output=True, text=True,
                           timeout=120).stderr
    level = next(float(line.split()[3]) for line in stats.splitlines() if line.startswith("RMS lev dB"))
    wanted = 20 * np.log10(rms(played) / 32768.0)
    print(f"export RMS {level:.2f} dBFS, played {wanted:.2f} dBFS")
    if abs(level - wanted) > 0.1:
        failures.append(f"the exported sound is at {level:.2f} dBFS, the played one at {wanted:.2f}")


def skin_sections(path):
    """The sections of "mixer.ini" in file order, each read by configparser on its own (the file
    names a section once per track, column and pass)."""
    text = open(path, encoding="latin-1").read()
    sections, chunk = [], []
    for line in text.splitlines() + ["[end]"]:
        if line.startswith("[") and chunk and chunk[0].startswith("["):
            parser = configparser.ConfigParser(interpolation=None)
            parser.read_string("\n".join(chunk))
            name = parser.sections()[0]
            sections.append((name, dict(parser[name])))
        if line.startswith("["):
            chunk = []
        chunk.append(line)
    return sections


def mixer_fader(folder, track=0):
    """A track's volume fader: its box in the strips' column (left, top, width, height), the
    thumb's height and the panel's size, from "mixer.ini"; a column holds two tracks, the even
    one ("track=0") and the odd one ("track=1")."""
    sections = skin_sections(os.path.join(folder, "mixer.ini"))
    dialog = next(keys for name, keys in sections if name == "dialog")
    fader = next(keys for name, keys in sections if name == "VOLUME_FADER" and keys.get("track") == str(track % 2))
    left, top, width, height = (int(v.lstrip("+")) for v in fader["bbox"].split(","))
    column = int(dialog["track_width"]) * (track // 2)
    thumb = int(fader["bitmap1"].split(",")[4].lstrip("+"))
    size = tuple(int(v.lstrip("+")) for v in dialog["bbox"].split(",")[2:])
    return (left + column, top, width, height), thumb, size


def drag_fader(env, origin, box, thumb, value, pixels):
    """Drags the fader's thumb, standing at the value, the pixels down (a move a pixel)."""
    top = int((box[3] - thumb) * (1 - value))
    x = origin[0] + box[0] + box[2] // 2
    y = origin[1] + box[1] + top + thumb // 2
    xdo(env, "mousemove", str(x), str(y))
    xdo(env, "mousedown", "1")
    for step in range(1, pixels + 1):
        xdo(env, "mousemove", str(x), str(y + step))
    xdo(env, "mouseup", "1")
    return x, y


def client_origin(place, size):
    """The client area's top-left corner on the screen: the frame's border is as wide on every
    side, the caption above the client area takes the rest of the height."""
    left, top, width, height = place
    border = (width - size[0]) // 2
    return left + border, top + height - size[1] - border


def toggle_mixer(env, root, program):
    """Clicks the tool bar's "Mixer" button where the bar's description puts it; False when the
    screen shows no tool bar."""
    folder = skin_folder(program)
    shot = os.path.join(root, "bar.png")
    subprocess.run(["import", "-window", "root", shot], env=env, check=True, capture_output=True, timeout=60)
    bar = find_bar(shot, os.path.join(folder, "toolbar_background.bmp"))
    if not bar:
        return False
    ini = configparser.ConfigParser(interpolation=None)
    ini.read(os.path.join(folder, "TopToolbar.ini"), encoding="utf-8")
    left, top, right, bottom = (int(v) for v in ini["ID_VIEW_MIXER"]["rect"].split(","))
    xdo(env, "mousemove", str(bar[0] + (left + right) // 2), str(bar[1] + (top + bottom) // 2))
    xdo(env, "click", "1")
    return True


def click_mixer(env, root, program, failures, what):
    """The mixer window the tool bar's "Mixer" button opens, or None after noting why."""
    if not toggle_mixer(env, root, program):
        failures.append(f"{what}: no tool bar on the screen")
        return None
    found = wait_windows(env, "^Mixer - ", timeout=15)
    if not found:
        failures.append(f"{what}: the Mixer button opened no window named \"Mixer - ...\"")
        return None
    return found[0]


def play(env, window, seconds, captured, keep):
    """Space in the window plays for the seconds and stops; the capture of that play (the device
    writes a new file for every play) is kept under the name keep."""
    focus(env, window)
    xdo(env, "key", "space")
    time.sleep(seconds)
    xdo(env, "key", "space")
    time.sleep(1.0)
    if os.path.exists(captured):
        shutil.copy(captured, keep)


def db_to_pos(db):
    return float(np.interp((db + 70.0) / 76.0, L, P)) if db > -70.0 else 0.0


def segment_of(level):
    """The highest of the meter's 40 segments whose threshold the 16-bit level reaches."""
    thresholds = [0] + [int(32768.0 * 10 ** (pos_to_db((k - 1) / 37.0 * db_to_pos(6.0)) / 20.0))
                        for k in range(1, 38)] + [65534, 66000]
    return max(k for k, t in enumerate(thresholds) if level >= t)


def lit_rows(env, root, origin, meter):
    """The rows of the meter's column that show its lit look (bright) on the screen."""
    from PIL import Image
    shot = os.path.join(root, "meter.png")
    subprocess.run(["import", "-window", "root", shot], env=env, check=True, capture_output=True, timeout=60)
    left, top, width, height = meter
    x = origin[0] + left + width // 2
    column = np.asarray(Image.open(shot).convert("RGB")).astype(int)[origin[1] + top:origin[1] + top + height, x]
    return int(np.sum(column.max(axis=1) > 100))


def lamp_colour(env, root, origin, meter):
    """The colour the screen shows inside the meter's clip lamp corner (its bottom-left 4 x 4)."""
    from PIL import Image
    shot = os.path.join(root, "lamp.png")
    subprocess.run(["import", "-window", "root", shot], env=env, check=True, capture_output=True, timeout=60)
    left, top, _, height = meter
    return tuple(int(v) for v in Image.open(shot).convert("RGB").getpixel((origin[0] + left + 1,
                                                                           origin[1] + top + height - 2)))


def check_meters(failures, program, edit, env, root, size):
    steps = (-20.0, -6.0, -0.5, "square")
    parts = []
    for i, db in enumerate(steps):
        part = os.path.join(root, f"step{i}.wav")
        wave = ["square", "1000"] if db == "square" else ["sine", "1000", "vol", f"{db}dB"]
        subprocess.run(["sox", "-D", "-n", "-r", str(RATE), "-c", "2", "-b", "16", part, "synth", "4", *wave],
                       check=True)
        parts.append(part)
    tone, film, script = (os.path.join(root, n) for n in ("steps.wav", "Steps.OVQ", "steps.txt"))
    subprocess.run(["sox", *parts, tone], check=True)
    samples, _ = read_wave(tone)
    with open(script, "w") as f:
        f.write(f"place {tone} 0 0\n")
    made = subprocess.run([edit, "--save", film, f"new:1:{RATE}", script], capture_output=True, text=True,
                          env=dict(os.environ, MOVANTO_HEADLESS="1"), timeout=120)
    if made.returncode:
        failures.append(f"meters: movanto-edit: {made.stderr}")
        return
    sections = skin_sections(os.path.join(os.path.dirname(skin_folder(program)), "..", "mixer.ini"))
    meter_keys = next(keys for name, keys in sections
                      if name == "TRACK_PEAKMETER" and keys.get("track") == "0" and keys.get("column") == "0")
    meter = tuple(int(v.lstrip("+")) for v in meter_keys["bbox"].split(","))
    # configparser keeps keys in lower case.
    lamp = tuple(int(v) for v in meter_keys["fillcolorrgb"].split(","))
    demo, frame = start_on_edit_screen(program, env, [film])
    try:
        if not frame:
            failures.append("meters: no main frame within 60 s")
            return
        time.sleep(2.0)
        window = click_mixer(env, root, program, failures, "meters")
        if not window:
            return
        origin = client_origin(geometry(env, window, size=True), size)
        focus(env, window)
        xdo(env, "key", "space")
        started = time.monotonic()
        for i, db in enumerate(steps):
            peak = int(np.abs(samples[i * 4 * RATE + RATE:(i + 1) * 4 * RATE - RATE, 0]).max())
            # Each refresh lets the record fall by 10 % before it draws: the meter shows the peak
            # the engine fed, times 0.9.
            wanted = int(meter[3] * segment_of(int(peak * 0.9)) / 37)
            # The step plays from 4 i s on: the meter is read while it holds still within the step.
            while time.monotonic() - started < 4 * i + 1.5:
                time.sleep(0.05)
            seen = []
            while time.monotonic() - started < 4 * i + 3.5 and (len(seen) < 2 or seen[-1] != seen[-2]):
                seen.append(lit_rows(env, root, origin, meter))
            print(f"meters: {db} dBFS (peak {peak}): {seen[-1] if seen else None} lit rows, wanted {wanted}")
            if not seen or abs(seen[-1] - wanted) > 0:
                failures.append(f"meters: the {db} dBFS step lit {seen[-1] if seen else None} rows, not {wanted}")
            # The lamp is a fed full-scale level's: off while the sines play, on once the square did.
            clipped = peak >= 32767
            colour = lamp_colour(env, root, origin, meter)
            print(f"meters: clip lamp {colour} during the {db} step (lamp colour {lamp})")
            if (max(abs(a - b) for a, b in zip(colour, lamp)) <= 2) != clipped:
                failures.append(f"meters: the clip lamp shows {colour} during the {db} step, "
                                f"{'not' if clipped else 'but'} its colour {lamp}")
        xdo(env, "key", "space")
        # Once playback has stopped and the meter has fallen to its held peak's band (no level is
        # fed any more), a click on the meter clears the lamp.
        deadline = time.monotonic() + 15
        while lit_rows(env, root, origin, meter) > 4 and time.monotonic() < deadline:
            time.sleep(0.1)
        left, top, width, height = meter
        xdo(env, "mousemove", str(origin[0] + left + width // 2), str(origin[1] + top + height // 2))
        xdo(env, "click", "1")
        deadline = time.monotonic() + 10
        colour = lamp_colour(env, root, origin, meter)
        while max(abs(a - b) for a, b in zip(colour, lamp)) <= 2 and time.monotonic() < deadline:
            time.sleep(0.1)
            colour = lamp_colour(env, root, origin, meter)
        print(f"meters: clip lamp {colour} after a click on the meter")
        if max(abs(a - b) for a, b in zip(colour, lamp)) <= 2:
            failures.append(f"meters: a click on the meter left the clip lamp lit {colour}")
        toggle_mixer(env, root, program)
        close_with_alt_f4(env, demo, frame, failures, "meters")
        demo = None
    finally:
        if demo:
            demo.stop()


def main(program, edit, export):
    for tool in TOOLS:
        if not shutil.which(tool):
            print("SKIP:", tool, "is not installed")
            return 0
    failures = []
    with tempfile.TemporaryDirectory() as root:
        tone, film, script = (os.path.join(root, n) for n in ("tone.wav", "Film.OVQ", "film.txt"))
        subprocess.run(["sox", "-n", "-r", str(RATE), "-c", "2", "-b", "16", tone, "synth", "30", "sine", "1000",
                        "vol", "0.5"], check=True)
        with open(script, "w") as f:
            f.write(f"place {tone} 0 0\n")
        made = subprocess.run([edit, "--save", film, f"new:1:{RATE}", script], capture_output=True, text=True,
                              env=dict(os.environ, MOVANTO_HEADLESS="1"), timeout=120)
        if made.returncode:
            return report([f"movanto-edit: {made.stderr}"])
        xvfb, env = start_display(screen="1280x1024x24")
        if not env:
            return 0
        own_folders(env, root)
        captured = os.path.join(root, "played.wav")
        env["MOVANTO_AUDIO"] = "capture:" + captured
        (box, thumb, size) = mixer_fader(os.path.join(os.path.dirname(skin_folder(program)), ".."))
        demo = None
        try:
            demo, frame = start_on_edit_screen(program, env, [film])
            if not frame:
                return report(["xdotool found no main frame within 60 s"])
            time.sleep(2.0)
            window = click_mixer(env, root, program, failures, "first start")
            if window:
                place = geometry(env, window, size=True)
                play(env, window, 2.0, captured, os.path.join(root, "before.wav"))
                travel = box[3] - thumb
                origin = client_origin(place, size)
                x, y = drag_fader(env, origin, box, thumb, 0.7826, DRAG)
                time.sleep(0.5)
                if os.environ.get("MIXER_CHECK_KEEP"):
                    print("drag at", x, y, "window", place)
                    subprocess.run(["import", "-window", "root", os.path.join(os.environ["MIXER_CHECK_KEEP"],
                                                                              "dragged.png")], env=env)
                play(env, window, 2.0, captured, os.path.join(root, "after.wav"))
                start_value = float(np.interp(70.0 / 76.0, L, P))  # 0 dB: where the fader starts
                expected_db = pos_to_db(start_value - DRAG / travel)
                # A double click on the thumb sets 0 dB, a second one brings the dragged level back.
                for name, value in (("reset.wav", start_value - DRAG / travel), ("back.wav", start_value)):
                    thumb_y = origin[1] + box[1] + int((box[3] - thumb) * (1 - value)) + thumb // 2
                    xdo(env, "mousemove", str(x), str(thumb_y))
                    xdo(env, "click", "--repeat", "2", "--delay", "80", "1")
                    time.sleep(0.5)
                    play(env, window, 2.0, captured, os.path.join(root, name))
                before_close = window_picture(env, root, place, "before")
                focus(env, frame)
                xdo(env, "key", "ctrl+s")
                time.sleep(2.0)
                close_with_alt_f4(env, demo, frame, failures, "first start")
                demo = None
                parts = []
                for name in ("before.wav", "after.wav"):
                    path = os.path.join(root, name)
                    if not os.path.exists(path):
                        failures.append(f"no capture of the play {name[:-4]} the drag")
                        continue
                    samples, _ = read_wave(path)
                    runs = sounding(samples)
                    if not runs or runs[0][1] - runs[0][0] < RATE:
                        failures.append(f"the play {name[:-4]} the drag sounds for less than 1 s")
                        continue
                    start, end = runs[0]
                    parts.append(samples[start + RATE // 4:end - RATE // 4])
                if len(parts) == 2:
                    ratio = 20 * np.log10(rms(parts[1]) / rms(parts[0]))
                    print(f"played ratio {ratio:.2f} dB, expected {expected_db:.2f} dB")
                    if abs(ratio - expected_db) > 0.1:
                        failures.append(f"the fader drag changed the level by {ratio:.2f} dB, not {expected_db:.2f}")
                    for name, wanted in (("reset.wav", 0.0), ("back.wav", expected_db)):
                        path = os.path.join(root, name)
                        samples = read_wave(path)[0] if os.path.exists(path) else None
                        runs = sounding(samples) if samples is not None else []
                        if not runs or runs[0][1] - runs[0][0] < RATE:
                            failures.append(f"the play after a double click ({name[:-4]}) sounds for less than 1 s")
                            continue
                        level = 20 * np.log10(rms(samples[runs[0][0] + RATE // 4:runs[0][1] - RATE // 4]) /
                                              rms(parts[0]))
                        print(f"after a double click ({name[:-4]}): {level:.2f} dB, wanted {wanted:.2f} dB")
                        if abs(level - wanted) > 0.1:
                            failures.append(f"a double click ({name[:-4]}) left the level at {level:.2f} dB, "
                                            f"not {wanted:.2f} dB")
                check_saved_word(failures, film, expected_db)
                if len(parts) == 2:
                    check_reopen(failures, program, env, root, film, place, before_close)
                    check_export(failures, export, film, root, parts[1])
                check_meters(failures, program, edit, env, root, size)
        finally:
            if demo:
                demo.stop()
            xvfb.terminate()
            xvfb.wait()
        if os.environ.get("MIXER_CHECK_KEEP"):
            subprocess.run(["cp", "-r", os.path.join(root, "shared"), os.environ["MIXER_CHECK_KEEP"]])
    return report(failures)


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:4]))
