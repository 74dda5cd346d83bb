#!/usr/bin/python3
"""The smart preview walked as a person does, on movanto started as ./run.sh starts it (fresh home
and shared folder, openbox, the sound into a capture file):

- A sound pool made by sox (bass1..7 and pad1..7, each of its own sine) lies in the content folder
  of the check's installation ("install.cfg" "ContentPath", as an installer writes it). The movie,
  made by movanto-edit at 120 BPM, holds pad5.wav on its first track as a harmony loop taken over
  before (its harmony mark set as the take-over leaves it).
- The explorer shows the pool's bass folder; its file-list menu switches "Aperçu dans
  l'arrangement" on; a click in the ruler at bar 3 and Space play.
- A click on bass2: bass5's tone (the variant fitting pad5's harmony) starts on a bar line of the
  arrangement (numpy on the capture: pad5 sounds the first half of each bar, its rising edges are
  the bar lines; within the engine's block and the next), bass2's tone never sounds.
- A second click: bass5 ends before its loop's end while pad5 plays on.
- A double click and Space: the preview is taken over; a click in the ruler at bar 3 and Ctrl +
  keypad 4 in the arranger make the range 4 bars; Ctrl+S. The struct walker finds one real bass5.wav object at the end of its track
  without the preview flag, pad5 in place, no "smart.prv", and the range markers at bars 3 and 7.

Usage: smart_preview_xvfb.py MOVANTO MOVANTO_EDIT   (exits 0 with "SKIP" when a tool is missing)"""

import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import time

import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
TESTS = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(TESTS, "road"))
sys.path.insert(0, os.path.join(TESTS, "tools"))

import road_screen as rs  # noqa: E402
from road_screen import centre, click, xdo  # noqa: E402
from movanto_mainframe_xvfb import start  # noqa: E402
from project_tree_check import chunks, zstring  # noqa: E402
from xvfb_support import start_display  # noqa: E402

TOOLS = ("Xvfb", "openbox", "xdotool", "xwininfo", "import", "sox", "tesseract")
RATE = 48000
BAR = 96000  # 4 beats at 120 BPM
BASS = {h: 180 + 40 * h for h in range(1, 8)}  # bass2 260 Hz, bass5 380 Hz
PAD = {h: 900 + 100 * h for h in range(1, 8)}  # pad5 1400 Hz
BLOCK = 4096  # the analysis window
PREVIEW_FLAG = 0x2000000
HARMONY_MARK = 0x800
FO_FLAGS, FO_FLAGS2 = 48, 208


def sine(path, frequency, seconds):
    subprocess.run(["sox", "-n", "-r", str(RATE), "-c", "1", "-b", "16", path, "synth", str(seconds), "sine",
                    str(frequency), "vol", "0.3"], check=True, timeout=60)


def make_pool(content):
    pool = os.path.join(content, "Pools", "House")
    for folder in ("Bass", "Pads"):
        os.makedirs(os.path.join(pool, folder))
    for h in range(1, 8):
        sine(os.path.join(pool, "Bass", f"bass{h}.wav"), BASS[h], 8)  # 4 bars
        if h == 5:
            # Sounding the first half of each bar: its rising edges mark the bar lines.
            subprocess.run(["sox", "-n", "-r", str(RATE), "-c", "1", "-b", "16",
                            os.path.join(pool, "Pads", "pad5.wav"), "synth", "1", "sine", str(PAD[5]), "vol", "0.3",
                            "pad", "0", "1", "repeat", "15"], check=True, timeout=60)
        else:
            sine(os.path.join(pool, "Pads", f"pad{h}.wav"), PAD[h], 4)
    with open(os.path.join(pool, "BPM.inf"), "w") as f:
        f.write("[Tempo]\nBPM=120\n")
    return pool


def program_folder(program, root, content):
    """The program's data folder as links to the built one, with an "install.cfg" of its own."""
    built = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(program))), "share", "movanto")
    folder = os.path.join(root, "program")
    os.makedirs(folder)
    for name in os.listdir(built):
        if name.lower() not in ("install.cfg", "soundpools.dat"):
            os.symlink(os.path.join(built, name), os.path.join(folder, name))
    with open(os.path.join(folder, "install.cfg"), "w") as f:
        f.write(f"[install]\nContentPath={content}/\n")
    return folder


