#!/usr/bin/python3
"""Runs movanto on an X server of its own with a slide show on its command line (movanto-edit
placing an ImageMagick JPEG and PNG on the first track and a sox sound on the fifth) and burns it
as a photo disc as the person does: the tool bar's tab "Graver" shows the disc-maker component's
tab, whose "Diaporama" button has the program write the slide-show file beside the movie and hand
it with the pictures and the sound to the burner program beside the program, which leaves an
image (the check has no writer). The ".m3x" file holds the sound's line, then one line per
picture (no drive, ", %u, %u, %u", CR LF), the PNG rendered as a 640 x 480 JPEG (identify);
xorriso lists exactly those files on the image, the slide-show file handed first. The tab's
"Disque JPEG" then has the pictures exported as numbered JPEGs into a folder named after the
movie (quality 75, identify), which the image holds; pressed again, into that name with "01".
Usage: photo_disc_xvfb.py MOVANTO MOVANTO_EDIT   (exits 0 with "SKIP" when a tool is missing)"""
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tools"))

from graver_xvfb import open_burn_tab, wait_log  # noqa: E402
from movanto_layout_start_xvfb import program_folders  # noqa: E402
from movanto_mainframe_xvfb import close_with_alt_f4, start_on_edit_screen, xdo  # noqa: E402
from xvfb_support import end_demos, report, start_display  # noqa: E402

TOOLS = ("Xvfb", "xdotool", "import", "convert", "identify", "sox", "xorriso")


def make_slide_show(edit, root):
    a, b, s = (os.path.join(root, n) for n in ("plage.jpg", "port.png", "vagues.wav"))
    subprocess.run(["convert", "-size", "800x600", "gradient:orange-navy", a], check=True)
    subprocess.run(["convert", "-size", "600x900", "gradient:white-teal", b], check=True)
    subprocess.run(["sox", "-n", "-r", "48000", "-c", "2", "-b", "16", s, "synth", "4", "pinknoise", "vol", "0.3"],
                   check=True)
    script = os.path.join(root, "photos.txt")
    with open(script, "w") as f:
        f.write("place %s 0 0\nplace %s 0 480000\nplace %s 4 0\n" % (a, b, s))
    film = os.path.join(root, "Photos.ovq")
    r = subprocess.run([edit, "--save", film, "new:5:48000", script], capture_output=True, text=True,
                       env=dict(os.environ, MOVANTO_HEADLESS="1"))
    assert r.returncode == 0, "movanto-edit: " + r.stderr
    return film, a, b, s


def check_disc(failures, film, picture, png, sound, burner_log):
    m3x = os.path.splitext(film)[0] + ".m3x"
    if not os.path.exists(m3x):
        failures.append("no slide-show file beside the movie")
        return
    lines = open(m3x, "rb").read().split(b"\r\n")
    if lines[-1] != b"" or len(lines) != 4:
        failures.append(f"the slide-show file's lines: {lines}")
        return
    lines = [line.decode() for line in lines[:-1]]
    slide = re.compile(r"^(/[^,]+), (\d+), (\d+), (\d+)$")
    shown = [slide.match(line) for line in lines[1:]]
    if lines[0] != sound or not all(shown) or shown[0].group(1) != picture:
        failures.append(f"the slide-show file: {lines}")
        return
    rendered = shown[1].group(1)
    size = subprocess.run(["identify", "-format", "%m %wx%h", rendered], capture_output=True, text=True).stdout
    if rendered == png or size != "JPEG 640x480":
        failures.append(f"the PNG's slide {rendered}: {size}")
    print("the slide-show file:", " | ".join(lines), "; the PNG's slide:", size)
    records = [json.loads(line) for line in open(burner_log)] if os.path.exists(burner_log) else []
    if len(records) != 1 or "/fotocd" not in records[0]["args"] or records[0].get("result") != "image":
        failures.append(f"the burner's log: {records}")
        return
    files = records[0]["files"]
    if files[0] != m3x or sorted(files) != sorted([m3x, picture, rendered, sound]):
        failures.append(f"the files handed to the burner: {files}")
    listed = subprocess.run(["xorriso", "-indev", records[0]["image"], "-find", "/", "-type", "f"],
                            capture_output=True, text=True, stdin=subprocess.DEVNULL).stdout
    names = sorted(line.strip().strip("'") for line in listed.splitlines() if line.startswith("'"))
    if names != sorted("/" + os.path.basename(p) for p in files):
        failures.append(f"xorriso lists {names} on the image")
    else:
        print("xorriso lists the slide show's files on the image:", names)


