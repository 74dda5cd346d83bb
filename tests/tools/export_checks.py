"""What the outside checks of movanto-export share: recording failures, running a program with
the headless environment, and the exit status at the end."""
import os
import subprocess
import sys

ENV = dict(os.environ, MOVANTO_HEADLESS="1", VIDEO_FORMAT="PAL")
failures = []


def check(ok, what):
    if not ok:
        failures.append(what)
        print("FAIL:", what)


def run(*cmd):
    return subprocess.run(cmd, capture_output=True, text=True, timeout=300, env=ENV)


def finish():
    if failures:
        print(len(failures), "failures")
        sys.exit(1)
    print("ok")
