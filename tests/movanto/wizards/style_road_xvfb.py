#!/usr/bin/python3
"""A video style applied from the movie's properties, walked as a person does on movanto started as
./run.sh starts it (fresh home and shared folder, openbox):

1. "Fichier" > "Nouveau film", then "Edition" > "Propriétés du film...": "Paramètres du film".
2. Its "Importer..." opens the files' page; "Choisir les fichiers..." takes a 12 s clip (ffmpeg:
   testsrc2, then a solid red and a solid blue segment, hard cuts at 4 s and 8 s, a 1 kHz tone);
   the question answered "Avec le style" ticks "Appliquer le style vidéo :" beside the scene
   style (python configparser, one "cut" transition entry, no music) in the style folder of the
   check's installation ("StyleDirectory" default: the content folder's "VideoEffects/Styles/"); OK and OK; Ctrl+S saves the movie.
3. The struct walker reads the first track's clips: their boundaries lie where ffmpeg's
   select='gt(scene,0.3)',showinfo sees the cuts, within one frame, and they cover the 12 s.

With MOVANTO_EXPORT given, the same road takes the music style (a bar entry, cut transitions; its
music a sox click track at 120 BPM as Ogg with its bars in its comments, in the installation's
style music folder) over three such clips chosen at once; the saved movie exported to WAVE by
movanto-export is as long as the movie (soxi), fades out (sox stats), and its clips are one bar
long with aubioonset hearing the bar's click at every cut (style_music_check.py's judges).

Usage: style_road_xvfb.py MOVANTO [MOVANTO_EXPORT]   (exits 0 with "SKIP" when a tool is missing)"""

import configparser
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROAD = os.path.join(os.path.dirname(os.path.dirname(HERE)), "road")
sys.path.insert(0, ROAD)
sys.path.insert(0, os.path.join(os.path.dirname(ROAD), "tools"))

import road_screen as rs  # noqa: E402
sys.path.insert(0, HERE)
import style_music_check as music_check  # noqa: E402
import road_test  # noqa: E402
from xvfb_support import start_display, wait_for  # noqa: E402

TOOLS = ("Xvfb", "openbox", "xdotool", "xwininfo", "import", "ffmpeg", "tesseract")
FRAME = 1.0 / 25
STYLE = "Scènes"


def make_clip(path):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    subprocess.run(
        ["ffmpeg", "-nostdin", "-v", "error", "-y",
         "-f", "lavfi", "-i", "testsrc2=size=320x240:rate=25:duration=4",
         "-f", "lavfi", "-i", "color=c=red:size=320x240:rate=25:duration=4",
         "-f", "lavfi", "-i", "color=c=blue:size=320x240:rate=25:duration=4",
         "-f", "lavfi", "-i", "sine=frequency=1000:sample_rate=48000:duration=12",
         "-filter_complex", "[0:v][1:v][2:v]concat=n=3:v=1:a=0[v]",
         "-map", "[v]", "-map", "3:a", "-c:v", "mjpeg", "-q:v", "3", "-c:a", "pcm_s16le", path],
        check=True, timeout=120)


def ffmpeg_cuts(path):
    r = subprocess.run(["ffmpeg", "-nostdin", "-v", "info", "-i", path, "-vf", "select='gt(scene,0.3)',showinfo",
                        "-an", "-f", "null", "-"], capture_output=True, text=True, timeout=120)
    return [float(t) for t in re.findall(r"pts_time:([0-9.]+)", r.stderr)]


def write_music_style(content):
    folder = os.path.join(content, "VideoEffects", "Styles", "Musique")
    music = os.path.join(content, "Reelvana Musique")
    os.makedirs(music)
    music_check.write_style(folder, {"Style": {"name": "Musique"}, "Sound": {"file": "clicks.ogg"},
                                     "1": {"name": "Barres", "type": "13", "minlength": "1"},
                                     "2": {"name": "Coupe", "type": "4", "file1": "cut"}})
    music_check.make_click_track(music, content)


def write_style(content):
    folder = os.path.join(content, "VideoEffects", "Styles", "Scenes")
    os.makedirs(folder)
    ini = configparser.ConfigParser()
    ini.optionxform = str
    ini["Style"] = {"name": STYLE}
    ini["1"] = {"name": "Coupe", "type": "4", "file1": "cut"}
    with open(os.path.join(folder, "style.ini"), "w") as f:
        ini.write(f)


