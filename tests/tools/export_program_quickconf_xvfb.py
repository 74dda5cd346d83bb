#!/usr/bin/python3
"""Runs movanto on an X server of its own with a 2 s movie (movanto-edit from an ffmpeg testsrc and
a sox sine) on its command line, and exports it as a person does from the movie's export menu:
  - the command of the JPEG-frame video type (34889, as the menu item sends it) opens the quick
    export configuration "Exportation ORVEL Video";
  - its proposed target is the movie's name with the writer's extension in the export folder of
    the settings (crudini sets it before the start);
  - Return accepts it and the program writes that .woxv, which the struct walker of the format
    reads with its frames and its sound;
  - the end message names the written Film.woxv (tesseract), Return closes it;
  - Alt+F4 ends the program with 0.
Usage: export_program_quickconf_xvfb.py MOVANTO MOVANTO_EDIT   (exits 0 with "SKIP" when a tool is missing)"""
import glob
import os
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "movanto", "disc"))

from export_end_message import close_message, end_message_window, names_in, read_window  # noqa: E402
from movanto_layout_start_xvfb import program_folders  # noqa: E402
from movanto_mainframe_xvfb import close_with_alt_f4, settings_file, start, wait_windows, xdo  # noqa: E402
from movie_files import make_arrangement  # noqa: E402
from xvfb_support import end_demos, key_to_closing_window, report, start_display  # noqa: E402

TOOLS = ("Xvfb", "xdotool", "ffmpeg", "sox", "crudini", "import", "tesseract")
WOXV_EXPORT = 34889  # the first export type command (34845) and the JPEG-frame video type 44
WALKER = os.path.join(HERE, "..", "movanto", "Formate", "woxv_export_walk.py")


def dialog_window(env, name, seconds=30):
    """The shown window of that caption; the pointer moves meanwhile, which wakes the program's
    idle time, where it takes the command request."""
    deadline, step = time.monotonic() + seconds, 0
    while time.monotonic() < deadline:
        found = xdo(env, "search", "--onlyvisible", "--name", name).stdout.split()
        if found:
            return found[0]
        step += 1
        xdo(env, "mousemove", str(300 + step % 20), "400")
        time.sleep(0.2)
    return None


def walked(path, seconds=120):
    """The walker's line once the written file reads whole, else its last answer."""
    deadline, last = time.monotonic() + seconds, "no file"
    while time.monotonic() < deadline:
        if os.path.exists(path):
            r = subprocess.run([sys.executable, WALKER, path], capture_output=True, text=True, timeout=60)
            last = (r.stdout + r.stderr).strip()
            if r.returncode == 0:
                return True, last
        time.sleep(0.5)
    return False, last


def main(program, edit):
    for tool in TOOLS:
        if not shutil.which(tool):
            print("SKIP:", tool, "is not installed")
            return 0
    failures = []
    with tempfile.TemporaryDirectory() as root:
        base, control = program_folders(root)
        film = make_arrangement(edit, root, "Film", 2)
        exports = os.path.join(root, "exports")
        os.mkdir(exports)
        xvfb, env = start_display(screen="1280x1024x24")
        if not env:
            return 0
        env.update(base, MOVANTO_CAPTURE_DIR=control)
        demo = None
        try:
            # A first headless run writes the settings: the editing screen and the export folder.
            subprocess.run([program], env=dict(env, MOVANTO_HEADLESS="1"), capture_output=True, timeout=60)
            ini = settings_file(env["MOVANTO_SHARED_DIR"])
            if not ini:
                return report(["the headless start wrote no settings file"])
            subprocess.run(["crudini", "--set", ini, "SaveLayout", "initialTab", "1"], check=True, timeout=20)
            subprocess.run(["crudini", "--set", ini, "Paths", "ExportDirectory", exports + "/"], check=True,
                           timeout=20)
            demo, frame = start(program, env, [film])
            if not frame:
                return report(["xdotool found no main frame within 30 s"])
            # The command asks for the export of the movie named at the start: it goes once that
            # movie is open, which the frame's caption tells (a busy machine loads it late).
            wait_windows(env, "^Movanto.*Film", timeout=60)
            request = os.path.join(control, "command-request")
            with open(request + ".part", "w") as f:
                f.write("%d\n" % WOXV_EXPORT)
            os.rename(request + ".part", request)
            window = dialog_window(env, "^Exportation ORVEL Video$")
            if not window:
                state = "running" if demo.process.poll() is None else f"ended with {demo.process.returncode}"
                return report([f"the export command opened no \"Exportation ORVEL Video\"; the program is {state}, "
                               f"its standard error ends: {demo.err()[-1500:]}"])
            print("the export command shows \"Exportation ORVEL Video\"")
            time.sleep(0.5)
            xdo(env, "windowactivate", "--sync", window)
            key_to_closing_window(env, window, "Return")
            target = os.path.join(exports, "Film.woxv")
            ok, line = walked(target)
            if not ok:
                written = glob.glob(os.path.join(root, "**", "*.woxv"), recursive=True)
                failures.append(f"the accepted export wrote no readable {target}: {line}; .woxv files: {written}")
            else:
                print("the walker reads the export:", line)
            # The end message names the written file; Return closes it.
            message = end_message_window(env, 60)
            if not message:
                failures.append("the export ended without a message")
            else:
                readings = read_window(env, message, root, "end-message")
                # The folder and the name; tesseract reads the extension's small letters unreliably.
                if not names_in(readings, "exporté", "exports/Film."):
                    failures.append(f"the end message does not name Film.woxv: {readings!r}")
                else:
                    print("the end message names Film.woxv")
                close_message(env, message)
            close_with_alt_f4(env, demo, frame, failures, "after the export")
        finally:
            end_demos([demo] if demo else [], xvfb)
    return report(failures)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2]))