def check_jpeg_disc(failures, burner_log):
    """The burner's second start: one folder named after the movie with a numbered JPEG per
    picture, named from the movie's first five characters; the image holds that folder."""
    records = [json.loads(line) for line in open(burner_log)]
    if len(records) != 2 or "/dirMode=4" not in records[1]["args"] or len(records[1]["files"]) != 1:
        failures.append(f"the burner's log of the JPEG disc: {records[1:]}")
        return
    folder = records[1]["files"][0].rstrip("/")
    names = sorted(os.listdir(folder)) if os.path.isdir(folder) else []
    sizes = {subprocess.run(["identify", "-format", "%m %wx%h quality %Q", os.path.join(folder, n)],
                            capture_output=True, text=True).stdout for n in names}
    if os.path.basename(folder) != "Photos" or names != ["Photo000.jpg", "Photo001.jpg"] or len(sizes) != 1 or \
            not next(iter(sizes)).startswith("JPEG ") or not next(iter(sizes)).endswith(" quality 75"):
        failures.append(f"the JPEG disc's folder {folder}: {names} {sizes}")
        return
    # Each holds its own picture: the orange-to-navy one and the white-to-teal one, not black.
    from PIL import Image, ImageStat
    means = [ImageStat.Stat(Image.open(os.path.join(folder, n)).convert("RGB")).mean for n in names]
    if not (means[0][0] > means[0][2] + 30 and min(means[1][1], means[1][2]) > means[1][0] + 20):
        failures.append(f"the JPEG disc's pictures' mean colours: {means}")
    listed = subprocess.run(["xorriso", "-indev", records[1]["image"], "-find", "/", "-type", "f"],
                            capture_output=True, text=True, stdin=subprocess.DEVNULL).stdout
    on_disc = sorted(line.strip().strip("'") for line in listed.splitlines() if line.startswith("'"))
    if on_disc != ["/Photos/Photo000.jpg", "/Photos/Photo001.jpg"]:
        failures.append(f"xorriso lists {on_disc} on the JPEG disc")
    else:
        print("the JPEG disc holds", on_disc, "of", next(iter(sizes)), "mean colours", means)


def main(program, edit):
    for tool in TOOLS:
        if not shutil.which(tool):
            print("SKIP:", tool, "is not installed")
            return 0
    failures = []
    with tempfile.TemporaryDirectory() as folder:
        root = os.path.realpath(folder)
        base, control = program_folders(root)
        film, picture, png, sound = make_slide_show(edit, root)
        log, burner_log, tmp = (os.path.join(root, n) for n in ("discwright.log", "woxcdr.log", "tmp"))
        os.mkdir(tmp)
        xvfb, env = start_display(screen="1280x1024x24")
        if not env:
            return 0
        env.update(base, MOVANTO_CAPTURE_DIR=control, MOVANTO_DISCWRIGHT_LOG=log, MOVANTO_WOXCDR_LOG=burner_log,
                   MOVANTO_WOXCDR_IMAGE_ONLY="1", TMPDIR=tmp)
        demo = None
        try:
            demo, frame = start_on_edit_screen(program, env, [film])
            if not frame:
                return report(["xdotool found no main frame within 30 s"])
            shown = open_burn_tab(program, env, control, frame)
            if not shown:
                return report(["the tab Graver did not lead to the disc screen"])
            rect, _, windows = shown
            if not rect:
                return report([f"the burn tab shows no DiscMaker window: {windows}"])
            left, top, right, bottom = rect
            time.sleep(1.0)  # the component follows its window's size on a timer
            # "Diaporama": the button at the tab's bottom left.
            xdo(env, "mousemove", str(left + 60), str(bottom - 25))
            xdo(env, "click", "1")
            done = wait_log(log, r"^Slide-show disc result (-?\d+)$", 120)
            if not done or done.group(1) != "0":
                failures.append("Diaporama: " + (done.group(0) if done else "no result within 120 s") + "; " +
                                (open(log, errors="replace").read()[-600:] if os.path.exists(log) else ""))
            else:
                check_disc(failures, film, picture, png, sound, burner_log)
            # "Disque JPEG" beside it: the pictures of the shown movie as JPEG files in a folder.
            xdo(env, "mousemove", str(left + 170), str(bottom - 25))
            xdo(env, "click", "1")
            done = wait_log(log, r"^JPEG disc result (-?\d+)$", 120)
            if not done or done.group(1) != "0":
                failures.append("Disque JPEG: " + (done.group(0) if done else "no result within 120 s"))
            else:
                check_jpeg_disc(failures, burner_log)
                # Again: the movie's folder is there, so the pictures go to the one with "01".
                xdo(env, "click", "1")
                wait_log(log, r"^JPEG disc result (-?\d+)$(?s:.*)^JPEG disc result (-?\d+)$", 120)
                records = [json.loads(line) for line in open(burner_log)]
                again = records[2]["files"] if len(records) == 3 else None
                if not again or not again[0].rstrip("/").endswith("/Photos01") or \
                        sorted(os.listdir(again[0])) != ["Photo000.jpg", "Photo001.jpg"]:
                    failures.append(f"the second JPEG disc: {records[2:]}")
                else:
                    print("the second JPEG disc's folder:", again[0])
            close_with_alt_f4(env, demo, frame, failures, "after the photo disc")
        finally:
            end_demos([demo] if demo else [], xvfb)
    return report(failures)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2]))
