#!/usr/bin/python3
"""Starts movanto (headless) on a movie file that movanto-edit made from a sox-made WAVE file: the
program's log says the movie was opened in its document window with the file's tracks and length,
and configparser finds the file first in the settings file's recent-file list. A file that is no
movie is not entered.

Usage: movanto_open_film.py MOVANTO MOVANTO_EDIT   (exits 0 with "SKIP" when sox is missing)
"""

import configparser
import glob
import os
import re
import shutil
import subprocess
import sys
import tempfile

from xvfb_support import report, run_tool

RATE = 48000


def start(program, env, path):
    done, problem = run_tool([program, path], env, timeout=60)
    return problem


def recent_files(root):
    found = glob.glob(os.path.join(root, "shared", "**", "UserData", "movanto.ini"), recursive=True)
    if not found:
        return []
    settings = configparser.ConfigParser(interpolation=None, strict=False)
    settings.optionxform = str
    settings.read(found[0], encoding="utf-8")
    if not settings.has_section("Recent File List"):
        return []
    section = settings["Recent File List"]
    return [section[k] for k in sorted(section, key=lambda k: int(k[4:]) if k[4:].isdigit() else 99)]


def log_text(root):
    found = glob.glob(os.path.join(root, "shared", "**", "movanto.log"), recursive=True)
    return open(found[0], encoding="utf-8", errors="replace").read() if found else ""


def main(program, edit_program):
    if not shutil.which("sox"):
        print("SKIP: sox is not installed")
        return 0
    failures = []
    with tempfile.TemporaryDirectory() as root:
        run = os.path.join(root, "run")
        os.mkdir(run, 0o700)
        env = dict(os.environ, HOME=os.path.join(root, "home"), XDG_CONFIG_HOME=os.path.join(root, "config"),
                   MOVANTO_SHARED_DIR=os.path.join(root, "shared"), XDG_RUNTIME_DIR=run, MOVANTO_HEADLESS="1")
        wave, script, film = (os.path.join(root, n) for n in ("tone.wav", "script.txt", "vacances.ovq"))
        subprocess.run(["sox", "-q", "-n", "-r", str(RATE), "-c", "2", "-b", "16", wave, "synth", "2", "sine", "440",
                        "vol", "0.5"], check=True)
        with open(script, "w") as f:
            f.write(f"place {wave} 1 {RATE}\n")
        done, problem = run_tool([edit_program, "--save", film, "new:4", script], env)
        if problem:
            return report([problem])
        problem = start(program, env, film)
        if problem:
            failures.append(problem)
        line = re.search(r"open: " + re.escape(film) + r" loaded: arrangement \"[^\"]*\"( in its document window)?, "
                         r"(\d+) tracks, length (\d+)", log_text(root))
        if not line:
            failures.append("the log does not say the movie was loaded")
        else:
            if not line.group(1):
                failures.append("the movie was loaded without its document window: " + line.group(0))
            if int(line.group(3)) != 3 * RATE:
                failures.append(f"the movie's length is {line.group(3)}, the script placed 2 s at 1 s")
        listed = recent_files(root)
        if not listed or listed[0] != film:
            failures.append(f"the recent files are {listed}, {film} first expected")
        junk = os.path.join(root, "junk.ovq")
        with open(junk, "w") as f:
            f.write("RIFF junk")
        problem = start(program, env, junk)
        if problem:
            failures.append(problem)
        if junk in recent_files(root):
            failures.append("a file that is no movie entered the recent files")
    return report(failures)


if __name__ == "__main__":
    if len(sys.argv) != 3:
        print(__doc__)
        sys.exit(2)
    sys.exit(main(sys.argv[1], sys.argv[2]))
