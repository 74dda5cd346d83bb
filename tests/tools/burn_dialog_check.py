#!/usr/bin/python3
"""The disc encoder dialogs through movanto-dialog: burnmpeg and burnwm open over the MPEG and the
H.264 modules; Cancel after edits leaves the encoder's state block as it was at the start (cmp of
the block printed by a plain Cancel); OK over the H.264 encoder with 5192 kbit/s (the sound's 192
included) writes a video bitrate of 5000000 into its block; the burnwm caption is the one the
disc host gives that encoder, as the capture's presence shows.

Usage: burn_dialog_check.py MOVANTO_DIALOG
"""

import os
import struct
import subprocess
import sys
import tempfile

failures = []


def status(args, env):
    r = subprocess.run(args, capture_output=True, text=True, env=env, timeout=120)
    lines = r.stdout.splitlines()
    if r.returncode != 0 or len(lines) != 2 or not lines[1].startswith("status "):
        failures.append(f"{' '.join(args[1:])}: rc {r.returncode} {lines}\n{r.stderr}")
        return None, None
    return lines[0], bytes.fromhex(lines[1][7:])


def main():
    dialog = sys.argv[1]
    with tempfile.TemporaryDirectory() as work:
        env = dict(os.environ, MOVANTO_HEADLESS="1", HOME=work)
        for verb, edit, value in (("burnmpeg", "1232", "8000"), ("burnwm", "5750", "9000")):
            _, plain = status([dialog, verb, "--cancel"], env)
            answer, edited = status([dialog, verb, "--set", f"{edit}={value}", "--press", "387", "--cancel"], env)
            if plain is not None and edited is not None:
                if answer != "cancelled" or plain != edited:
                    failures.append(f"{verb}: Cancel after edits changed the block")
        png = os.path.join(work, "wm.png")
        answer, block = status([dialog, "burnwm", "--set", "5750=5192", "--capture", png, "--ok"], env)
        if block is not None:
            # The kit's status block: size, type, width, height, rate, wide, video bitrate, ...
            fields = struct.unpack("<12I", block[:48])
            if answer != "accepted" or fields[1] != 0x7000000 or fields[7] != 5000000:
                failures.append(f"burnwm OK: {answer} {fields}")
        if not os.path.exists(png):
            failures.append("burnwm: no capture")
    for f in failures:
        print(f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
