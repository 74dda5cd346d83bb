#!/usr/bin/python3
"""Runs movanto on an X server of its own on a movie of a testsrc picture that movanto-edit made,
drops a sox-made WAVE file on it from the desktop (xdnd_source.py) and ends it with SIGSEGV (its
crash dialog answered with Return): the
crash handling writes the modified movie into the folder "Crash" ("Backups.ini" names it). The
next start asks in a requester whether to reopen the movie; "Oui" reopens it as it was, with both
objects, beside the start's empty movie.
That movie stays modified: with "AutoBackupSeconds" 5 the timer backs it up again, and after a
SIGKILL, which leaves the crash handling no say, the third start offers it once more. There Alt+F4
and "Non" to the save questions end the program with 0, and a normal end leaves no backup.

Usage: movanto_crash_recovery_xvfb.py MOVANTO MOVANTO_EDIT   (exits 0 with "SKIP" when a tool is missing)
"""

import glob
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

from movanto_layout_start_xvfb import layout_windows
from movanto_mainframe_xvfb import settings_file, start, start_on_edit_screen, testsrc_movie, windows, xdo
from movanto_modified_close_xvfb import click_button, close_answering_non
from xvfb_support import report, start_display

HERE = os.path.dirname(os.path.abspath(__file__))
TOOLS = ("Xvfb", "xdotool", "xwininfo", "sox", "crudini", "ffmpeg")
# The offer's first button "Oui", from the requester's bottom-right corner.
OUI = (-127, -18)


def found(root, pattern):
    hits = glob.glob(os.path.join(root, "**", pattern), recursive=True)
    return hits[0] if hits else None


def backup_index(root, seconds):
    """The entries of the crash folder's "Backups.ini" ([{key: value}]) once it lists one whose file
    exists, or [] after the seconds."""
    deadline = time.monotonic() + seconds
    while True:
        index = found(root, os.path.join("Crash", "Backups.ini"))
        entries = []
        if index:
            for block in open(index, encoding="utf-8", errors="replace").read().split("[Backup")[1:]:
                entries.append(dict(line.split("=", 1) for line in block.splitlines()[1:] if "=" in line))
            entries = [e for e in entries if os.path.exists(os.path.join(os.path.dirname(index), e.get("File", "")))]
        if entries or time.monotonic() >= deadline:
            return entries
        time.sleep(0.2)


def log_text(root):
    log = found(root, "movanto.log")
    return open(log, encoding="utf-8", errors="replace").read() if log else ""


def wait_log(root, pattern, seconds, after=0):
    """The first match of the pattern in the log's text from offset `after` on (the log is kept
    across starts: a start's lines follow the earlier starts')."""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        match = re.search(pattern, log_text(root)[after:])
        if match:
            return match
        time.sleep(0.2)
    return None


def accept_offer(env, root, after, frame, name, failures, what):
    """The requester that names the movie comes beside the frame; a click on its "Oui". True when
    the log from offset `after` on (the start's own lines) says the movie was reopened with at least
    one object."""
    offered = wait_log(root, r'crash recovery: the backup of "%s" of [^\n]* is offered' % re.escape(name), 30, after)
    if not offered:
        failures.append(f"{what}: no offer of the backup of {name}: {log_text(root)[-1500:]}")
        return False
    deadline, asked = time.monotonic() + 10, []
    while time.monotonic() < deadline and not asked:
        asked = [w for w in windows(env, ".") if w != frame]
        time.sleep(0.1)
    if not asked:
        failures.append(f"{what}: the offer showed no requester")
        return False
    # The requester takes its size and place once it is shown, later on a loaded machine: a click
    # that came too early finds it still there, and it is clicked again.
    pattern = r'crash recovery: "%s" reopened from its backup of [^\n]* with (\d+) objects' % re.escape(name)
    reopened, deadline = None, time.monotonic() + 30
    while not reopened and time.monotonic() < deadline:
        time.sleep(1.0)
        if asked[0] in windows(env, "."):
            click_button(env, asked[0], OUI)
        reopened = wait_log(root, pattern, 3, after)
    if not reopened:
        reopened = wait_log(root, pattern, 10, after)
    if not reopened:
        failures.append(f"{what}: Oui did not reopen {name}: {log_text(root)[-1500:]}")
        return False
    if int(reopened.group(1)) != 2:
        failures.append(f"{what}: {name} came back with {reopened.group(1)} objects, the picture and the sound "
                        "expected")
        return False
    print(f"{what}: the requester offered {name}; Oui reopened it with {reopened.group(1)} objects")
    return True


def movie_titles(env, control, frame):
    answer = layout_windows(env, control, frame)
    return [title for _, _, title in answer[1]] if answer else None


