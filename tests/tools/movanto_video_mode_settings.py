#!/usr/bin/env python3
"""The display modes' settings through the program: a headless start and end on a fresh home
writes the section "VideoOptiMode" with its built-in values (crudini reads them, python's uuid
parses the GUIDs); values the user stored, numbers or not, survive the next run (with the
compatibility mode configured: the overlay and VMR9 modes deinterlace and store their flags).

Usage: movanto_video_mode_settings.py MOVANTO   (exits 0 with "SKIP" when crudini is missing)
"""
import glob
import os
import shutil
import subprocess
import sys
import tempfile
import uuid


def crudini(path, key):
    done = subprocess.run(["crudini", "--get", path, "VideoOptiMode", key], capture_output=True, text=True,
                          timeout=20)
    return done.stdout.strip() if done.returncode == 0 else None


def run(program, env, failures, what):
    try:
        done = subprocess.run([program], env=env, capture_output=True, text=True, timeout=20)
        if done.returncode != 0:
            failures.append(f"{what}: ended with {done.returncode}: {done.stderr[-600:]}")
    except subprocess.TimeoutExpired:
        failures.append(f"{what}: still running after 20 s")


def main():
    program = sys.argv[1]
    if not shutil.which("crudini"):
        print("SKIP: crudini is not installed")
        return 0
    failures = []
    with tempfile.TemporaryDirectory() as root:
        runDir = os.path.join(root, "run")
        os.mkdir(runDir, 0o700)
        env = dict(os.environ, HOME=os.path.join(root, "home"), XDG_CONFIG_HOME=os.path.join(root, "config"),
                   MOVANTO_SHARED_DIR=os.path.join(root, "shared"), XDG_RUNTIME_DIR=runDir, MOVANTO_HEADLESS="1")
        run(program, env, failures, "first run")
        found = glob.glob(os.path.join(root, "shared", "**", "UserData", "movanto.ini"), recursive=True)
        if not found:
            failures.append("no settings file after the first run")
            return report(failures)
        ini = found[0]
        want = {"Capture_DeinterlaceFlags": "133",
                "DShowOverlay_Capture_DeinterlaceMode": "{7A68FEBA-91B2-47EA-B3C2-2734F7EE2758}",
                "DShowVMR9_Capture_DeinterlaceMode": "{7249B9CE-2B21-4757-ABD7-02F1947C13F8}"}
        for key, value in want.items():
            got = crudini(ini, key)
            if got != value:
                failures.append(f"first run: {key} is {got!r}, not {value!r}")
            elif value.startswith("{"):
                uuid.UUID(got)
        if crudini(ini, "VfW_Playback_DeinterlaceMode") is not None:
            failures.append("first run: the compatibility mode stored a deinterlace mode")

        # The user's values, a broken line and a non-number survive a run.
        subprocess.run(["crudini", "--set", ini, "VideoOptiMode", "VfW_Caps", "28"], check=True, timeout=20)
        subprocess.run(["crudini", "--set", ini, "VideoOptiMode", "Playback_DeinterlaceFlags", "abc"], check=True,
                       timeout=20)
        subprocess.run(["crudini", "--set", ini, "Video", "VideoOptimizationMode", "0"], check=True, timeout=20)
        run(program, env, failures, "second run")
        for key, value in {"VfW_Caps": "28", "Capture_DeinterlaceFlags": "133",
                           "Playback_DeinterlaceFlags": "abc"}.items():
            got = crudini(ini, key)
            if got != value:
                failures.append(f"second run: {key} is {got!r}, not {value!r}")
    return report(failures)


def report(failures):
    for f in failures:
        print("FAIL:", f)
    print("ok" if not failures else f"{len(failures)} failure(s)")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