def click_word(road, box, word, failures, what):
    found, read = rs.find_word(road.env, road.root, box, word, what.replace(" ", "_").replace("'", ""))
    if not found:
        failures.append(f"{what}: no \"{word}\" in {box} ({rs.shown(read)})")
        return None
    return rs.centre(found)


def opened_by(road, point, failures, what, least=20000):
    """The box of what a click at the point opened (a menu, a dialog: a change of the screen of at
    least `least` pixels), or None within 10 s."""
    if not point:
        return None
    name = what.replace(" ", "_").replace("'", "")
    before = rs.screen(road.env, road.root, name + "-before.png")
    rs.xdo(road.env, "mousemove", str(int(point[0])), str(int(point[1])))
    time.sleep(0.3)
    rs.xdo(road.env, "mousedown", "1")
    time.sleep(0.2)
    rs.xdo(road.env, "mouseup", "1")
    deadline = time.monotonic() + 10
    while time.monotonic() < deadline:
        time.sleep(0.4)
        box = rs.changed_box(before, rs.screen(road.env, road.root, name + "-after.png"))
        if box and (box[2] - box[0]) * (box[3] - box[1]) >= least:
            time.sleep(0.8)
            return rs.changed_box(before, rs.screen(road.env, road.root, name + "-after.png"))
    failures.append(f"{what}: the click at {point} opened nothing")
    return None


SCREEN = (0, 0, 1280, 1024)


def answer_date_question(road):
    """The movie without a date asks whether to go on without one: "Appliquer", its default button."""
    found, _ = rs.find_word(road.env, road.root, SCREEN, "Impossible", "date_question", attempts=1)
    if found:
        rs.xdo(road.env, "key", "Return")


def wait_for_properties(road, left):
    """True once at most `left` windows titled "Paramètres du film" show (the properties, their
    files' page), within two minutes, a date question answered meanwhile."""
    for _ in range(12):
        if rs.windows_closed(road.env, "^Param.*tres du film", 10, left):
            return True
        answer_date_question(road)
    return False


def run(road, clip, failures, export=None):
    if not road_test.start_program(road, failures, "the start"):
        return
    if not rs.choose(road.env, road.root, road.frame, "Fichier", "film", failures, "Fichier > Nouveau film"):
        return
    time.sleep(3.0)
    # "Propriétés du film..." is the menu's last entry (its words stand in entries above it too).
    button, read = rs.find_word(road.env, road.root, rs.menu_bar(road.env, road.root, road.frame), "Edition",
                                "menubar", light=False)
    menu = opened_by(road, rs.centre(button), failures, "the Edition menu") if button else None
    if not menu:
        failures.append(f"the menu bar shows no \"Edition\" menu ({rs.shown(read)})")
        return
    properties = opened_by(road, (int(menu[0]) + 60, int(menu[3]) - 10), failures, "Propriétés du film...")
    if not properties:
        return
    time.sleep(1.0)
    importer = click_word(road, properties, "Importer...", failures, "the properties")
    page = opened_by(road, importer, failures, "the properties' Importer...", least=60000)
    road.shot("after-importer")
    if not page:
        return
    time.sleep(1.0)
    choose = click_word(road, page, "Choisir", failures, "the files' page")
    if not choose:
        return
    rs.click(road.env, *choose)
    typed = " ".join(f'"{c}"' for c in clip) if isinstance(clip, list) else clip
    if not road_test.type_into_file_dialog(road, "^Importer des fichiers", typed, failures, "the import dialog"):
        return
    time.sleep(1.5)
    road.shot("after-file-dialog")
    # The question after the first files: "Avec le style" ticks "Appliquer le style vidéo :".
    # Its text names "Avec le style" too: the button is the one left of "Sans style".
    sans, read = rs.find_word(road.env, road.root, SCREEN, "Sans", "the_style_question")
    if not sans:
        failures.append(f"no question about the style after the files were chosen ({rs.shown(read)})")
        return
    rs.click(road.env, int(sans[0]) - 45, int((sans[1] + sans[3]) / 2))
    time.sleep(1.5)
    road.shot("files-page")
    ok = click_word(road, page, "OK", failures, "the files' page")
    if not ok:
        return
    rs.click(road.env, *ok)
    time.sleep(2.0)
    answer_date_question(road)
    # The files' page bears the properties' title: the properties answer their OK once it is gone.
    if not wait_for_properties(road, 1):
        failures.append("the files' page stayed open two minutes after its OK")
        return
    time.sleep(2.0)
    road.shot("after-files-page")
    ok = click_word(road, properties, "OK", failures, "the properties")
    if ok:
        rs.click(road.env, *ok)
    time.sleep(2.0)
    answer_date_question(road)
    # The style is applied before the properties close: on a slow machine that takes a while, and
    # the menu bar answers only then.
    if not wait_for_properties(road, 0):
        failures.append("the movie's properties stayed open two minutes after their OK")
        return
    time.sleep(3.0)
    path = road_test.save_as(road, "Style.OVQ", failures, "Fichier > Enregistrer sous...")
    if not path:
        return
    if export:
        judge_music(road, export, path, failures)
        return
    objects, _ = road_test.walk_movie(path)
    print("the walker reads", objects)
    first = sorted((o for o in objects if o[0] == 0), key=lambda o: o[2])
    cuts = ffmpeg_cuts(clip)
    print("ffmpeg sees the cuts at", cuts)
    boundaries = [o[2] for o in first[1:]]
    if len(cuts) != 2 or len(boundaries) != 2 or any(abs(b - c) > FRAME for b, c in zip(boundaries, cuts)):
        failures.append(f"the first track's boundaries {boundaries} are not ffmpeg's cuts {cuts}")
    if not first or abs(first[0][2]) > FRAME or abs(first[-1][3] - 12) > FRAME:
        failures.append(f"the clips do not cover the 12 s: {first}")