def main(program, edit):
    for tool in TOOLS:
        if not shutil.which(tool):
            print("SKIP:", tool, "is not installed")
            return 0
    failures = []
    with tempfile.TemporaryDirectory() as root:
        run, control = os.path.join(root, "run"), os.path.join(root, "control")
        os.mkdir(run, 0o700)
        os.mkdir(control)
        wave = os.path.join(root, "Ton.wav")
        subprocess.run(["sox", "-q", "-n", "-r", "48000", "-c", "2", "-b", "16", wave, "synth", "2", "sine", "440",
                        "vol", "0.5"], check=True, timeout=30)
        film, problem = testsrc_movie(edit, root, 2)
        if problem:
            return report([problem])
        xvfb, env = start_display(screen="1280x1024x24")
        if not env:
            return 0
        env.update(HOME=os.path.join(root, "home"), XDG_CONFIG_HOME=os.path.join(root, "config"),
                   MOVANTO_SHARED_DIR=os.path.join(root, "shared"), XDG_RUNTIME_DIR=run, MOVANTO_CAPTURE_DIR=control)
        demos = []
        try:
            demo, frame = start_on_edit_screen(program, env, [film])
            demos.append(demo)
            if not frame:
                return report(["xdotool found no main frame within 60 s"])
            time.sleep(1.0)
            answer = layout_windows(env, control, frame)
            movies = answer[1] if answer else []
            if len(movies) != 1:
                return report([f"the program did not start with one movie window: {movies}"])
            left, top, right, bottom = movies[0][1]
            drop = subprocess.run(["/usr/bin/python3", os.path.join(HERE, "xdnd_source.py"),
                                   str((left + right) // 2 + 100), str(top + (bottom - top) // 4), wave],
                                  env=env, capture_output=True, text=True, timeout=60)
            if drop.returncode != 0:
                return report([f"the drop did not finish: {drop.stderr[-400:]}"])
            time.sleep(1.0)
            if backup_index(root, 0):
                failures.append("a backup was written before the timer's first minute and before any crash")

            # The crash: the handling writes the modified movie into the crash folder.
            demo.process.send_signal(signal.SIGSEGV)
            # The crash dialog comes on the screen; the person takes its default answer (Return).
            deadline = time.monotonic() + 60
            while time.monotonic() < deadline and demo.process.poll() is None:
                for window in [w for w in windows(env, ".") if w != frame]:
                    xdo(env, "windowactivate", "--sync", window)
                    xdo(env, "key", "Return")
                time.sleep(1.0)
            try:
                code = demo.wait(timeout=30)
            except subprocess.TimeoutExpired:
                return report(failures + ["the program did not end after its crash dialog was answered"])
            demo.killed = True  # its end is the crash's
            entries = backup_index(root, 0)
            if code == 0 or len(entries) != 1:
                return report(failures + [f"after SIGSEGV (exit {code}) the crash folder lists {entries}, one movie "
                                          f"expected; {demo.err()[-600:]}"])
            name = entries[0]["Name"]
            if name != os.path.basename(film) or entries[0].get("HadFile") != "1":
                failures.append(f"the crash folder names {entries[0]}, not the saved movie {film}")
            print(f"SIGSEGV ended the program with {code}; the crash folder holds {name}")

            # The next start offers it; "Oui" reopens it beside the start's empty movie.
            ini = settings_file(env["MOVANTO_SHARED_DIR"])
            subprocess.run(["crudini", "--set", ini, "COMMON", "AutoBackupSeconds", "5"], check=True, timeout=20)
            mark = len(log_text(root))
            demo, frame = start(program, env)
            demos.append(demo)
            if not frame:
                return report(failures + ["the start after the crash showed no main frame"])
            if not accept_offer(env, root, mark, frame, name, failures, "second start"):
                return report(failures)
            time.sleep(1.0)
            titles = movie_titles(env, control, frame)
            if not titles or len(titles) != 2:
                failures.append(f"second start: the movie windows are {titles}, the empty one and {name} expected")

            # The reopened movie is modified: the timer keeps it again, and a SIGKILL leaves that.
            entries = backup_index(root, 20)
            if [e.get("Name") for e in entries] != [name]:
                return report(failures + [f"second start: the timer's backups are {entries}, {name} expected"])
            print(f"second start: the timer backed {name} up again")
            demo.stop()
            mark = len(log_text(root))
            demo, frame = start(program, env)
            demos.append(demo)
            if not frame:
                return report(failures + ["the start after SIGKILL showed no main frame"])
            if not accept_offer(env, root, mark, frame, name, failures, "third start"):
                return report(failures)
            time.sleep(1.0)
            code = close_answering_non(env, demo, frame)
            if code != 0:
                failures.append(f"third start: Alt+F4 and Non ended the program with {code}")
            elif backup_index(root, 0):
                failures.append(f"third start: a normal end left the backups {backup_index(root, 0)}")
            else:
                print("third start: Alt+F4 and Non ended the program with 0 and no backup left")
        finally:
            for d in demos:
                d.stop()
            xvfb.terminate()
            xvfb.wait()
    return report(failures)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2]))
