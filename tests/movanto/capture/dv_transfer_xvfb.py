#!/usr/bin/python3
"""Runs movanto as a person starts it (fresh home, openbox) with a DV camcorder whose tape is an
8 s PAL DV file from ffmpeg (MOVANTO_DV_TAPE), and sends a 2 s DV movie, also ffmpeg's, to it:
Fichier › "Transfert DV...", the movie's name typed into "Sélection du fichier vidéo...", then in
"Transfert DV" (the camcorder listed, the record switch ticked) "Transmettre au périphérique" and,
once the frames count the whole movie, « Quitter ». Then Fichier › "Reproduction audio/vidéo...",
"Chargement de fichier DV" and OK open the DV file box again (Escape closes it), and the settings
keep the mode 8 (crudini). The tape then holds, from its head, the movie's
50 frames byte for byte but their audio blocks (the camcorder's multiplexer writes the sound anew),
and ffmpeg reads the movie's sound from those frames; the tape's own frames after them are
untouched. Alt+F4 ends the program.

Usage: dv_transfer_xvfb.py MOVANTO   (exits 0 with "SKIP" when a tool is missing)"""
import glob
import os
import shutil
import subprocess
import sys
import tempfile
import time

import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
TESTS = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(TESTS, "road"))
sys.path.insert(0, os.path.join(TESTS, "tools"))
sys.path.insert(0, HERE)

import road_screen as rs  # noqa: E402
import road_test as rt  # noqa: E402
from capture_dialog_xvfb import click_rect, dialog_controls, window_named  # noqa: E402
from movanto_mainframe_xvfb import close_with_alt_f4, crudini, settings_file, start, xdo  # noqa: E402
from xvfb_support import report, start_display  # noqa: E402

TOOLS = ("Xvfb", "openbox", "xdotool", "xwininfo", "import", "tesseract", "ffmpeg")
FRAME = 144000  # a 625/50 DV frame
MOVIE_FRAMES = 50
SEND, DEVICE, RECORD = 399, 812, 1269
LOAD_DV_FILE = 1023


