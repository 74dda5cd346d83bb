#!/usr/bin/python3
"""The title editor through titledemo on movies movanto-edit made from an ffmpeg picture, checked
from outside.

1. On an X server of its own: titledemo on a movie with a black picture and a title; xdotool
   clicks into the editor's text, selects all, types "Bonjour" and clicks OK. The saved movie,
   walked chunk by chunk with struct, holds one title whose text unrtf reads as "Bonjour"; the
   frame movanto-edit renders of it shows the text's glyph columns where PIL's "Bonjour" in
   Liberation Sans at the title's pixel size, narrowed to the frame's pixel aspect, has them,
   within 1 pixel. Cancel on a new title saves
   no movie and leaves no title.
2. Headless, the font dialog answered with Liberation Serif, 36 points, bold: unrtf --html of the
   saved text shows that face, size 36 and bold.
3. Headless, a template folder Python writes: "KVOR" forms whose "ISBJ" subjects are "A:B" and
   "A: C", and ImageMagick JPEGs of 48x36 and 30x20 in "Icons": the list titledemo writes out from
   the control shows group "A" with rows "B" and "C"; the 30x20 thumbnail stands at x = 9, y = 0 on
   the list's background colour (numpy), and on the selected colour in the selected image.
4. Headless, an MP3 and an Ogg song from ffmpeg, tagged by mutagen and vorbiscomment, under a
   title: the audio information (its dialog answered OK with its box ticked) writes
   "artist\\ntitle (duration)" with ffprobe's duration as the time code (unrtf --text) for the MP3's
   ID3v2 tags; the Ogg song's comments are no tags the movie reads, and its title keeps its text.

Usage: titledemo_editor_check.py TITLEDEMO MOVANTO_EDIT [STEP...]   (steps "typed", "font", "presets",
"audio" by default; "frame" is the typed title's rendered frame beside PIL; exits 0 with "SKIP" when
a tool is missing)
"""
import configparser
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import time

import numpy as np
from PIL import Image, ImageDraw, ImageFont

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tools"))
sys.path.insert(0, os.path.join(HERE, "..", "..", "platform", "win32", "scripts"))
from check_title_text import column_runs, trimmed  # noqa: E402
from movanto_title_command_xvfb import saved_titles, walk  # noqa: E402
from xvfb_support import report, start_display, wait_for  # noqa: E402

DEMO, EDIT = sys.argv[1], sys.argv[2]
SANS = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf"
FONT_COMMAND, AUDIO_COMMAND = 399, 402
# The standard template's text: 48 points.
POINTS = 48
failures = []


def run(command, env=None, timeout=120, **options):
    return subprocess.run(command, env=env, timeout=timeout, capture_output=True, text=True, **options)


def headless():
    return dict(os.environ, MOVANTO_HEADLESS="1")


def picture_movie(root, name, colour="black"):
    """A movie of four tracks with a 320x240 ffmpeg picture of the colour at its start."""
    picture, film = os.path.join(root, name + ".bmp"), os.path.join(root, name + ".OVQ")
    run(["ffmpeg", "-loglevel", "error", "-y", "-f", "lavfi", "-i", f"color=c={colour}:s=320x240", "-frames:v", "1",
         picture], check=True)
    made = run([EDIT, "new:4", "-", "--save", film], env=headless(), input=f"place-picture {picture} 0 0\n")
    if made.returncode:
        failures.append(f"movanto-edit made no movie: {made.stderr}")
        return None
    return film


def demo(args, env=None):
    return run([DEMO, *args], env=env or headless(), timeout=180)


def texts_of(path, html=False):
    """The titles' RTF texts of a saved movie as unrtf shows them (--text or --html)."""
    data = open(path, "rb").read()
    out = []
    for ckid, kind, payload, size in walk(data, 0, len(data), []):
        if ckid == b"LIST" and kind == b"objs":
            inner = walk(data, payload + 4, payload + size, [])
            ids = [c[0] for c in inner]
            if b"titl" in ids and b"ttxt" in ids:
                _, _, at, n = inner[ids.index(b"ttxt")]
                with tempfile.NamedTemporaryFile(suffix=".rtf") as f:
                    f.write(data[at:at + n])
                    f.flush()
                    out.append(run(["unrtf", "--html" if html else "--text", f.name]).stdout)
    return out


