#!/usr/bin/python3
"""movanto-dialog batch: the batch conversion dialog over a batch file of a movie (made with
movanto-edit) with two formats lists both items with their targets; ticking the shutdown box and
pressing "Démarrer l'édition" reports the batch's shutdown mode; Annuler reports the cancel; the
captured dialog is a picture of the dialog's size.

Usage: batch_dialog_check.py MOVANTO_DIALOG MOVANTO_EDIT
"""

import os
import struct
import subprocess
import sys
import tempfile

failures = []


def check(ok, text):
    if not ok:
        failures.append(text)


def main():
    dialog, edit = sys.argv[1:3]
    with tempfile.TemporaryDirectory() as work:
        env = dict(os.environ, MOVANTO_HEADLESS="1", HOME=work, XDG_CONFIG_HOME=os.path.join(work, "config"),
                   XDG_DATA_HOME=os.path.join(work, "data"))
        tone = os.path.join(work, "tone.wav")
        subprocess.run(["sox", "-n", "-b", "16", "-r", "48000", "-c", "2", tone, "synth", "1", "sine", "440"],
                       check=True)
        script = os.path.join(work, "s.txt")
        with open(script, "w") as f:
            f.write(f"place {tone} 0 0\n")
        movie = os.path.join(work, "film.OVQ")
        subprocess.run([edit, "--save", movie, "new:1:48000", script], check=True, capture_output=True, env=env,
                       timeout=180)
        bcf = os.path.join(work, "lot.bcf")
        with open(bcf, "w") as f:
            f.write(f"[input]\ncount=1\nfilename1={movie}\n[filename1]\ncount=2\nformat1=42\nformat2=58\n")
        png = os.path.join(work, "dialog.png")
        r = subprocess.run([dialog, "batch", bcf, "--check", "8397=1", "--capture", png, "--ok"], capture_output=True,
                           text=True, env=env, timeout=120)
        lines = r.stdout.splitlines()
        check(r.returncode == 0 and lines == ["accepted", "1. film.OVQ -> film.wmv", "2. film.OVQ -> film.mp4",
                                              "shutdown 3"], f"ok: rc {r.returncode} {lines}\n{r.stderr}")
        if os.path.exists(png):
            with open(png, "rb") as f:
                head = f.read(24)
            width, height = struct.unpack(">II", head[16:24])
            check(head[:8] == b"\x89PNG\r\n\x1a\n" and width > 300 and height > 200, f"capture {width}x{height}")
        else:
            failures.append("no capture")
        r = subprocess.run([dialog, "batch", bcf, "--cancel"], capture_output=True, text=True, env=env, timeout=120)
        check(r.stdout.splitlines() == ["cancelled"], f"cancel: {r.stdout}")
    for f in failures:
        print(f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