def frames_of(path):
    data = open(path, "rb").read()
    return [data[k * FRAME:(k + 1) * FRAME] for k in range(len(data) // FRAME)]


def without_sound(frame):
    """The frame with the payload of its audio blocks cleared (9 per DIF sequence, 12 sequences)."""
    b = bytearray(frame)
    for ds in range(12):
        for da in range(9):
            at = ds * 12000 + (6 + 16 * da) * 80 + 3
            b[at:at + 77] = bytes(77)
    return bytes(b)


def sound_of(path, root, name):
    raw = os.path.join(root, name)
    subprocess.run(["ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-f", "dv", "-i", path, "-f", "s16le",
                    "-c:a", "pcm_s16le", raw], check=True, timeout=120)
    return np.fromfile(raw, dtype="<i2")


def make(args, target):
    subprocess.run(["ffmpeg", "-nostdin", "-loglevel", "error", "-y"] + args + ["-target", "pal-dv", target],
                   check=True, timeout=120)


def movie_on_tape(tape, movie):
    on_tape = frames_of(tape)
    if len(on_tape) < MOVIE_FRAMES:
        return False
    return without_sound(on_tape[MOVIE_FRAMES - 1]) == without_sound(frames_of(movie)[MOVIE_FRAMES - 1])


def playout_choice(road, control, failures):
    """Fichier › "Reproduction audio/vidéo...", "Chargement de fichier DV" and OK: the DV file's box
    opens (the choice's command 34170), Escape closes it."""
    env = road.env
    if not rs.choose(env, road.root, road.frame, "Fichier", "Reproduction", failures, "Fichier › Reproduction"):
        return
    dialog = window_named(env, "^Reproduction audio", 20)
    controls = dialog_controls(env, control, dialog) if dialog else {}
    if LOAD_DV_FILE not in controls or 1 not in controls:
        failures.append(f"the play-out choice shows no \"Chargement de fichier DV\" or OK ({sorted(controls)})")
        return
    click_rect(env, controls[LOAD_DV_FILE][1])
    click_rect(env, controls[1][1])
    box = rs.new_window(env, "lection du fichier vid")
    if not box:
        failures.append("OK on \"Chargement de fichier DV\" opened no DV file box")
        return
    print("the play-out choice's \"Chargement de fichier DV\" opened the DV file box")
    xdo(env, "key", "--window", box, "Escape")
    deadline = time.monotonic() + 10
    while time.monotonic() < deadline and rs.window_rect(env, box):
        time.sleep(0.3)


def main():
    program = sys.argv[1]
    for tool in TOOLS:
        if not shutil.which(tool):
            print("SKIP:", tool, "is not installed")
            return 0
    failures = []
    with tempfile.TemporaryDirectory() as root:
        tape, movie, before = (os.path.join(root, n) for n in ("tape.dv", "film.dv", "before.dv"))
        for target in (tape, before):
            make(["-f", "lavfi", "-i", "testsrc=size=720x576:rate=25", "-f", "lavfi", "-i",
                  "sine=f=1000:sample_rate=48000", "-t", "8"], target)
        make(["-f", "lavfi", "-i", "testsrc2=size=720x576:rate=25", "-f", "lavfi", "-i",
              "sine=f=440:sample_rate=48000", "-t", "2"], movie)
        xvfb, env = start_display(screen="1280x1024x24")
        if not env:
            return 0
        for name in ("XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "MOVANTO_AUDIO"):
            env.pop(name, None)
        control = os.path.join(root, "control")
        os.makedirs(control)
        env.update(HOME=os.path.join(root, "home"), MOVANTO_SHARED_DIR=os.path.join(root, "shared"),
                   XDG_RUNTIME_DIR=os.path.join(root, "run"), MOVANTO_CAPTURE_DIR=control, MOVANTO_DV_TAPE=tape)
        os.makedirs(env["XDG_RUNTIME_DIR"], 0o700)
        road = rt.Road(program, root, env)
        wm = subprocess.Popen(["openbox"], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            road.demo, road.frame = start(program, env)
            if not road.frame:
                return report(["no main frame within 60 s"])
            time.sleep(3.0)
            if not rs.choose(env, root, road.frame, "Fichier", "Transfert", failures, "Fichier › Transfert DV"):
                return report(failures)
            if not rt.type_into_file_dialog(road, "lection du fichier vid", movie, failures, "the file dialog"):
                logs = glob.glob(os.path.join(root, "shared", "**", "movanto.log"), recursive=True)
                print("its log ends:", open(logs[0], errors="replace").read()[-3000:] if logs else "(none)")
                return report(failures)
            dialog = window_named(env, "^Transfert DV", 30)
            if not dialog:
                failures.append("the file chosen, no \"Transfert DV\" opened")
                print("its standard error ends:", road.demo.err()[-3000:])
                return report(failures)
            controls, deadline = {}, time.monotonic() + 20
            while time.monotonic() < deadline and not (SEND in controls and controls[SEND][0]):
                controls = dialog_controls(env, control, dialog)
                time.sleep(0.3)
            if SEND not in controls or DEVICE not in controls:
                failures.append(f"\"Transfert DV\" shows no device list or send button ({sorted(controls)})")
                return report(failures)
            print("Fichier › Transfert DV... opened \"Transfert DV\" on the camcorder")
            click_rect(env, controls[SEND][1])
            # The record switch waits its 5 s delay, then the movie's frames go at the frame rate.
            deadline = time.monotonic() + 60
            while time.monotonic() < deadline and not movie_on_tape(tape, movie):
                time.sleep(0.5)
            time.sleep(1.0)
            controls = dialog_controls(env, control, dialog)
            if 1 in controls:
                click_rect(env, controls[1][1])
            deadline = time.monotonic() + 20
            while time.monotonic() < deadline and window_named(env, "^Transfert DV", 0.5):
                time.sleep(0.2)
            if window_named(env, "^Transfert DV", 0.5):
                failures.append("« Quitter » left \"Transfert DV\" open")
            playout_choice(road, control, failures)
            close_with_alt_f4(env, road.demo, road.frame, failures, "Alt+F4")
            mode = crudini(settings_file(env["MOVANTO_SHARED_DIR"]) or "", "AudioVideo Playout", "Mode")
            print("the settings keep the play-out mode", mode)
            if mode != "8":
                failures.append(f"the settings keep the play-out mode {mode}, not 8")
        finally:
            if road.demo:
                road.demo.stop()
            wm.terminate()
            wm.wait()
            xvfb.terminate()
            xvfb.wait()
        sent, written, old = frames_of(movie), frames_of(tape), frames_of(before)
        if len(written) != len(old):
            failures.append(f"the tape holds {len(written)} frames, {len(old)} before")
            return report(failures)
        wrong = [k for k in range(MOVIE_FRAMES) if without_sound(written[k]) != without_sound(sent[k])]
        print(f"the tape's frames 0..{MOVIE_FRAMES - 1}: {MOVIE_FRAMES - len(wrong)} equal to the movie's")
        if wrong and os.environ.get("MOVANTO_KEEP_TAPE"):
            shutil.copy(tape, os.environ["MOVANTO_KEEP_TAPE"])
            shutil.copy(movie, os.environ["MOVANTO_KEEP_TAPE"] + ".movie")
            for log in glob.glob(os.path.join(root, "shared", "**", "movanto.log"), recursive=True):
                shutil.copy(log, os.environ["MOVANTO_KEEP_TAPE"] + ".log")
        if wrong:
            failures.append(f"tape frames {wrong[:8]}... are not the movie's")
        kept = [k for k in range(MOVIE_FRAMES, len(old)) if written[k] != old[k]]
        if kept:
            failures.append(f"the tape's own frames {kept[:8]}... after the movie changed")
        heard, wanted = sound_of(tape, root, "tape.raw"), sound_of(movie, root, "film.raw")
        n = MOVIE_FRAMES * 1920 * 2
        if len(heard) < n or len(wanted) < n or not np.array_equal(heard[:n], wanted[:n]):
            failures.append("ffmpeg hears on the tape's first frames not the movie's sound")
        else:
            print("ffmpeg hears the movie's sound on the tape's first", MOVIE_FRAMES, "frames")
    return report(failures)


if __name__ == "__main__":
    if len(sys.argv) != 2:
        print(__doc__)
        sys.exit(2)
    sys.exit(main())