def glyph_columns(film, root):
    """The frame of the movie at 1 s against PIL's "Bonjour": the differences found."""
    png = os.path.join(root, "frame.png")
    r = run([EDIT, film, "-", "--save", os.path.join(root, "frame.OVQ"), "--frame", "1s", png], env=headless(),
            input="")
    if r.returncode:
        return [f"movanto-edit --frame failed: {r.stderr}"]
    rgb = np.asarray(Image.open(png).convert("RGB")).astype(int)
    height = rgb.shape[0]
    ours = rgb.mean(axis=2) > 128
    # The rich edit's points at the frame's height: 180 lines make a point, at 96 pixels an inch.
    pixels = round(POINTS * height / 180 * 96 / 72)
    font = ImageFont.truetype(SANS, pixels, layout_engine=ImageFont.Layout.BASIC)
    theirs = Image.new("L", (rgb.shape[1] * 2, pixels * 2), 0)
    ImageDraw.Draw(theirs).text((10, 10), "Bonjour", font=font, fill=255)
    # The movie's 4:3 picture on the frame's pixels: the title is drawn with square pixels and
    # then narrowed to the frame's pixel aspect, as PIL's drawing is here.
    narrow = (rgb.shape[1] / height) / (4 / 3)
    theirs = theirs.resize((round(theirs.width * narrow), theirs.height), Image.LANCZOS)
    theirs = np.asarray(theirs) > 128
    box_ours, box_theirs = trimmed(ours), trimmed(theirs)
    if box_ours is None:
        return ["the frame shows no text"]
    a = column_runs(ours[box_ours[0]:box_ours[1] + 1], box_ours[2])
    b = column_runs(theirs, box_theirs[2])
    print(f"frame {rgb.shape[1]}x{height}, {pixels} px: glyph columns {a}")
    if len(a) != len(b):
        return [f"glyph column runs {a} and PIL's {b}"]
    return [f"glyph columns {x} and PIL's {y}" for x, y in zip(a, b) if abs(x[0] - y[0]) > 1 or abs(x[1] - y[1]) > 1]