def judge_music(road, export, path, failures):
    """The saved movie's first track read by the struct walker, its WAVE export judged as the
    headless check judges it."""
    objects, _ = road_test.walk_movie(path)
    first = sorted((o for o in objects if o[0] == 0), key=lambda o: o[2])
    print("the walker reads the first track", first)
    if not first:
        failures.append("the saved movie holds no clips on its first track")
        return
    rate = music_check.RATE
    pieces = [(round(o[2] * rate), round(o[3] * rate)) for o in first]
    wav = os.path.join(os.path.dirname(path), "Style.wav")
    if not music_check.export(export, os.path.dirname(path), path, wav):
        failures.append("movanto-export could not write the saved movie as WAVE")
        return
    if music_check.judge_music_export(wav, pieces, pieces[-1][1]) != 0:
        failures.append("the music style's export is not what the style asks (see above)")


def main(program, export=None):
    for tool in TOOLS:
        if not shutil.which(tool):
            print("SKIP:", tool, "is not installed")
            return 0
    failures = []
    with tempfile.TemporaryDirectory() as root:
        xvfb, env = start_display(screen="1280x1024x24")
        if not env:
            return 0
        for name in ("XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "MOVANTO_CAPTURE_DIR", "MOVANTO_AUDIO"):
            env.pop(name, None)
        env.update(HOME=os.path.join(root, "home"), MOVANTO_SHARED_DIR=os.path.join(root, "shared"),
                   XDG_RUNTIME_DIR=os.path.join(root, "run"), MOVANTO_AUDIO="null")
        os.makedirs(env["XDG_RUNTIME_DIR"], 0o700)
        # The installation's content folder, as the first run makes it in the machine-wide store.
        content = os.path.join(env["MOVANTO_SHARED_DIR"], "ORVEL", "movanto")
        os.makedirs(content, exist_ok=True)
        if export:
            write_music_style(content)
        else:
            write_style(content)
        road = road_test.Road(program, root, env)
        os.makedirs(road.films)
        if export:
            clip = [os.path.join(root, "media", f"clip{i}.avi") for i in (1, 2, 3)]
            for c in clip:
                make_clip(c)
        else:
            clip = os.path.join(root, "media", "scenes.avi")
            make_clip(clip)
        wm = subprocess.Popen(["openbox"], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            run(road, clip, failures, export)
            if road.demo and not road.running():
                failures.append(f"the program ended with {road.demo.returncode}: {road.demo.err()[-600:]}")
        finally:
            keep = os.environ.get("MOVANTO_KEEP_CAPTURES")
            if keep:
                os.makedirs(keep, exist_ok=True)
                for name in os.listdir(root):
                    if name.endswith(".png"):
                        shutil.copy(os.path.join(root, name), keep)
            if road.demo:
                road.demo.stop()
            wm.terminate()
            wm.wait()
            xvfb.terminate()
            xvfb.wait()
    for f in failures:
        print("FAIL:", f)
    print("ok" if not failures else f"{len(failures)} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    if len(sys.argv) not in (2, 3):
        print(__doc__)
        sys.exit(2)
    sys.exit(main(sys.argv[1], sys.argv[2] if len(sys.argv) == 3 else None))
