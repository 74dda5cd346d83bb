#!/usr/bin/python3
"""Runs movanto as a person starts it (fresh home and shared folder, openbox) on a movie that
movanto-edit made from an ffmpeg testsrc picture, and copies the movie with its media into a folder
of its own: Fichier › "Enregistrer tout", the folder typed into the folder dialog ("Sauvegarde dans
un dossier") and Return. The folder then holds a movie file and a copy of the picture equal to it
byte for byte (sha256), and the copied movie, read by the road's struct walker, names the copy in
the folder, not the original. Alt+F4 ends the program.

Usage: movanto_save_all_xvfb.py MOVANTO MOVANTO_EDIT   (exits 0 with "SKIP" when a tool is missing)
"""

import hashlib
import os
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(os.path.dirname(HERE), "road"))

import road_screen as rs  # noqa: E402
import road_test as rt  # noqa: E402
from movanto_mainframe_xvfb import close_with_alt_f4, testsrc_movie  # noqa: E402
from xvfb_support import report, start_display  # noqa: E402

TOOLS = ("Xvfb", "openbox", "xdotool", "xwininfo", "import", "tesseract", "ffmpeg")


def digest(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


def main(program, edit):
    for tool in TOOLS:
        if not shutil.which(tool):
            print("SKIP:", tool, "is not installed")
            return 0
    failures = []
    with tempfile.TemporaryDirectory() as root:
        film, problem = testsrc_movie(edit, root, 4)
        if problem:
            return report([problem])
        picture = os.path.join(root, "testsrc.bmp")
        target = os.path.join(root, "copie")
        os.makedirs(target)
        xvfb, env = start_display(screen="1280x1024x24")
        if not env:
            return 0
        for name in ("XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "MOVANTO_CAPTURE_DIR", "MOVANTO_AUDIO"):
            env.pop(name, None)
        env.update(HOME=os.path.join(root, "home"), MOVANTO_SHARED_DIR=os.path.join(root, "shared"),
                   XDG_RUNTIME_DIR=os.path.join(root, "run"))
        os.makedirs(env["XDG_RUNTIME_DIR"], 0o700)
        road = rt.Road(program, root, env)
        wm = subprocess.Popen(["openbox"], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            road.demo, road.frame = rt.start(program, env, [film])
            if not road.frame:
                return report(["no main frame within 60 s"])
            time.sleep(3.0)
            if rs.choose(env, root, road.frame, "Fichier", "tout", failures, "Fichier › Enregistrer tout") and \
                    rt.choose_folder(road, "^Sauvegarde", target, failures, "the folder dialog"):
                deadline = time.monotonic() + 30
                copied = []
                while time.monotonic() < deadline:
                    copied = sorted(os.listdir(target))
                    movies = [n for n in copied if n.lower().endswith(".ovq")]
                    pictures = [n for n in copied if n.lower().endswith(".bmp")]
                    if movies and pictures:
                        break
                    time.sleep(0.5)
                time.sleep(1.0)
                print("the folder holds", copied)
                movies = [n for n in copied if n.lower().endswith(".ovq")]
                pictures = [n for n in copied if n.lower().endswith(".bmp")]
                if not movies or not pictures:
                    failures.append(f"the folder holds {copied}: no movie and picture copied")
                else:
                    if digest(os.path.join(target, pictures[0])) != digest(picture):
                        failures.append(f"the copied picture {pictures[0]} differs from the original")
                    named = rt.movie_media(os.path.join(target, movies[0]))
                    print("the copied movie names", named)
                    inside = [n for n in named if os.path.dirname(n.replace("\\", "/")).rstrip("/") ==
                              target.rstrip("/")]
                    if not inside or any(os.path.samefile(n, picture) for n in named if os.path.exists(n)):
                        failures.append(f"the copied movie names {named}, not the copy in {target}")
            close_with_alt_f4(env, road.demo, road.frame, failures, "Alt+F4")
        finally:
            if road.demo:
                road.demo.stop()
            wm.terminate()
            wm.wait()
            xvfb.terminate()
            xvfb.wait()
    return report(failures)


if __name__ == "__main__":
    if len(sys.argv) != 3:
        print(__doc__)
        sys.exit(2)
    sys.exit(main(sys.argv[1], sys.argv[2]))