def check_typed_text(root, frame=False):
    film = picture_movie(root, "picture")
    if not film:
        return
    titled = os.path.join(root, "titled.OVQ")
    r = demo(["--edit", film, "--save", titled])
    if r.returncode or "titles 1" not in r.stdout:
        failures.append(f"the new title was not saved: {r.stdout} {r.stderr}")
        return
    xvfb, env = start_display(screen="1280x1024x24")
    if not env:
        return
    try:
        for cancel in (False,) if frame else (False, True):
            control = os.path.join(root, "control-cancel" if cancel else "control")
            out = os.path.join(root, "cancelled.OVQ" if cancel else "typed.OVQ")
            # Cancel on a new title: the picture's movie, which has none.
            p = subprocess.Popen([DEMO, "--edit", film if cancel else titled, "--save", out, "--control-dir", control],
                                 env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
            if not wait_for(os.path.join(control, "ready"), 60):
                p.kill()
                failures.append(f"the editor did not open: {p.communicate()[1][-800:]}")
                continue
            places = {}
            for line in open(os.path.join(control, "ready")):
                name, *rect = line.split()
                places[name] = [int(v) for v in rect]

            def click(name):
                left, top, right, bottom = places[name]
                run(["xdotool", "mousemove", str((left + right) // 2), str((top + bottom) // 2), "click", "1"], env=env)

            run(["xdotool", "search", "--sync", "--onlyvisible", "--name", "diteur de titres"], env=env, timeout=30)
            time.sleep(0.5)
            if cancel:
                click("cancel")
            else:
                click("edit")
                run(["xdotool", "key", "ctrl+a"], env=env)
                run(["xdotool", "type", "--delay", "30", "Bonjour"], env=env)
                time.sleep(0.6)
                click("ok")
            try:
                stdout, stderr = p.communicate(timeout=60)
            except subprocess.TimeoutExpired:
                p.kill()
                stdout, stderr = p.communicate()
                failures.append(f"titledemo did not end after {'Cancel' if cancel else 'OK'}")
            if cancel:
                if os.path.exists(out) or "titles 0" not in stdout:
                    failures.append(f"Cancel on a new title saved or kept one: {stdout}")
                continue
            if p.returncode or not os.path.exists(out):
                failures.append(f"OK saved no movie: {stdout} {stderr[-800:]}")
                continue
            texts, _ = saved_titles(out)
            if texts != ["Bonjour"]:
                failures.append(f"unrtf reads the saved titles as {texts}")
            if frame:
                failures.extend(glyph_columns(out, root))
    finally:
        xvfb.terminate()
        xvfb.wait()


def check_font_dialog(root):
    film = picture_movie(root, "font")
    if not film:
        return
    out = os.path.join(root, "font-out.OVQ")
    r = demo(["--edit", film, "--save", out, "--answer-font", "Liberation Serif|36|700|0|0|0|0",
              "--press", str(FONT_COMMAND)])
    if r.returncode or not os.path.exists(out):
        failures.append(f"the font run saved nothing: {r.stdout} {r.stderr}")
        return
    html = texts_of(out, html=True)
    if len(html) != 1:
        failures.append(f"the font run saved {len(html)} titles")
        return
    for want in ("Liberation Serif", "font-size:36pt", "<b>"):
        if want not in html[0]:
            failures.append(f"unrtf --html shows no {want!r}: {html[0][-600:]}")


def template(subject):
    """A "KVOR" form whose first chunk is the subject's "ISBJ", then a chunk of its own."""
    isbj = subject.encode("cp1252") + b"\0"
    body = b"ISBJ" + struct.pack("<I", len(isbj)) + isbj + (b"\0" if len(isbj) & 1 else b"")
    body += b"STFX" + struct.pack("<I", 4) + b"\0\0\0\0"
    form = b"KVOR" + body
    return b"RIFF" + struct.pack("<I", len(form)) + form


def check_preset_list(root):
    folder = os.path.join(root, "templates", "mine")
    icons = os.path.join(folder, "Icons")
    os.makedirs(icons)
    for name, subject in (("b", "A:B"), ("c", "A: C")):
        with open(os.path.join(folder, name + ".tfx"), "wb") as f:
            f.write(template(subject))
    # A red 48x36 one and a green 30x20 one.
    for name, size, colour in (("b", "48x36", "#ff0000"), ("c", "30x20", "#00ff00")):
        r = run(["convert", "-size", size, "xc:" + colour, "-quality", "100", os.path.join(icons, name + ".jpg")])
        if r.returncode:
            failures.append(f"ImageMagick made no thumbnail: {r.stderr}")
            return
    film = picture_movie(root, "presets")
    if not film:
        return
    # A title from the standard template first; the editor then opens on it with the folder's list.
    titled = os.path.join(root, "presets-titled.OVQ")
    r = demo(["--edit", film, "--save", titled])
    if r.returncode or not os.path.exists(titled):
        failures.append(f"no title for the preset list: {r.stdout} {r.stderr[-600:]}")
        return
    shots = os.path.join(root, "thumbnails")
    r = demo(["--edit", titled, "--templates", os.path.join(root, "templates"), "--thumbnails", shots, "--cancel"])
    listing = os.path.join(shots, "presets.txt")
    if not os.path.exists(listing):
        failures.append(f"titledemo wrote no preset list: {r.stdout} {r.stderr}")
        return
    lines = open(listing).read().splitlines()
    shown = [l.split("|")[0] for l in lines]
    if shown != ["group A", "row B", "row C"]:
        failures.append(f"the preset list shows {shown}")
        return
    rows = {l.split("|")[0][4:]: l.split("|") for l in lines if l.startswith("row ")}
    # The list's colours: the staged skin's background and selected colour, or their defaults.
    background, selected = (0, 0, 0), (255, 214, 146)
    skin = os.path.join(os.path.dirname(os.path.abspath(DEMO)), "..", "share", "movanto", "Bitmaps", "woxgui.4.0",
                        "CVideoTitle.ini")
    look = configparser.ConfigParser(interpolation=None, strict=False)
    look.read(skin, encoding="latin-1")
    if look.has_section("initialization"):
        values = look["initialization"]
        if "woxtlc_preset_bkgcolor" in values:
            background = tuple(int(v) for v in values["woxtlc_preset_bkgcolor"].split(","))
        if "woxtlc_preset_textcolortitleselected" in values:
            selected = tuple(int(v) for v in values["woxtlc_preset_textcolortitleselected"].split(","))
    for row, (name, _, normal, chosen) in rows.items():
        for path, ground in ((normal, background), (chosen, selected)):
            px = np.asarray(Image.open(path).convert("RGB")).astype(int)
            if px.shape != (36, 48, 3):
                failures.append(f"{row}: thumbnail of {px.shape}")
                continue
            if row == "B":
                if np.abs(px - (255, 0, 0)).max() > 40:
                    failures.append(f"B: the 48x36 picture is not shown whole in {os.path.basename(path)}")
                continue
            inside = px[0:20, 9:39]
            outside = np.ones((36, 48), bool)
            outside[0:20, 9:39] = False
            if np.abs(inside - (0, 255, 0)).max() > 40:
                failures.append(f"C: the 30x20 picture is not at x 9, y 0 in {os.path.basename(path)}")
            if np.abs(px[outside] - ground).max() > 0:
                failures.append(f"C: the rest of {os.path.basename(path)} is not {ground}")


def check_audio_information(root):
    python = "/usr/bin/python3"
    for tool in ("vorbiscomment", "ffprobe"):
        if not shutil.which(tool):
            print(f"SKIP audio information: {tool} is not installed")
            return
    if run([python, "-c", "import mutagen"]).returncode:
        print("SKIP audio information: mutagen is not installed")
        return
    for ext in ("mp3", "ogg"):
        song = os.path.join(root, "chanson." + ext)
        codec = ["-c:a", "libvorbis"] if ext == "ogg" else []
        run(["ffmpeg", "-loglevel", "error", "-y", "-f", "lavfi", "-i", "sine=d=3.4", "-ac", "2", *codec, song],
            check=True)
        if ext == "mp3":
            run([python, "-c", "import sys; from mutagen.easyid3 import EasyID3; from mutagen.id3 import ID3; "
                 "ID3().save(sys.argv[1]); t = EasyID3(sys.argv[1]); t['title'] = 'Chanson'; "
                 "t['artist'] = 'Artiste'; t['album'] = 'Album'; t.save()", song], check=True)
        else:
            run(["vorbiscomment", "-w", "-t", "TITLE=Chanson", "-t", "ARTIST=Artiste", "-t", "ALBUM=Album", song],
                check=True)
        seconds = float(run(["ffprobe", "-v", "quiet", "-show_entries", "format=duration", "-of", "csv=p=0", song],
                            check=True).stdout)
        film = os.path.join(root, f"song-{ext}.OVQ")
        made = run([EDIT, "new:4", "-", "--save", film], env=headless(), input=f"place {song} 1 0\n")
        if made.returncode:
            failures.append(f"{ext}: movanto-edit placed no song: {made.stderr}")
            continue
        out = os.path.join(root, f"song-{ext}-out.OVQ")
        r = demo(["--edit", film, "--at", "0.5", "--save", out, "--press", str(AUDIO_COMMAND)])
        texts = texts_of(out) if os.path.exists(out) else []
        if len(texts) != 1:
            failures.append(f"{ext}: the run saved {len(texts)} titles: {r.stdout} {r.stderr[-600:]}")
            continue
        lines = [l.strip() for l in texts[0].splitlines() if l.strip() and not l.startswith(("###", "---"))]
        # The movie's tags are the model's ID3v2 tags: an Ogg song's comments give no audio
        # information, and the title keeps its text.
        want = ["Artiste", "Chanson (00:00:%02d)" % int(seconds)] if ext == "mp3" else ["Titre"]
        if lines != want:
            failures.append(f"{ext}: unrtf reads {lines}, not {want} (ffprobe: {seconds} s)")


def main():
    for tool in ("ffmpeg", "unrtf", "convert"):
        if not shutil.which(tool):
            print(f"SKIP: {tool} is not installed")
            return 0
    with tempfile.TemporaryDirectory() as root:
        # The demo's settings and shared folders of its own.
        os.environ.update(HOME=os.path.join(root, "home"), XDG_CONFIG_HOME=os.path.join(root, "config"),
                          MOVANTO_SHARED_DIR=os.path.join(root, "shared"))
        steps = {"typed": check_typed_text, "font": check_font_dialog, "presets": check_preset_list,
                 "audio": check_audio_information, "frame": lambda here: check_typed_text(here, frame=True)}
        for name in sys.argv[3:] or ["typed", "font", "presets", "audio"]:
            step = steps[name]
            here = os.path.join(root, name)
            os.makedirs(here)
            before = len(failures)
            step(here)
            print(name, "ok" if len(failures) == before else "failed")
    return report(failures)


if __name__ == "__main__":
    sys.exit(main())
