#!/usr/bin/python3
"""Runs movanto as ./run.sh starts it (fresh home, openbox, an X server of its own) with an
installation whose "install.cfg" names the test service (tests/online/oxu_server.py over TLS) and
sends it SIGSEGV: its crash dialog shows on the screen with the question whether the report goes
to the service; "Oui" clicked with xdotool, the service holds "CrashLog.zip", `unzip -l` lists
"Crash.log" in it and the Crash.log inside is the one the program wrote; the program then tells
text 9296 and ends.

Usage: crash_report_xvfb.py MOVANTO   (exits 0 with "SKIP" when a tool is missing)
"""

import glob
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
TESTS = os.path.dirname(HERE)
sys.path.insert(0, os.path.join(TESTS, "road"))
sys.path.insert(0, os.path.join(TESTS, "tools"))

import road_screen as rs  # noqa: E402
from movanto_mainframe_xvfb import start, xdo  # noqa: E402
from online_access_xvfb import program_folder, start_server  # noqa: E402
from xvfb_support import report, start_display  # noqa: E402

TOOLS = ("Xvfb", "openbox", "xdotool", "xwininfo", "import", "tesseract", "openssl", "unzip")


def wait_for(predicate, timeout):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if predicate():
            return True
        time.sleep(0.5)
    return predicate()


def window_reading(env, root, known, word, timeout):
    """A window not known that reads the word, and the word's rectangle; (None, None, read)."""
    deadline = time.monotonic() + timeout
    read = []
    while time.monotonic() < deadline:
        for window in xdo(env, "search", "--onlyvisible", "--name", ".").stdout.split():
            if window in known:
                continue
            rect = rs.window_rect(env, window)
            if not rect or rect[2] - rect[0] < 120:
                continue
            read = rs.find_words(env, root, rect, "crash", False) + rs.find_words(env, root, rect, "crash-light",
                                                                                   True)
            for text, found in read:
                if rs.loose(text) == rs.loose(word):
                    return window, found, read
        time.sleep(0.5)
    return None, None, read


def main(program):
    for tool in TOOLS:
        if not shutil.which(tool):
            print("SKIP:", tool, "is not installed")
            return 0
    failures = []
    with tempfile.TemporaryDirectory() as root:
        service = os.path.join(root, "service")
        os.makedirs(service)
        server, port = start_server(service)
        xvfb, env = start_display(screen="1280x1024x24")
        if not env:
            server.terminate()
            return 0
        for name in ("XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "MOVANTO_CAPTURE_DIR", "MOVANTO_AUDIO",
                     "MOVANTO_KEYRING", "MOVANTO_OXU_ACCOUNTS", "MOVANTO_COMPONENT_DIR"):
            env.pop(name, None)
        home = os.path.join(root, "home")
        os.makedirs(home)
        env.update(HOME=home, MOVANTO_SHARED_DIR=os.path.join(root, "shared"),
                   XDG_RUNTIME_DIR=os.path.join(root, "run"),
                   MOVANTO_PROGRAM_DIR=program_folder(program, root, port, os.path.join(service, "ca.pem")))
        os.makedirs(env["XDG_RUNTIME_DIR"], 0o700)
        wm = subprocess.Popen(["openbox"], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        demo = None
        try:
            demo, frame = start(program, env)
            if not frame:
                return report(["no main frame within 60 s"])
            xdo(env, "windowactivate", "--sync", frame)
            os.kill(demo.process.pid, signal.SIGSEGV)
            # The question sits below the report's path: its "Oui" button is the one to press.
            window, yes, read = window_reading(env, root, {frame}, "Oui", 90)
            if not window:
                return report([f"no crash dialog offering the sending on the screen ({rs.shown(read)})"])
            told = " ".join(t for t, _ in read)
            print("crash dialog read:", told)
            if "envoyer" not in rs.loose(told):
                failures.append(f"the crash dialog does not ask about the sending ({told})")
            rs.click(env, *rs.centre(yes))
            archive = os.path.join(service, "reports", "CrashLog.zip")
            if not wait_for(lambda: os.path.exists(archive) and os.path.getsize(archive) > 0, 60):
                failures.append("the service holds no CrashLog.zip after \"Oui\"")
            else:
                listing = subprocess.run(["unzip", "-l", archive], capture_output=True, text=True)
                print(listing.stdout)
                if listing.returncode != 0 or "Crash.log" not in listing.stdout.split():
                    failures.append(f"unzip -l lists no Crash.log in the sent archive: {listing.stdout}")
                written = glob.glob(os.path.join(root, "**", "Crash", "Crash.log"), recursive=True)
                inside = subprocess.run(["unzip", "-p", archive, "Crash.log"], capture_output=True).stdout
                if len(written) != 1 or open(written[0], "rb").read() != inside:
                    failures.append(f"the sent Crash.log is not the one the program wrote ({written})")
            # Text 9296 thanks; its button ends the program.
            thanks, button, read = window_reading(env, root, {frame, window}, "OK", 60)
            if not thanks or "merci" not in rs.loose(" ".join(t for t, _ in read)):
                failures.append(f"no text 9296 after the sending ({rs.shown(read)})")
            if thanks and button:
                rs.click(env, *rs.centre(button))
            if not wait_for(lambda: demo.process.poll() is not None, 60):
                failures.append("the program did not end after its crash dialog")
        finally:
            if failures and demo:
                print("the program's standard error:", demo.err()[-3000:])
            if demo:
                demo.stop()
            wm.terminate()
            wm.wait()
            xvfb.terminate()
            xvfb.wait()
            server.send_signal(signal.SIGINT)
            server.wait()
    return report(failures)


if __name__ == "__main__":
    if len(sys.argv) != 2:
        print(__doc__)
        sys.exit(2)
    sys.exit(main(sys.argv[1]))
