#!/usr/bin/python3
"""Runs movanto as a person starts it (fresh home and shared folder, no settings file, openbox) on
an X server of its own, once under LC_ALL=en_US.UTF-8 and once under LC_ALL=de_DE.UTF-8:
Fichier › « Nouveau film » makes a new movie, the "Montage" tab shows it, a JPEG photo dragged
from the media explorer onto its first track becomes an object, and the movie's export command of
the JPEG-frame type (as its menu item sends it) opens "Exportation ORVEL Video", whose Return
writes the .woxv. The format's struct walker reads the written header: 30000/1001 frames per
second and 720x480 for the United States, 25 and 720x576 for Germany. Alt+F4 and "Non" to the
question about the unsaved movie end the program with 0.

Usage: tv_standard_program_xvfb.py MOVANTO   (exits 0 with "SKIP" when a tool or locale is missing)"""
import glob
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
TESTS = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(TESTS, "road"))
sys.path.insert(0, os.path.join(TESTS, "tools"))

import road_screen as rs  # noqa: E402
import road_test as rt  # noqa: E402
from road_screen import centre, click  # noqa: E402
from export_end_message import close_message, end_message_window, read_window  # noqa: E402
from movanto_mainframe_xvfb import xdo  # noqa: E402
from movanto_modified_close_xvfb import close_answering_non  # noqa: E402
from xvfb_support import key_to_closing_window, report, start_display  # noqa: E402

TOOLS = ("Xvfb", "openbox", "xdotool", "xwininfo", "import", "ffmpeg", "tesseract")
WOXV_EXPORT = 34889  # the JPEG-frame video type of the movie's export menu
WALKER = os.path.join(TESTS, "movanto", "Formate", "woxv_export_walk.py")
CASES = (("en_US.UTF-8", 30000 / 1001, 720, 480), ("de_DE.UTF-8", 25.0, 720, 576))


def locale_installed(name):
    listed = subprocess.run(["locale", "-a"], capture_output=True, text=True).stdout.lower().split()
    return name.lower().replace("utf-8", "utf8") in listed


def window_named(env, pattern, seconds=30):
    """The shown window of that caption; the pointer moves meanwhile, which wakes the program's idle
    time, where it takes the command request."""
    deadline, step = time.monotonic() + seconds, 0
    while time.monotonic() < deadline:
        found = xdo(env, "search", "--onlyvisible", "--name", pattern).stdout.split()
        if found:
            return found[0]
        step += 1
        xdo(env, "mousemove", str(300 + step % 20), "400")
        time.sleep(0.2)
    return None


def walked(folders, since, seconds=120):
    """The walker's line of the newest .woxv once it reads whole, else the last answer."""
    deadline, last = time.monotonic() + seconds, "no .woxv file"
    while time.monotonic() < deadline:
        found = [f for d in folders for f in glob.glob(os.path.join(d, "**", "*.woxv"), recursive=True)
                 if os.path.getmtime(f) >= since]
        if found:
            newest = max(found, key=os.path.getmtime)
            r = subprocess.run([sys.executable, WALKER, newest], capture_output=True, text=True, timeout=60)
            last = (r.stdout + r.stderr).strip()
            if r.returncode == 0:
                return last
        time.sleep(0.5)
    return "ERROR " + last


def one_locale(program, root, locale, rate, width, height, failures):
    what = locale.split(".")[0]
    xvfb, env = start_display(screen="1280x1024x24")
    if not env:
        failures.append(f"{what}: no X server")
        return
    for name in ("XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "MOVANTO_AUDIO", "LANG", "LANGUAGE"):
        env.pop(name, None)
    control = os.path.join(root, "control")
    os.makedirs(control)
    env.update(HOME=os.path.join(root, "home"), MOVANTO_SHARED_DIR=os.path.join(root, "shared"),
               XDG_RUNTIME_DIR=os.path.join(root, "run"), MOVANTO_CAPTURE_DIR=control, LC_ALL=locale)
    os.makedirs(env["XDG_RUNTIME_DIR"], 0o700)
    road = rt.Road(program, root, env)
    env["MOVANTO_AUDIO"] = "capture:" + road.capture
    os.makedirs(os.path.dirname(road.photo))
    subprocess.run(["ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i", "mandelbrot=size=640x480",
                    "-frames:v", "1", "-q:v", "3", road.photo], check=True, timeout=60)
    wm = subprocess.Popen(["openbox"], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        if not rt.start_program(road, failures, f"{what}: the start"):
            return
        if not rs.choose(env, root, road.frame, "Fichier", "Nouveau", failures, f"{what}: Fichier › Nouveau film"):
            return
        tab, read = rs.find_word(env, root, road.frame_box(), "Montage", "tabs")
        if not tab:
            failures.append(f"{what}: no \"Montage\" tab on the screen ({rs.shown(read)})")
            return
        click(env, *centre(tab))
        time.sleep(2.0)
        if not rt.find_arranger(road, failures, f"{what}: the editing tab"):
            return
        if not rt.drag_from_explorer(road, "photo.jpg", 0, 0.0, failures, f"{what}: the photo"):
            return
        started = time.time() - 1
        request = os.path.join(control, "command-request")
        with open(request + ".part", "w") as f:
            f.write("%d\n" % WOXV_EXPORT)
        os.rename(request + ".part", request)
        window = window_named(env, "^Exportation ORVEL Video$")
        if not window:
            failures.append(f"{what}: the export command opened no \"Exportation ORVEL Video\"")
            return
        time.sleep(0.5)
        xdo(env, "windowactivate", "--sync", window)
        key_to_closing_window(env, window, "Return")
        # The export ends with its message (a window "movanto"), which names what was written.
        message = end_message_window(env, 180)
        readings = read_window(env, message, root, f"end-{what}") if message else []
        print(f"{what}: the export's message reads {readings!r}")
        line = walked([root], started, 10)
        print(f"{what}: the walker reads {line}")
        got = dict(re.findall(r"(\w+)=([-\d.]+)", line))
        if not line.startswith("OK"):
            failures.append(f"{what}: the export wrote no readable .woxv: {line}; its message reads {readings!r}")
        elif abs(float(got.get("rate", 0)) - rate) > 1e-6 or int(got.get("width", 0)) != width or \
                int(got.get("height", 0)) != height:
            failures.append(f"{what}: the new movie exported at {got.get('rate')} fps, "
                            f"{got.get('width')}x{got.get('height')}, not {rate:.6f} fps {width}x{height}")
        if message:
            close_message(env, message)
        # The new movie was not saved: Alt+F4 asks, "Non" ends the program.
        code = close_answering_non(env, road.demo, road.frame)
        if code != 0:
            failures.append(f"{what}: Alt+F4 and \"Non\" did not end the program with 0 ({code})")
    finally:
        if road.demo and road.demo.poll() is None:
            road.demo.stop()
        wm.terminate()
        wm.wait()
        xvfb.terminate()
        xvfb.wait()


def main(program):
    for tool in TOOLS:
        if not shutil.which(tool):
            print("SKIP:", tool, "is not installed")
            return 0
    for locale, *_ in CASES:
        if not locale_installed(locale):
            print("SKIP: the locale", locale, "is not generated (scripts/deps.sh generates it)")
            return 0
    failures = []
    for locale, rate, width, height in CASES:
        with tempfile.TemporaryDirectory() as root:
            one_locale(program, root, locale, rate, width, height, failures)
    return report(failures)


if __name__ == "__main__":
    if len(sys.argv) != 2:
        print(__doc__)
        sys.exit(2)
    sys.exit(main(sys.argv[1]))
