#!/usr/bin/python3
"""Runs movanto on an X server of its own beside a companion program of the desktop that speaks
the desktop messages from their layout (companion_peer.py, a burner already running that takes
jobs): the program's start-up announcement reaches the companion, which answers it; Alt+Maj+A
then hands the job to the companion (its query answered, the arguments sent as a text read from
the desktop's atoms, the focus given to it) instead of starting the burner beside the program;
Alt+F4 withdraws the program's window.

Usage: movanto_companion_xvfb.py MOVANTO   (exits 0 with "SKIP" when a tool is missing)
"""

import os
import queue
import shutil
import subprocess
import sys
import tempfile
import threading
import time

from movanto_mainframe_xvfb import close_with_alt_f4, focus, own_folders, start_on_edit_screen
from xvfb_support import report, start_display

HERE = os.path.dirname(os.path.abspath(__file__))
TOOLS = ("Xvfb", "xdotool", "xwininfo", "crudini", "sox")


def wait_line(lines, seen, prefix, timeout):
    deadline = time.monotonic() + timeout
    while not any(line.startswith(prefix) for line in seen):
        left = deadline - time.monotonic()
        if left <= 0:
            return None
        try:
            seen.append(lines.get(timeout=left))
        except queue.Empty:
            return None
    return next(line for line in seen if line.startswith(prefix))


def main():
    program = sys.argv[1]
    failures = []
    for tool in TOOLS:
        if not shutil.which(tool):
            print("SKIP:", tool, "is not installed")
            return 0
    with tempfile.TemporaryDirectory() as root:
        xvfb, env = start_display(screen="1280x1024x24")
        if not env:
            return report(failures)
        own_folders(env, root)
        log = os.path.join(root, "woxcdr.log")
        env["MOVANTO_WOXCDR_LOG"] = log
        env["MOVANTO_WOXCDR_IMAGE_ONLY"] = "1"
        env["TMPDIR"] = os.path.join(root, "tmp")
        os.mkdir(env["TMPDIR"])
        wav = os.path.join(root, "Ton.wav")
        subprocess.run(["sox", "-n", "-r", "44100", "-c", "2", "-b", "16", wav, "synth", "1", "sine", "440"],
                       check=True, timeout=30)
        peer = None
        lines = queue.Queue()
        seen = []

        def start_peer():
            nonlocal peer
            peer = subprocess.Popen(["/usr/bin/python3", os.path.join(HERE, "companion_peer.py"), "120"], env=env,
                                    stdout=subprocess.PIPE, text=True)
            threading.Thread(target=lambda: [lines.put(line.strip()) for line in peer.stdout], daemon=True).start()
            return wait_line(lines, seen, "ready", 10)

        if not start_peer():
            failures.append("the companion did not start")
            return report(failures)
        demo, frame = start_on_edit_screen(program, env, [wav])
        try:
            if not frame:
                failures.append("xdotool found no main frame within 60 s")
                return report(failures)
            opened = wait_line(lines, seen, "open", 30)
            if not opened:
                failures.append(f"the program's announcement did not reach the companion: {seen}")
                return report(failures)
            time.sleep(1.0)
            for _ in range(3):
                focus(env, frame)
                subprocess.run(["xdotool", "key", "alt+shift+a"], env=env, timeout=20)
                if wait_line(lines, seen, "focus", 10):
                    break
            print("the companion saw:", seen)
            if not wait_line(lines, seen, "sync 503", 1):
                failures.append(f"no job query reached the companion: {seen}")
            texts = [line[len("text "):] for line in seen if line.startswith("text ")]
            if len(texts) != 1 or not texts[0].startswith("/apptitle=") or "/tempdir=" not in texts[0]:
                failures.append(f"the companion got the texts {texts}, not the burner's arguments")
            if not any(line == "focus" for line in seen):
                failures.append("the focus was not given to the companion")
            if os.path.exists(log):
                failures.append("the burner beside the program was started although the companion took the job")
            close_with_alt_f4(env, demo, frame, failures, "after the hand-over")
            if not wait_line(lines, seen, "close " + opened.split()[1], 20):
                failures.append(f"the program's withdrawal did not reach the companion: {seen}")
        finally:
            if demo.process.poll() is None:
                demo.process.kill()
            if peer and peer.poll() is None:
                peer.kill()
            xvfb.terminate()
    return report(failures)


if __name__ == "__main__":
    sys.exit(main())
