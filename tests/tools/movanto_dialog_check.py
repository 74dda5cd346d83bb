#!/usr/bin/python3
"""Runs movanto-dialog headless on fresh settings files and reads what OK stored with crudini; a
Cancel, and an OK whose folder check fails followed by Cancel, leave the settings file's sha256sum
as it was.

Usage: movanto_dialog_check.py MOVANTO_DIALOG
"""

import os
import subprocess
import sys
import tempfile

from xvfb_support import run_checked

FOLDERS = [("Paths", "VipDirectory"), ("Paths", "ExportDirectory"), ("Paths", "HDDirectory"),
           ("Paths", "TempDirectory"), ("VideoCapture", "CaptureDirectory"), ("VideoCapture", "MyTVPath")]


def settings_file(root, extra=""):
    sections = {}
    for section, key in FOLDERS:
        folder = os.path.join(root, key)
        os.makedirs(folder, exist_ok=True)
        sections.setdefault(section, []).append(f"{key}={folder}/")
    path = os.path.join(root, "settings.ini")
    with open(path, "w") as f:
        f.write(extra)
        for section, lines in sections.items():
            f.write(f"[{section}]\n" + "\n".join(lines) + "\n")
    return path


# The tool's folders lie on a fixed disk whatever holds the temporary folder here: a tmpfs /tmp
# counts as a RAM disk, which the folder checks refuse.
FIXED_DISK_MOUNTS = "1 0 8:1 / / rw - ext4 /dev/sda1 rw\n"


def run(tool, settings, args, cwd):
    mounts = os.path.join(cwd, "mountinfo")
    if not os.path.exists(mounts):
        with open(mounts, "w") as f:
            f.write(FIXED_DISK_MOUNTS)
    env = dict(os.environ, MOVANTO_HEADLESS="1", MOVANTO_MOUNTINFO=mounts)
    return run_checked([tool, "--settings", settings, "settings"] + args, cwd=cwd, env=env, timeout=60)


def crudini(path, section, key):
    r = subprocess.run(["crudini", "--get", path, section, key], capture_output=True, text=True)
    return r.stdout.strip() if r.returncode == 0 else None


def sha256(path):
    return subprocess.run(["sha256sum", path], capture_output=True, text=True, check=True).stdout.split()[0]


def main():
    tool = sys.argv[1]
    failures = []
    # (what, extra settings, tool arguments, file ("settings" or "usage"), section, key, expected)
    cases = [
        ("buffer 10", "", ["--set", "2327=10", "--ok"], "settings", "Factors", "StudioBuffer", "32"),
        ("buffer 1000000", "", ["--set", "2327=1000000", "--ok"], "settings", "Factors", "StudioBuffer", "262144"),
        ("scrolling fast", "[Factors]\nFlags=256\n", ["--check", "2392=1", "--check", "2345=1", "--ok"],
         "settings", "Factors", "Flags", "259"),
        ("scrolling off", "[Factors]\nFlags=259\n", ["--check", "2392=0", "--check", "2345=0", "--ok"],
         "settings", "Factors", "Flags", "256"),
        ("projects folder typed relative", "", ["--set", "2346=./typed", "--ok"], "settings", "Paths",
         "VipDirectory", "{root}/typed/"),
        ("3D acceleration cleared", "[Special]\nUseSoftwareRendering=0\n", ["--check", "3758=0", "--ok"],
         "settings", "Special", "UseSoftwareRendering", "2"),
        ("dialogs reactivated", "[Hidden Dialogs]\nDONT_SHOW_AGAIN_X=1\n", ["--check", "2382=1", "--cancel"],
         "settings", "Hidden Dialogs", "DONT_SHOW_AGAIN_X", None),
        ("display mode switch fails", "[Video]\nVideoOptimizationMode=0\n",
         ["--fake-display-modes", "--select", "3763=1", "--ok"], "usage", "SYSTEM", "ViewMode", "FAIL_D3D_DRAW"),
    ]
    for what, extra, args, which, section, key, expected in cases:
        with tempfile.TemporaryDirectory() as root:
            root = os.path.realpath(root)
            settings = settings_file(root, extra)
            if what.startswith("projects"):
                os.makedirs(os.path.join(root, "typed"))
            r = run(tool, settings, args, root)
            path = settings if which == "settings" else os.path.join(root, "usage.ini")
            got = crudini(path, section, key)
            want = expected.replace("{root}", root) if expected else None
            if got != want:
                failures.append(f"{what}: [{section}] {key} = {got!r}, expected {want!r} ({r.stdout.strip()}, "
                                f"{r.stderr.strip()[-300:]!r})")
    # Cancel after changes on every page, and OK with a failing check then Cancel: not a byte moves.
    with tempfile.TemporaryDirectory() as root:
        root = os.path.realpath(root)
        settings = settings_file(root, "[Factors]\nStudioBuffer=4096\n[Special]\nUseSoftwareRendering=0\n")
        os.makedirs(os.path.join(root, "other"))
        before = sha256(settings)
        overlong = root + "/x" * 150
        for what, args, answer in [
            ("cancel", ["--set", "2327=8192", "--check", "3758=0", "--set", "2346=" + root + "/other", "--cancel"],
             "cancelled"),
            ("failed check", ["--set", "2346=" + root + "/other", "--check", "3758=0", "--set", "2431=" + overlong,
                              "--ok"], "refused"),
        ]:
            r = run(tool, settings, args, root)
            if r.stdout.strip() != answer:
                failures.append(f"{what}: the tool said {r.stdout.strip()!r}, expected {answer!r}")
            if sha256(settings) != before:
                failures.append(f"{what}: the settings file changed")
    for f in failures:
        print("FAIL", f)
    print("ok" if not failures else f"{len(failures)} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
