#!/usr/bin/python3
"""Movies of a project file in a batch file run by movanto-export --batch, read from outside: two
movies of different lengths made with movanto-edit are saved together in a project file by
movanto-disc. The project named alone gives an item for each of its movies, "project::movie" one
for that movie, and a movie the project does not hold is reported and skipped. ffprobe reads each
written file with the length of its own movie; the batch written back (--save-batch), read with
configparser, names each movie of the project as "project::movie".

Usage: export_batch_project_check.py MOVANTO_EXPORT MOVANTO_EDIT MOVANTO_DISC
"""

import configparser
import os
import subprocess
import sys
import tempfile

failures = []


def check(ok, text):
    if not ok:
        failures.append(text)


def duration(path):
    r = subprocess.run(["ffprobe", "-v", "error", "-show_entries", "format=duration", "-of", "csv=p=0", path],
                       capture_output=True, text=True)
    try:
        return float(r.stdout.strip())
    except ValueError:
        return None


def main():
    export, edit, disc = sys.argv[1:4]
    with tempfile.TemporaryDirectory() as work:
        env = dict(os.environ, MOVANTO_HEADLESS="1", HOME=work, XDG_CONFIG_HOME=os.path.join(work, "config"),
                   XDG_DATA_HOME=os.path.join(work, "data"))
        movies = {}
        for name, seconds in (("court", 1), ("long", 2)):
            tone = os.path.join(work, f"{name}.wav")
            subprocess.run(["sox", "-n", "-b", "16", "-r", "48000", "-c", "2", tone, "synth", str(seconds), "sine",
                            "440"], check=True)
            script = os.path.join(work, f"{name}.txt")
            with open(script, "w") as f:
                f.write(f"place {tone} 0 0\n")
            movie = os.path.join(work, f"{name}.OVQ")
            subprocess.run([edit, "--save", movie, "new:1:48000", script], check=True, capture_output=True, env=env,
                           timeout=180)
            movies[name] = (movie, seconds)
        project = os.path.join(work, "projet.MFI")
        r = subprocess.run([disc, "save", project, movies["court"][0], movies["long"][0]], capture_output=True,
                           text=True, env=env, timeout=180)
        if r.returncode != 0 or not os.path.exists(project):
            print(f"movanto-disc save: rc {r.returncode}\n{r.stderr}")
            return 1
        bcf = os.path.join(work, "lot.bcf")
        with open(bcf, "w") as f:
            f.write(f"[input]\ncount=3\nfilename1={project}\nfilename2={project}::long.OVQ\n"
                    f"filename3={project}::absent.OVQ\n"
                    "[filename1]\ncount=1\nformat1=42\n"
                    "[filename2]\ncount=1\nformat1=58\nfilenameout1=seul_*\n"
                    "[filename3]\ncount=1\nformat1=42\n")
        out = os.path.join(work, "out")
        os.mkdir(out)
        saved = os.path.join(work, "saved.bcf")
        r = subprocess.run([export, "--batch", "--save-batch", saved, bcf, out], capture_output=True, text=True,
                           env=env, timeout=600)
        check(r.returncode == 0, f"--batch: rc {r.returncode}\n{r.stdout}\n{r.stderr}")
        lines = r.stdout.strip().splitlines()
        check(len(lines) == 3 and all("projet.MFI (" in line and "Exportation réussie." in line for line in lines),
              f"result lines: {lines}")
        check("Impossible d'ouvrir le film absent.OVQ du projet" in r.stderr,
              f"the movie the project does not hold is not reported: {r.stderr[-800:]}")
        names = sorted(os.listdir(out))
        wanted = sorted(["court.wmv", "long.wmv", "seul_long.mp4"])
        check(names == wanted, f"files {names}, wanted {wanted}")
        for name in names:
            seconds = movies["court" if name.startswith("court") else "long"][1]
            got = duration(os.path.join(out, name))
            check(got is not None and abs(got - seconds) <= 0.1, f"{name}: {got} s, the movie has {seconds} s")

        ini = configparser.ConfigParser(comment_prefixes=("#",), interpolation=None)
        ini.optionxform = str
        ini.read(saved)
        inputs = sorted(ini.get("input", f"filename{i}", fallback="") for i in (1, 2))
        check(ini.get("input", "count", fallback="") == "2" and
              inputs == sorted(f"{project}::{m}.OVQ" for m in ("court", "long")),
              f"saved inputs: {dict(ini['input']) if ini.has_section('input') else None}")
    for f in failures:
        print(f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
