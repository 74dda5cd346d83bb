#!/usr/bin/python3
"""The demonstration project as an installed program offers it: the build installed into a
temporary prefix (cmake --install), the skin's installation entry "DEMO_PROJECTS" "DemoDefault"
read back by crudini, the movie it names in the shared content folder walked as an outside reader
does (its three objects: the pattern, the picture, the chord); then the installed movanto started
with a fresh home on an X server with a window manager, Aide › "Projet de démonstration" chosen
through what the screen shows (tesseract): no "introuvable" message, the program's log tells of
the movie loaded with the walker's length, and the frame's caption names it; Alt+F4 ends the
program with 0.

Usage: demo_project_xvfb.py BUILD_DIR   (exits 0 with "SKIP" when a tool is missing)
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

import road_screen as rs
from movanto_mainframe_xvfb import close_with_alt_f4, start
from project_tree_check import chunks, zstring
from xvfb_support import report, start_display

TOOLS = ("Xvfb", "openbox", "xdotool", "xwininfo", "import", "crudini", "tesseract")
CONTENT = "share/movanto/ORVEL/movanto"  # the shared content folder of an installed program


def movie_objects(path):
    """(name, end in samples) of each object of the movie file, read from its chunks."""
    data = open(path, "rb").read()
    if data[:4] != b"RIFF" or data[8:12] != b"KVOR":
        raise ValueError(f"{path} is not a movie file")
    found = []

    def walk(start, end):
        for cid, body, size in chunks(data, start, end):
            if cid == b"LIST":
                walk(body + 4, body + size)
            elif cid == b"objc":
                found.append((zstring(data[body:body + size], 120, 32),
                              int.from_bytes(data[body + 24:body + 32], "little", signed=True)))
    walk(12, 8 + int.from_bytes(data[4:8], "little"))
    return found


def check_installed(prefix, failures):
    """The installed entry and the movie it names: (movie path, its objects), or None."""
    ini = os.path.join(prefix, "share/movanto/Bitmaps/default/surface.ini")
    entry = subprocess.run(["crudini", "--get", ini, "DEMO_PROJECTS", "DemoDefault"], capture_output=True,
                           text=True, timeout=20).stdout.strip()
    if not entry:
        failures.append(f"the installed {ini} has no \"DEMO_PROJECTS\" \"DemoDefault\"")
        entry = "Demo\\Demo.OVQ"
    movie = os.path.join(prefix, CONTENT, entry.replace("\\", "/"))
    if not os.path.isfile(movie):
        failures.append(f"\"DemoDefault\" {entry!r} names no installed file ({movie})")
        return None
    try:
        objects = movie_objects(movie)
    except (ValueError, OSError) as e:
        failures.append(str(e))
        return None
    names = sorted(name for name, _ in objects)
    print(f"the installed demonstration movie {movie} holds {objects}")
    # The pattern brings its sound (written beside it as "Mire.WAV" when it was placed).
    if names != ["Accord.wav", "Image.jpg", "Mire.WAV", "Mire.mp4"]:
        failures.append(f"the demonstration movie holds {names}, not the pattern with its sound, the picture "
                        "and the chord")
    return movie, objects


def open_from_help_menu(prefix, movie, objects, root, failures):
    xvfb, env = start_display(screen="1280x1024x24")
    if not env:
        return
    for name in ("MOVANTO_PROGRAM_DIR", "MOVANTO_COMPONENT_DIR", "MOVANTO_SHARED_DIR", "MOVANTO_CAPTURE_DIR",
                 "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"):
        env.pop(name, None)
    env.update(HOME=os.path.join(root, "home"), XDG_RUNTIME_DIR=os.path.join(root, "run"),
               MOVANTO_AUDIO="null")
    os.makedirs(env["XDG_RUNTIME_DIR"], 0o700)
    wm = subprocess.Popen(["openbox"], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    demo = None
    try:
        time.sleep(1.0)
        demo, frame = start(os.path.join(prefix, "bin", "movanto"), env)
        if not frame:
            failures.append("the installed movanto showed no main frame within 60 s")
            return
        time.sleep(3.0)
        if not rs.choose(env, root, frame, "Aide", "démonstration", failures, "Aide › Projet de démonstration"):
            return
        time.sleep(4.0)
        box = rs.frame_rect(env, frame)
        missing, _ = rs.find_word(env, root, box, "introuvable.", "demo-message", attempts=1)
        if missing:
            failures.append("the program answers \"Le projet de démonstration est introuvable.\"")
            rs.xdo(env, "key", "Return")
            time.sleep(1.0)
        length = max(end for _, end in objects)
        # The account's own folders (~/.config) are hidden ones, which glob's ** passes by.
        logs = [os.path.join(d, "movanto.log") for top in (os.path.join(prefix, "share"), env["HOME"])
                for d, _, names in os.walk(top) if "movanto.log" in names]
        text = "".join(open(p, errors="replace").read() for p in logs)
        loaded = re.search(r"open: (.*Demo\.OVQ) loaded: .* length (\d+)", text)
        if not loaded:
            failures.append(f"the program's log tells of no demonstration movie loaded ({logs})")
        elif int(loaded.group(2)) != length or os.path.realpath(loaded.group(1)) != os.path.realpath(movie):
            failures.append(f"the program loaded {loaded.group(0)}, not {movie} of length {length}")
        else:
            print(f"the log: {loaded.group(0)}")
        caption = rs.xdo(env, "getwindowname", frame).stdout.strip()
        print(f"the frame's caption: {caption!r}")
        if "Demo.OVQ" not in caption:
            failures.append(f"the frame's caption {caption!r} does not name the demonstration movie")
        close_with_alt_f4(env, demo, frame, failures, "Alt+F4")
        if demo.poll() is None or demo.returncode != 0:
            failures.append(f"the program did not end with 0 after Alt+F4 ({demo.poll()})")
    finally:
        if demo:
            demo.stop()
        wm.terminate()
        wm.wait()
        xvfb.terminate()
        xvfb.wait()


def main(build):
    for tool in TOOLS:
        if not shutil.which(tool):
            print("SKIP:", tool, "is not installed")
            return 0
    if "fra" not in subprocess.run(["tesseract", "--list-langs"], capture_output=True, text=True).stdout.split():
        print("SKIP: tesseract's French data is not installed")
        return 0
    failures = []
    with tempfile.TemporaryDirectory() as root:
        prefix = os.path.join(root, "prefix")
        done = subprocess.run(["cmake", "--install", build, "--prefix", prefix], capture_output=True, text=True,
                              timeout=600)
        if done.returncode != 0:
            return report([f"cmake --install ended with {done.returncode}: {done.stderr[-500:]}"])
        found = check_installed(prefix, failures)
        if found:
            open_from_help_menu(prefix, *found, root, failures)
    return report(failures)


if __name__ == "__main__":
    if len(sys.argv) != 2:
        print(__doc__)
        sys.exit(2)
    sys.exit(main(sys.argv[1]))
