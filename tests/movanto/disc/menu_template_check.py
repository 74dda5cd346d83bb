#!/usr/bin/env python3
"""A DVD whose main menu is made from a menu template (tools/make_menu_template.py): the program
loads the template, fills its three clip placeholders with excerpts of the two movies and encodes
it; ffprobe finds the menu as long as the template with the buttons' subpicture, and the menu's
frame shows the movies where the template's placeholders were."""
import os
import shutil
import subprocess
import sys
import tempfile

from movie_files import make_arrangement
from outside_check import check, failures, run

TOOL, EDIT = sys.argv[1], sys.argv[2]
MAKER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "tools", "make_menu_template.py")

PIXEL = """
import sys
from PIL import Image
image = Image.open(sys.argv[1]).convert("RGB")
for xy in ((100, 95), (400, 400)):
    print(",".join(str(v) for v in image.getpixel(xy)))
"""


def main():
    for tool in ("ffmpeg", "ffprobe", "sox", "dvdauthor", "spumux"):
        if not shutil.which(tool):
            print("SKIP: %s is not installed" % tool)
            return
    work = tempfile.mkdtemp(prefix="menu_template_check_")
    env = dict(os.environ, MOVANTO_HEADLESS="1")
    try:
        movies = [make_arrangement(EDIT, work, name, 4) for name in ("one", "two")]
        r = run(["python3", MAKER, EDIT, os.path.join(work, "template")])
        check(r.returncode == 0, "template made: " + r.stderr)
        template = r.stdout.strip()
        dvd = os.path.join(work, "dvd")
        r = run([TOOL, "author", *movies, "--type", "0", "--out", dvd, "--template", template], env=env, cwd=work)
        check(r.returncode == 0, "DVD with the template's menu: " + r.stderr)
        vob = os.path.join(dvd, "VIDEO_TS", "VIDEO_TS.VOB")
        probe = run(["ffprobe", "-v", "error", "-show_entries", "stream=codec_name:format=duration", "-of",
                     "csv=p=0", vob]).stdout.split()
        check(any(x.startswith("mpeg2video") for x in probe) and "dvd_subtitle" in probe, "menu streams %r" % probe)
        durations = [float(x) for x in probe if x.replace(".", "", 1).isdigit()]
        check(durations and abs(durations[-1] - 6.0) < 0.2, "the template's 6 s: %r" % durations)
        # The same template without its ini has no placeholders: its menu shows the template's own
        # clips. Where the first placeholder lies the two menus differ, elsewhere they agree.
        bare = os.path.join(work, "bare")
        shutil.copytree(os.path.dirname(template), bare)
        os.remove(os.path.join(bare, "Menu.ini"))
        r = run([TOOL, "author", *movies, "--type", "0", "--out", dvd + "_bare", "--template",
                 os.path.join(bare, "Menu.ovq")], env=env, cwd=work)
        check(r.returncode == 0, "DVD with the bare template's menu: " + r.stderr)
        shown = []
        for folder in (dvd, dvd + "_bare"):
            frame = os.path.join(work, "frame.ppm")
            subprocess.run(["ffmpeg", "-v", "error", "-y", "-ss", "1", "-i", os.path.join(folder, "VIDEO_TS",
                            "VIDEO_TS.VOB"), "-frames:v", "1", frame], check=True)
            shown.append([tuple(int(v) for v in p.split(",")) for p in
                          run(["/usr/bin/python3", "-c", PIXEL, frame]).stdout.split()])
        apart = lambda a, b: max(abs(x - y) for x, y in zip(a, b))
        check(len(shown[0]) == 2 and len(shown[1]) == 2 and apart(shown[0][0], shown[1][0]) > 30 and
              apart(shown[0][1], shown[1][1]) <= 12, "the first placeholder was filled: %r" % shown)
        # A template that cannot be read, or one that holds nothing: the authoring fails and says so.
        empty = os.path.join(work, "empty.ovq")
        with open(os.path.join(work, "empty.txt"), "w") as f:
            f.write("\n")
        r = run([EDIT, "--save", empty, "new:2:48000", os.path.join(work, "empty.txt")], env=env)
        check(r.returncode == 0, "empty template made: " + r.stderr)
        for bad in (os.path.join(work, "none.ovq"), empty):
            r = run([TOOL, "author", movies[0], "--type", "0", "--out", dvd + "2", "--template", bad], env=env,
                    cwd=work)
            check(r.returncode == 1 and "modèle de menu" in r.stderr, "%s: %s" % (bad, r.stderr))
    finally:
        shutil.rmtree(work, ignore_errors=True)
    if failures:
        sys.exit(1)
    print("all menu template checks passed")


main()
