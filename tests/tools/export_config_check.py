#!/usr/bin/python3
"""The export value dialogs of movanto-dialog, headless: typed values pass the two-step correction
(the first OK selects, the second corrects, a third accepts); and the shipped export presets are
the writers' state blocks that movanto-export --dump-status writes (cmp), each with the display
name crudini reads from its translation.ini.

Usage: export_config_check.py MOVANTO_DIALOG MOVANTO_EXPORT PRESETS_FOLDER
"""

import os
import subprocess
import sys
import tempfile

CASES = [
    # dialog, start value, typed (control id, text), OK presses, expected stdout lines, exit code
    ("framerate", "25", ("390", "abc"), 3, ["shown abc", "shown 0.00001", "accepted 0.00001"], 0),
    ("framerate", "25", ("390", "29,97"), 1, ["accepted 29.97"], 0),
    ("aspect", "4:3", ("390", "16:9"), 1, ["accepted 16:9"], 0),
    ("aspect", "4:3", ("390", "0.05"), 3, ["shown 0.05", "shown 1:10", "accepted 1:10"], 0),
    ("resolution", "720x576", ("3869", "721"), 1, ["shown 720x576", "cancelled"], 1),
    ("resolution", "720x576", ("3869", "721"), 2, ["shown 720x576", "accepted 720x576"], 0),
    ("resolution", "640x480", ("363", "9600"), 2, ["shown 640x480", "accepted 640x480"], 0),
    ("samplerate", "44100", ("390", "100000"), 3, ["shown 100000", "shown 96000", "accepted 96000"], 0),
]

KINDS = {"woxv": "Woxv", "dv": "DvAvi", "wav": "Wav", "still-bmp": "Still-BMP", "still-jpg": "Still-JPG",
         "mpeg-dvd": "CkMpeg2-DVD", "mpeg-vcd": "CkMpeg2-VCD", "mpeg-svcd": "CkMpeg2-SVCD"}


def main():
    dialog, export, presets = sys.argv[1:4]
    failures = []
    env = dict(os.environ, MOVANTO_HEADLESS="1")
    for name, start, (control, text), oks, expected, code in CASES:
        args = [dialog, name, start, "--set", f"{control}={text}"] + ["--ok"] * oks
        r = subprocess.run(args, capture_output=True, text=True, env=env, timeout=60)
        lines = r.stdout.split("\n")[:-1]
        if lines != expected or r.returncode != code:
            failures.append(f"{name} {text} x{oks}: {lines} rc {r.returncode}, wanted {expected} rc {code}"
                            f"\n{r.stderr}")
    with tempfile.TemporaryDirectory() as tmp:
        for kind, folder in KINDS.items():
            out = os.path.join(tmp, kind + ".prs")
            subprocess.run([export, "--dump-status", kind, out], check=True, env=env, timeout=60)
            shipped = os.path.join(presets, folder, "Standard.prs")
            if subprocess.run(["cmp", out, shipped]).returncode != 0:
                failures.append(f"{shipped} differs from the {kind} writer's block")
            name = subprocess.run(["crudini", "--get", os.path.join(presets, folder, "translation.ini"),
                                   "Standard", "name"], capture_output=True, text=True)
            if name.returncode != 0 or not name.stdout.strip():
                failures.append(f"{folder}: no display name")
        bad = subprocess.run([export, "--dump-status", "nothing", os.path.join(tmp, "x")],
                             capture_output=True, text=True, env=env)
        if bad.returncode != 2 or os.path.exists(os.path.join(tmp, "x")):
            failures.append("an unknown kind was not refused")
    for f in failures:
        print(f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