def objects_of(path):
    """(track, name, start, end, flags, flags2, offset of the record) of every object of a movie."""
    data = open(path, "rb").read()
    found = []
    for cid, body, size in chunks(data, 12, 8 + int.from_bytes(data[4:8], "little")):
        if cid != b"LIST" or data[body:body + 4] != b"trks":
            continue
        track = -1
        for tid, tbody, tsize in chunks(data, body + 4, body + size):
            if tid != b"LIST" or data[tbody:tbody + 4] != b"trck":
                continue
            track += 1
            for sid, sbody, ssize in chunks(data, tbody + 4, tbody + tsize):
                if sid != b"LIST" or data[sbody:sbody + 4] != b"objs":
                    continue
                for oid, obody, osize in chunks(data, sbody + 4, sbody + ssize):
                    if oid == b"objc":
                        r = data[obody:obody + osize]
                        found.append((track, zstring(r, 120, 32), struct.unpack_from("<q", r, 16)[0],
                                      struct.unpack_from("<q", r, 24)[0], struct.unpack_from("<I", r, FO_FLAGS)[0],
                                      struct.unpack_from("<I", r, FO_FLAGS2)[0], obody))
    return found, data


def range_markers(data):
    out = {}
    for cid, body, size in chunks(data, 12, 8 + int.from_bytes(data[4:8], "little")):
        if cid == b"LIST" and data[body:body + 4] == b"crss":
            for mid, mbody, msize in chunks(data, body + 4, body + size):
                if mid == b"crsr":
                    record = data[mbody:mbody + msize]
                    kind = struct.unpack_from("<i", record, 64)[0]
                    out.setdefault(kind, struct.unpack_from("<q", record, 0)[0])
    return out


def make_movie(edit, root, pool):
    films = os.path.join(root, "films")
    os.makedirs(films)
    movie = os.path.join(films, "loops.OVQ")
    script = f"place {pool}/Pads/pad5.wav 0 0\n"  # 120 BPM: a new movie's tempo
    subprocess.run([edit, "--save", movie, "new:4:48000", "-"], input=script, text=True, check=True, timeout=120,
                   capture_output=True)
    objects, data = objects_of(movie)
    pads = [o for o in objects if o[1].lower().startswith("pad5")]
    if len(pads) != 1:
        raise RuntimeError(f"movanto-edit's movie holds {objects}")
    # The harmony mark, as taking the loop over from the smart preview leaves it.
    data = bytearray(data)
    at = pads[0][6] + FO_FLAGS2
    struct.pack_into("<I", data, at, struct.unpack_from("<I", data, at)[0] | HARMONY_MARK)
    open(movie, "wb").write(bytes(data))
    return movie


def levels(samples, frequency):
    """The tone's level in each BLOCK of the capture (a windowed DFT bin)."""
    n = len(samples) // BLOCK
    frames = samples[: n * BLOCK].reshape(n, BLOCK) * np.hanning(BLOCK)
    t = np.arange(BLOCK) / RATE
    probe = np.exp(-2j * np.pi * frequency * t)
    return np.abs(frames @ probe) / BLOCK


