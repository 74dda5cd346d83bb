#!/usr/bin/python3
"""movanto-export --type N over a movie made with movanto-edit, read from outside: the WAV type
gives a WAVE file that soxi reads with the movie's channels, rate and length, and a second export
to the same name gets the first free number; the refused types, the "nothing" type and an unknown
type exit with a failure and write nothing.

Usage: export_type_check.py MOVANTO_EXPORT MOVANTO_EDIT
"""

import os
import subprocess
import sys
import tempfile

REFUSED = [1, 4, 5, 9, 10, 11, 12, 33, 34, 45, 51, 52, 53, 54, 56, 57, 59, 60, 61, 62, 13]


def main():
    export, edit = sys.argv[1:3]
    failures = []
    with tempfile.TemporaryDirectory() as work:
        env = dict(os.environ, MOVANTO_HEADLESS="1", HOME=work, XDG_CONFIG_HOME=os.path.join(work, "config"),
                   XDG_DATA_HOME=os.path.join(work, "data"))
        tone = os.path.join(work, "tone.wav")
        subprocess.run(["sox", "-n", "-b", "16", "-r", "44100", "-c", "2", tone, "synth", "1", "sine", "440"],
                       check=True)
        script = os.path.join(work, "s.txt")
        with open(script, "w") as f:
            f.write(f"place {tone} 0 0\n")
        movie = os.path.join(work, "film.ovq")
        subprocess.run([edit, "--save", movie, "new:1:44100", script], check=True, capture_output=True, env=env,
                       timeout=180)
        out = os.path.join(work, "out")
        os.mkdir(out)

        def run(type_, name):
            # The types export between the range markers: set to the whole tone.
            return subprocess.run([export, "--type", str(type_), "--start", "0", "--length", "1s", movie,
                                   os.path.join(out, name)],
                                  capture_output=True, text=True, env=env, timeout=180)

        written = []
        for expected in ("tone.WAV", "tone_001.WAV"):
            r = run(2, "tone.wav")
            got = r.stdout.strip()
            if r.returncode != 0 or got != os.path.join(out, expected):
                failures.append(f"type 2: rc {r.returncode}, {got!r}, wanted {expected}\n{r.stderr}")
                continue
            written.append(got)
        for path in written:
            for flag, want in (("-c", "2"), ("-r", "44100"), ("-s", "44100"), ("-e", "Signed Integer PCM")):
                value = subprocess.run(["soxi", flag, path], capture_output=True, text=True).stdout.strip()
                if value != want:
                    failures.append(f"{os.path.basename(path)}: soxi {flag} gives {value!r}, wanted {want!r}")
        before = sorted(os.listdir(out))
        for type_ in REFUSED:
            r = run(type_, f"t{type_}.bin")
            if r.returncode != 1:
                failures.append(f"type {type_}: rc {r.returncode}, wanted 1\n{r.stderr}")
        if sorted(os.listdir(out)) != before:
            failures.append(f"refused types wrote {sorted(set(os.listdir(out)) - set(before))}")
        r = subprocess.run([export, "--type", "x", movie, os.path.join(out, "a")], capture_output=True, text=True,
                           env=env, timeout=60)
        if r.returncode != 2:
            failures.append(f"--type x: rc {r.returncode}, wanted 2")
    for f in failures:
        print(f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
