#!/usr/bin/python3
"""Runs movanto-dialog headless on the new-project, project properties and movie properties
dialogs: each captures as a picture of its own (the same twice, `compare -metric AE` 0), a tab
clicked with the mouse shows what opening on that tab shows, and what OK took is read from outside
(crudini on the settings file, the tool's line for the arrangement); a refused name and Cancel
leave the settings file's sha256sum as it was.

Usage: movanto_dialog_project_check.py MOVANTO_DIALOG
"""

import os
import subprocess
import sys
import tempfile

from PIL import Image
from xvfb_support import fixed_clock, run_checked


# The project pages show the new arrangement's creation time to the second: the tool runs on a
# stopped wall clock, so two runs show the same page whenever they run.
def run(tool, root, args):
    env = fixed_clock(dict(os.environ, MOVANTO_HEADLESS="1"))
    return run_checked([tool, "--settings", os.path.join(root, "settings.ini")] + args, cwd=root, env=env,
                       timeout=60)


def crudini(path, section, key):
    r = subprocess.run(["crudini", "--get", path, section, key], capture_output=True, text=True)
    return r.stdout.strip() if r.returncode == 0 else None


def differing_pixels(a, b):
    # ImageMagick prints the count of differing pixels on stderr; exit 0 same, 1 different.
    r = subprocess.run(["compare", "-metric", "AE", a, b, "null:"], capture_output=True, text=True)
    return r.stderr.strip().split()[0] if r.returncode in (0, 1) else "error " + r.stderr.strip()


def sha256(path):
    return subprocess.run(["sha256sum", path], capture_output=True, text=True, check=True).stdout.split()[0]


def fresh(root):
    with open(os.path.join(root, "settings.ini"), "w") as f:
        f.write(f"[Paths]\nVipDirectory={root}/projects/\n")
    os.makedirs(os.path.join(root, "projects"), exist_ok=True)