def rising_edges(samples, frequency, threshold, step=256):
    """The samples at which the tone starts sounding (to within a step)."""
    window = 4 * step
    t = np.arange(window) / RATE
    probe = np.exp(-2j * np.pi * frequency * t) * np.hanning(window)
    count = (len(samples) - window) // step
    frames = np.lib.stride_tricks.sliding_window_view(samples, window)[::step][:count]
    loud = np.abs(frames @ probe) / window > threshold
    starts = np.nonzero(loud[1:] & ~loud[:-1])[0] + 1
    return [int(i * step + window // 2) for i in starts]


def onset(samples, frequency, threshold):
    """The first sample at which the tone sounds (refined to 256 samples), or None."""
    lv = levels(samples, frequency)
    hits = np.nonzero(lv > threshold)[0]
    if not len(hits):
        return None
    first = max(0, hits[0] - 1) * BLOCK
    step = 256
    t = np.arange(step * 4) / RATE
    probe = np.exp(-2j * np.pi * frequency * t) * np.hanning(step * 4)
    for at in range(first, first + 3 * BLOCK, step):
        window = samples[at: at + step * 4]
        if len(window) == step * 4 and abs(window @ probe) / (step * 4) > threshold:
            return at + 2 * step
    return hits[0] * BLOCK


def wait_until(condition, seconds):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if condition():
            return True
        time.sleep(0.3)
    return False


def run(program, edit, root, env, failures):
    content = os.path.join(root, "content")
    pool = make_pool(content)
    env["MOVANTO_PROGRAM_DIR"] = program_folder(program, root, content)
    movie = make_movie(edit, root, pool)
    capture = os.path.join(root, "play.wav")
    env["MOVANTO_AUDIO"] = "capture:" + capture
    demo, frame = start(program, env, [movie])
    if not frame:
        failures.append("no main frame within 60 s")
        return demo
    time.sleep(3.0)
    box = rs.frame_rect(env, frame)

    def shot(name):
        return rs.screen(env, root, name + ".png")

    tab, read = rs.find_word(env, root, box, "Montage", "tabs")
    if not tab:
        failures.append(f"no \"Montage\" tab on the screen ({rs.shown(read)})")
        return demo
    click(env, *centre(tab))
    time.sleep(2.0)
    listing = rs.explorer_folder(env, root, frame, os.path.join(pool, "Bass"), failures, "the explorer")
    if not listing:
        return demo
    # The line reading bass2 itself (a word match of letters alone would take bass1's).
    entry, read = None, []
    for attempt in range(3):
        read = rs.find_words(env, root, listing, f"bass-list-{attempt}", False)
        # The icon before the name reads as a letter at times ("Dbass2", "Dass2").
        lines = [r for t, r in read if re.sub(r"[^a-z0-9]", "", t.lower().rsplit(".", 1)[0]).endswith("ass2")]
        if lines:
            entry = lines[0]
            break
        time.sleep(0.7)
    if not entry:
        failures.append(f"the explorer's list of the bass folder shows no bass2 ({rs.shown(read)})")
        return demo
    # "Aperçu dans l'arrangement" is the menu's last entry; tesseract may read its "A" apart.
    if not rs.choose_in_popup(env, root, centre(entry), "perçu", failures, "the file-list menu", button="3"):
        return demo
    arranger = rs.find_arranger(shot("arranger"), box)
    if not arranger:
        failures.append("no arranger on the screen")
        return demo
    if not rs.read_ruler(env, root, arranger, failures, "the ruler"):
        return demo

    def cursor_at_bar_3():
        x0, rtop, x1, rbottom = arranger.ruler
        click(env, arranger.x_of(2 * BAR / RATE), (rtop + rbottom) // 2)
        time.sleep(1.5)

    cursor_at_bar_3()  # playback starts there, on a bar line
    xdo(env, "key", "space")
    time.sleep(1.5)
    click(env, *centre(entry))  # the preview of bass2
    time.sleep(5.0)
    click(env, *centre(entry))  # the second click stops it
    time.sleep(3.0)
    xdo(env, "mousemove", *map(str, map(int, centre(entry))), "click", "--repeat", "2", "--delay", "80", "1")
    time.sleep(2.0)
    xdo(env, "key", "space")  # playback stops; the capture is complete
    size = [-1]

    def settled():
        now = os.path.getsize(capture)
        done = now == size[0]
        size[0] = now
        return done

    wait_until(settled, 20)
    samples, rate = rs.read_wave(capture)
    if rate != RATE:
        failures.append(f"the capture runs at {rate} Hz")
        return demo
    # Levels against the pad's own: a tone sounds above a tenth of it, is gone below a fiftieth.
    ref = levels(samples, PAD[5]).max()
    pad_edges = rising_edges(samples, PAD[5], 0.1 * ref)
    bass5 = onset(samples, BASS[5], 0.1 * ref)
    pad = pad_edges[0] if pad_edges else None
    if pad is None:
        failures.append("pad5 never starts a bar in the capture")
        return demo
    if bass5 is None:
        failures.append("bass5 never sounds after the click on bass2")
    else:
        # The pad's rising edges are the arrangement's bar lines in the capture.
        line = min(pad_edges, key=lambda e: abs(((bass5 - e) + BAR // 2) % BAR - BAR // 2))
        off = ((bass5 - line) + BAR // 2) % BAR - BAR // 2
        print(f"pad5's bar lines at {pad_edges[:6]}..., bass5 from {bass5}: {off:+d} samples from a bar line")
        # The object lands on a bar line the engine has not mixed yet, however far it mixes ahead
        # of what is heard: it sounds from that bar line (within the analysis' reach).
        if abs(off) > BLOCK:
            failures.append(f"bass5 starts {off:+d} samples away from the arrangement's bar lines")
        lv5 = levels(samples, BASS[5])
        after = lv5[(bass5 + BLOCK) // BLOCK:]
        quiet = np.nonzero(after < 0.02 * ref)[0]
        sounded = (quiet[0] if len(quiet) else len(after)) * BLOCK
        print(f"bass5 sounds for {sounded / RATE:.2f} s")
        if sounded >= 8 * RATE - BLOCK:
            failures.append(f"bass5 plays its whole loop ({sounded / RATE:.2f} s): the second click did not stop it")
        end5 = bass5 + BLOCK + sounded
        if not any(e > end5 + BLOCK for e in pad_edges):
            failures.append("pad5 does not play on after bass5 ended")
    bass2 = levels(samples[pad:], BASS[2])
    if bass2.max() > 0.1 * ref:  # the clicks of bass5 starting and ending splash a few per cent
        failures.append(f"bass2's own tone sounds (at {pad + int(bass2.argmax()) * BLOCK}: {bass2.max():.1f} "
                        f"beside the pad's {ref:.1f}): the preview was not fitted to the harmony")

    cursor_at_bar_3()  # the range from bar 3 to the movie's end
    xdo(env, "key", "ctrl+KP_4")
    time.sleep(0.8)
    before = os.stat(movie).st_mtime
    xdo(env, "key", "ctrl+s")
    if not wait_until(lambda: os.stat(movie).st_mtime > before, 20):
        failures.append("Ctrl+S wrote no movie")
        return demo
    time.sleep(1.0)
    objects, data = objects_of(movie)
    print("the saved movie holds", [o[:6] for o in objects])
    basses = [o for o in objects if o[1].lower().startswith("bass")]
    if len(basses) != 1 or not basses[0][1].lower().startswith("bass5"):
        failures.append(f"the saved movie does not hold one bass5 object: {basses}")
    else:
        b = basses[0]
        if b[4] & PREVIEW_FLAG:
            failures.append("the taken-over bass5 still carries the preview flag")
        if any(o[0] == b[0] and o[3] > b[2] and o is not b for o in objects):
            failures.append(f"bass5 is not at the end of its track {b[0] + 1}: {objects}")
    if not any(o[1].lower().startswith("pad5") for o in objects):
        failures.append("pad5 is gone from the saved movie")
    if b"smart.prv" in data.lower():
        failures.append("the saved movie names \"smart.prv\"")
    markers = range_markers(data)
    print("range markers", markers)
    if markers.get(1) != 2 * BAR or markers.get(2) != 6 * BAR:
        failures.append(f"after Ctrl + keypad 4 the range runs {markers.get(1)}..{markers.get(2)}, "
                        f"not {2 * BAR}..{6 * BAR} (bars 3 to 7)")
    return demo


def main(program, edit):
    for tool in TOOLS:
        if not shutil.which(tool):
            print("SKIP:", tool, "is not installed")
            return 0
    failures = []
    with tempfile.TemporaryDirectory() as root:
        xvfb, env = start_display(screen="1280x1024x24")
        if not env:
            return 0
        for name in ("XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "MOVANTO_CAPTURE_DIR", "MOVANTO_AUDIO"):
            env.pop(name, None)
        env.update(HOME=os.path.join(root, "home"), MOVANTO_SHARED_DIR=os.path.join(root, "shared"),
                   XDG_RUNTIME_DIR=os.path.join(root, "run"))
        os.makedirs(env["XDG_RUNTIME_DIR"], 0o700)
        wm = subprocess.Popen(["openbox"], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        demo = None
        try:
            demo = run(program, edit, root, env, failures)
            if demo and demo.poll() not in (None, 0):
                failures.append(f"the program ended with {demo.returncode}: {demo.err()[-600:]}")
        finally:
            if demo:
                demo.stop()
            wm.terminate()
            wm.wait()
            xvfb.terminate()
            xvfb.wait()
            keep = os.environ.get("MOVANTO_KEEP_CAPTURES")
            if keep:
                shutil.copytree(root, keep, dirs_exist_ok=True, ignore=shutil.ignore_patterns("program", "run"))
    for f in failures:
        print("FAIL:", f)
    print("ok" if not failures else f"{len(failures)} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    if len(sys.argv) != 3:
        print(__doc__)
        sys.exit(2)
    sys.exit(main(sys.argv[1], sys.argv[2]))
