#!/usr/bin/python3
"""Runs movanto on an X server of its own with a movie open: Alt+Maj+A starts the burner program
of its "woxcdr" folder, which records its start; the program waits for it with its main window
minimised, takes the window back when it ends, and Alt+F4 still ends the program with 0. The
temporary folder is named a" /deletetextfile "b: the burner must get it as one word, and no
switch of its name.

Usage: movanto_burner_xvfb.py MOVANTO   (exits 0 with "SKIP" when a tool is missing)
"""

import json
import os
import shutil
import subprocess
import sys
import tempfile
import time

from movanto_mainframe_xvfb import close_with_alt_f4, focus, own_folders, start_on_edit_screen
from xvfb_support import report, start_display

TOOLS = ("Xvfb", "xdotool", "xwininfo", "crudini", "sox")


def main():
    program = sys.argv[1]
    failures = []
    for tool in TOOLS:
        if not shutil.which(tool):
            print("SKIP:", tool, "is not installed")
            return 0
    burner = os.path.join(os.path.dirname(program), "woxcdr", "woxcdr_f.exe")
    if not os.access(burner, os.X_OK):
        failures.append(f"no burner program beside the program: {burner}")
        return report(failures)
    with tempfile.TemporaryDirectory() as root:
        xvfb, env = start_display(screen="1280x1024x24")
        if not env:
            return report(failures)
        own_folders(env, root)
        log = os.path.join(root, "woxcdr.log")
        env["MOVANTO_WOXCDR_LOG"] = log
        env["MOVANTO_WOXCDR_IMAGE_ONLY"] = "1"
        env["TMPDIR"] = os.path.join(root, 'tmp a" /deletetextfile "b')
        os.makedirs(env["TMPDIR"])
        wav = os.path.join(root, "Ton.wav")
        subprocess.run(["sox", "-n", "-r", "44100", "-c", "2", "-b", "16", wav, "synth", "1", "sine", "440"],
                       check=True, timeout=30)
        demo, frame = start_on_edit_screen(program, env, [wav])
        try:
            if not frame:
                failures.append("xdotool found no main frame within 60 s")
                return report(failures)
            time.sleep(1.0)
            runs = []
            for _ in range(3):
                focus(env, frame)
                subprocess.run(["xdotool", "key", "alt+shift+a"], env=env, timeout=20)
                deadline = time.monotonic() + 10
                while time.monotonic() < deadline and not os.path.exists(log):
                    time.sleep(0.1)
                if os.path.exists(log):
                    break
            if not os.path.exists(log):
                failures.append("Alt+Maj+A started no burner within 10 s")
                return report(failures)
            time.sleep(0.5)
            with open(log, encoding="utf-8") as f:
                runs = [json.loads(line) for line in f if line.strip()]
            run = runs[0]
            args = run["args"]
            if not (len(args) == 5 and args[0].startswith("/apptitle=") and
                    args[1] == "/tempdir=" + env["TMPDIR"] + "/" and args[2:4] == ["Trovix", "CD"] and
                    args[4].startswith("/appkey=")):
                failures.append(f"the burner got {args}")
            if run["exchangeRead"] or run["files"]:
                failures.append(f"opening the burner handed it files: {run}")
            print("the burner was started with", args)
            close_with_alt_f4(env, demo, frame, failures, "after the burner")
        finally:
            if demo.process.poll() is None:
                demo.process.kill()
            xvfb.terminate()
    return report(failures)


if __name__ == "__main__":
    sys.exit(main())