def main():
    tool = sys.argv[1]
    if not fixed_clock(os.environ):
        # Without it the pictures would differ whenever a pair of runs straddles a second.
        print("FAIL: libfaketime is not installed (scripts/deps.sh installs faketime)")
        return 1
    failures = []
    with tempfile.TemporaryDirectory() as root:
        root = os.path.realpath(root)
        fresh(root)
        # Each dialog captured twice: a picture of some size and detail, equal both times, and
        # unlike the other dialogs'.
        shots = {}
        for dialog in ["newproject", "projectprops", "movieprops"]:
            for n in (1, 2):
                png = os.path.join(root, f"{dialog}{n}.png")
                r = run(tool, root, [dialog, "--capture", png, "--cancel"])
                if r.returncode != 0 or not os.path.exists(png):
                    failures.append(f"{dialog}: no capture ({r.returncode}, {r.stderr.strip()[-300:]!r})")
                    break
            else:
                im = Image.open(os.path.join(root, f"{dialog}1.png")).convert("RGB")
                colours = len(set(im.getdata()))
                if im.size[0] < 400 or im.size[1] < 300 or colours < 20:
                    failures.append(f"{dialog}: capture {im.size} with {colours} colours")
                same = differing_pixels(os.path.join(root, f"{dialog}1.png"), os.path.join(root, f"{dialog}2.png"))
                if same != "0":
                    failures.append(f"{dialog}: two captures differ in {same} pixels")
                shots[dialog] = im
        names = list(shots)
        for i, a in enumerate(names):
            for b in names[i + 1:]:
                if shots[a].size == shots[b].size and shots[a].tobytes() == shots[b].tobytes():
                    failures.append(f"{a} and {b} capture alike")
        # The information tab clicked with the mouse shows what opening on it shows, not the first tab.
        for args, png in [(["--click-tab", "1"], "clicked.png"), (["1"], "opened.png"), ([], "first.png")]:
            run(tool, root, ["projectprops"] + args + ["--capture", os.path.join(root, png), "--cancel"])
        if differing_pixels(os.path.join(root, "clicked.png"), os.path.join(root, "opened.png")) != "0":
            failures.append("the clicked information tab does not show what opening on it shows")
        if differing_pixels(os.path.join(root, "clicked.png"), os.path.join(root, "first.png")) == "0":
            failures.append("the click on the information tab changed nothing")
        # The movie tab shows the movie's page inside the tab area, not an empty white page.
        run(tool, root, ["projectprops", "2", "--capture", os.path.join(root, "movie.png"), "--cancel"])
        movie = Image.open(os.path.join(root, "movie.png")).convert("RGB")
        w, h = movie.size
        inside = list(movie.crop((w // 8, h // 5, w * 7 // 8, h * 3 // 4)).getdata())
        white = sum(1 for p in inside if p == (255, 255, 255)) / len(inside)
        if white > 0.5 or len(set(inside)) < 5:
            failures.append(f"the movie tab's page is empty ({white:.0%} white, {len(set(inside))} colours)")

    # What OK took: (what, dialog and arguments, the tool's last line, settings keys expected).
    cases = [
        ("new project named", ["newproject", "--set", "2156=Noël", "--set", "2155=12", "--ok"], "accepted",
         {("Project", "Name"): "Noël", ("Project", "DefaultSlideLength"): "12"}),
        ("new project name with invalid characters", ["newproject", "--set", "2156=Été: 1/2", "--ok"], "accepted",
         {("Project", "Name"): "Été 12"}),
        ("arrangement renamed to 16 tracks",
         ["projectprops", "--set", "865=Anniversaire", "--check", "876=0", "--check", "878=1", "--ok"],
         "arrangement Anniversaire.OVQ 16", {}),
        # The arrangement page alone names the disc project, not the arrangement.
        ("arrangement page alone", ["projectprops", "arrangement", "--set", "865=Seul", "--check", "876=0",
                                    "--check", "877=1", "--ok"], "arrangement Film.OVQ 8", {}),
        ("movie renamed", ["movieprops", "--set", "7728=Mariage", "--ok"], "movie Mariage.OVQ -1", {}),
    ]
    for what, args, last, keys in cases:
        with tempfile.TemporaryDirectory() as root:
            root = os.path.realpath(root)
            fresh(root)
            r = run(tool, root, args)
            lines = r.stdout.strip().splitlines()
            if r.returncode != 0 or not lines or lines[-1] != last:
                failures.append(f"{what}: the tool said {r.stdout.strip()!r} ({r.returncode}), expected {last!r} "
                                f"({r.stderr.strip()[-300:]!r})")
            for (section, key), want in keys.items():
                got = crudini(os.path.join(root, "settings.ini"), section, key)
                if got != want:
                    failures.append(f"{what}: [{section}] {key} = {got!r}, expected {want!r}")

    # A name already used is refused and Cancel takes nothing: the settings file keeps its bytes.
    with tempfile.TemporaryDirectory() as root:
        root = os.path.realpath(root)
        fresh(root)
        open(os.path.join(root, "projects", "Noces.MFI"), "w").close()
        before = sha256(os.path.join(root, "settings.ini"))
        for what, args, answer in [
            ("name in use", ["newproject", "--set", "2156=Noces", "--ok"], "refused"),
            ("new project cancelled", ["newproject", "--set", "2156=Autre", "--cancel"], "cancelled"),
            ("properties cancelled", ["projectprops", "--set", "865=Autre", "--cancel"], "cancelled"),
        ]:
            r = run(tool, root, args)
            if not r.stdout.strip().startswith(answer):
                failures.append(f"{what}: the tool said {r.stdout.strip()!r}, expected {answer!r}")
            if sha256(os.path.join(root, "settings.ini")) != before:
                failures.append(f"{what}: the settings file changed")
    for f in failures:
        print("FAIL", f)
    print("ok" if not failures else f"{len(failures)} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
