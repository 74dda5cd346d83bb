#!/usr/bin/python3
"""The style wizard walked as a person does on movanto started as ./run.sh starts it (fresh home
and shared folder, openbox):

1. "Fichier" > "Nouveau film"; the movie's properties import a 12 s clip (ffmpeg: testsrc2, a
   solid red and a solid blue segment, hard cuts at 4 s and 8 s) without a style.
2. The key W opens the wizard (its X window "Reelvana"; a movie of fewer than five tracks first
   asks, "Continuer" goes on). The scene style of the check's style folder is chosen, its preview
   animation (an ffmpeg AVI, half pure green) runs: two captures of its place differ.
3. "Appliquer style (aperçu)" makes the movie; "Appliquer" keeps it; "Fichier" > "Enregistrer
   sous..." saves it. The struct walker reads the first track cut where ffmpeg's
   select='gt(scene,0.3)' sees the cuts, within one frame.
   The preview then shows the frame at the range start (PSNR >= 30 dB against ffmpeg's).
4. Ctrl+Z takes the wizard back in one step: saved again, the first track holds the clip whole.
5. Opened again, two applies, then "Annuler": saved, the movie's objects are those of step 4.

Usage: style_wizard_xvfb.py MOVANTO   (exits 0 with "SKIP" when a tool is missing)"""

import os
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import style_road_xvfb as road_style  # noqa: E402
from style_road_xvfb import rs, road_test, start_display, click_word, opened_by  # noqa: E402

import numpy as np  # noqa: E402
from PIL import Image  # noqa: E402

FRAME = 1.0 / 25


def write_style_with_animation(content):
    road_style.write_style(content)
    folder = os.path.join(content, "VideoEffects", "Styles", "Scenes")
    with open(os.path.join(folder, "style.ini"), "a") as f:
        f.write("\n[Thumbavi]\nfile = preview.avi\n")
    subprocess.run(["ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i",
                    "color=c=red:s=64x48:r=10,hue=h=t*180,format=rgb24,drawbox=x=0:y=0:w=64:h=12:color=0x00FF00:t=fill",
                    "-frames:v", "20", "-c:v", "rawvideo", "-pix_fmt", "bgr24", os.path.join(folder, "preview.avi")],
                   check=True, timeout=60)


def import_clip(road, clip, failures):
    """The properties' import of the clip, answered "Sans style"."""
    if not rs.choose(road.env, road.root, road.frame, "Fichier", "film", failures, "Fichier > Nouveau film"):
        return False
    time.sleep(3.0)
    button, read = rs.find_word(road.env, road.root, rs.menu_bar(road.env, road.root, road.frame), "Edition",
                                "menubar", light=False)
    menu = opened_by(road, rs.centre(button), failures, "the Edition menu") if button else None
    if not menu:
        failures.append(f"the menu bar shows no \"Edition\" menu ({rs.shown(read)})")
        return False
    properties = opened_by(road, (int(menu[0]) + 60, int(menu[3]) - 10), failures, "Propriétés du film...")
    if not properties:
        return False
    time.sleep(1.0)
    page = opened_by(road, click_word(road, properties, "Importer...", failures, "the properties"), failures,
                     "the properties' Importer...", least=60000)
    if not page:
        return False
    time.sleep(1.0)
    choose = click_word(road, page, "Choisir", failures, "the files' page")
    if not choose:
        return False
    rs.click(road.env, *choose)
    if not road_test.type_into_file_dialog(road, "^Importer des fichiers", clip, failures, "the import dialog"):
        return False
    time.sleep(1.5)
    sans, read = rs.find_word(road.env, road.root, road_style.SCREEN, "Sans", "the_style_question")
    if not sans:
        failures.append(f"no question about the style after the files were chosen ({rs.shown(read)})")
        return False
    rs.click(road.env, *rs.centre(sans))
    time.sleep(1.5)
    for box, what in ((page, "the files' page"), (properties, "the properties")):
        ok = click_word(road, box, "OK", failures, what)
        if not ok:
            return False
        rs.click(road.env, *ok)
        time.sleep(2.0)
        road_style.answer_date_question(road)
        time.sleep(2.0)
    return True


def open_wizard(road, failures):
    road.focus()
    rs.xdo(road.env, "key", "w")
    deadline = time.monotonic() + 30
    while time.monotonic() < deadline:
        window = rs.new_window(road.env, "^Reelvana$", timeout=1)
        if window:
            time.sleep(1.5)
            return window
        found, _ = rs.find_word(road.env, road.root, road_style.SCREEN, "Continuer", "few_tracks", attempts=1)
        if found:
            rs.click(road.env, *rs.centre(found))
    failures.append("the key W opened no \"Reelvana\" window")
    return None


def wait_still(road, box):
    """The run is over when the wizard's face holds still for two captures a second apart."""
    face = (slice(box[1], box[3]), slice(box[0], box[2]))
    previous, still, deadline = None, 0, time.monotonic() + 90
    while time.monotonic() < deadline and still < 2:
        time.sleep(1.0)
        now = road.shot("applying").astype(int)[face]
        still = still + 1 if previous is not None and np.abs(now - previous).max() < 8 else 0
        previous = now


def judge_preview(before, after, box, clip, failures):
    """The preview (the right column's picture) shows the movie's frame at the range start: PSNR of
    at least 30 dB against ffmpeg's frame there. The picture is found by its colours (the clip's
    first second is testsrc2's saturated bars; the dialog around it is grey)."""
    # The right column of the wizard, from below the effect controls to above the apply button.
    left, top = box[0] + 380, box[1] + 130
    region_after = after[top:min(top + 270, box[3]), left:min(left + 390, box[2])]
    saturated = (region_after.max(axis=2) - region_after.min(axis=2)) > 150
    rows = np.nonzero(saturated.sum(axis=1) > 100)[0]
    cols = np.nonzero(saturated.sum(axis=0) > 100)[0]
    if len(rows) < 40 or len(cols) < 40:
        failures.append("the preview shows no frame after the apply")
        return
    x0, x1, y0, y1 = cols.min(), cols.max() + 1, rows.min(), rows.max() + 1
    shown = Image.fromarray(region_after[y0:y1, x0:x1].astype(np.uint8))
    raw = subprocess.run(["ffmpeg", "-nostdin", "-v", "error", "-i", clip, "-frames:v", "1", "-f", "rawvideo",
                          "-pix_fmt", "rgb24", "-"], capture_output=True, check=True, timeout=60).stdout
    reference = Image.frombytes("RGB", (320, 240), raw)
    # Both at 64 x 48 by area averaging: the content is judged, not the scalers' edge pixels (a frame
    # a second away scores below 15 dB).
    a = np.asarray(shown.resize((64, 48), Image.BOX)).astype(float)
    b = np.asarray(reference.resize((64, 48), Image.BOX)).astype(float)
    mse = np.mean((a - b) ** 2)
    psnr = 99.0 if mse == 0 else 10 * np.log10(255.0 ** 2 / mse)
    print(f"the preview {x1 - x0}x{y1 - y0} against ffmpeg's first frame: {psnr:.1f} dB")
    if psnr < 30:
        failures.append(f"the preview is not the movie's first frame: {psnr:.1f} dB")


def run(road, clip, failures):
    if not road_test.start_program(road, failures, "the start"):
        return
    if not import_clip(road, clip, failures):
        return
    window = open_wizard(road, failures)
    if not window:
        return
    box = rs.window_rect(road.env, window)
    road.shot("wizard")
    # The animation's place, left of the preview: it changes while the animation plays.
    first = road.shot("animation-1").astype(int)
    time.sleep(0.5)
    second = road.shot("animation-2").astype(int)
    left, top = box[0], box[1]
    area = (slice(top + 78, top + 238), slice(left + 10, left + 370))
    if np.abs(first[area] - second[area]).max() < 40:
        failures.append("the style's animation does not move inside its place")
    before = road.shot("before-apply").astype(int)
    apply = click_word(road, box, "Appliquer", failures, "the wizard's apply button")
    if not apply:
        return
    rs.click(road.env, *apply)
    wait_still(road, box)
    judge_preview(before, road.shot("applied").astype(int), box, clip, failures)
    words, read = rs.find_word(road.env, road.root, (box[0] + 500, box[3] - 40, box[2], box[3]), "Appliquer",
                               "wizard_ok")
    if not words:
        failures.append(f"the wizard shows no \"Appliquer\" button at its foot ({rs.shown(read)})")
        return
    rs.click(road.env, *rs.centre(words))
    deadline = time.monotonic() + 20
    while time.monotonic() < deadline and rs.new_window(road.env, "^Reelvana$", timeout=1):
        time.sleep(0.5)
    path = road_test.save_as(road, "Wizard.OVQ", failures, "Fichier > Enregistrer sous...")
    if not path:
        return
    objects, _ = road_test.walk_movie(path)
    track = sorted((o for o in objects if o[0] == 0), key=lambda o: o[2])
    print("the walker reads the first track", track)
    cuts = road_style.ffmpeg_cuts(clip)
    boundaries = [o[2] for o in track[1:]]
    if len(cuts) != 2 or len(boundaries) < 2 or any(min(abs(b - c) for b in boundaries) > FRAME for c in cuts):
        failures.append(f"the first track's boundaries {boundaries} do not hold ffmpeg's cuts {cuts}")
        print(road.demo.err()[-4000:])
    road.focus()
    rs.xdo(road.env, "key", "ctrl+z")
    time.sleep(2.0)
    again = road_test.save_as(road, "Undone.OVQ", failures, "Fichier > Enregistrer sous... after Ctrl+Z")
    if not again:
        return
    objects, _ = road_test.walk_movie(again)
    track = [o for o in objects if o[0] == 0]
    print("after Ctrl+Z the walker reads the first track", track)
    if len(track) != 1 or abs(track[0][2]) > FRAME or abs(track[0][3] - 12) > FRAME:
        failures.append(f"Ctrl+Z does not give the clip back whole: {track}")
    # Two applies, then "Annuler": the movie is what it was before the wizard opened.
    window = open_wizard(road, failures)
    if not window:
        return
    box = rs.window_rect(road.env, window)
    for n in (1, 2):
        apply = click_word(road, box, "Appliquer", failures, f"the apply button, run {n}")
        if not apply:
            return
        rs.click(road.env, *apply)
        wait_still(road, box)
    words, read = rs.find_word(road.env, road.root, (box[0] + 500, box[3] - 40, box[2], box[3]), "Annuler",
                               "wizard_cancel")
    if not words:
        failures.append(f"the wizard shows no \"Annuler\" button at its foot ({rs.shown(read)})")
        return
    rs.click(road.env, *rs.centre(words))
    deadline = time.monotonic() + 20
    while time.monotonic() < deadline and rs.new_window(road.env, "^Reelvana$", timeout=1):
        time.sleep(0.5)
    cancelled = road_test.save_as(road, "Cancelled.OVQ", failures, "Fichier > Enregistrer sous... after Annuler")
    if not cancelled:
        return
    before, _ = road_test.walk_movie(again)
    after, _ = road_test.walk_movie(cancelled)
    print("after two applies and Annuler the walker reads", after)
    if sorted(after) != sorted(before):
        failures.append(f"Annuler does not give back the movie of the opening: {after} against {before}")


def main(program):
    for tool in road_style.TOOLS:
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
        content = os.path.join(env["MOVANTO_SHARED_DIR"], "ORVEL", "movanto")
        os.makedirs(content, exist_ok=True)
        write_style_with_animation(content)
        road = road_test.Road(program, root, env)
        os.makedirs(road.films)
        clip = os.path.join(root, "media", "scenes.avi")
        road_style.make_clip(clip)
        wm = subprocess.Popen(["openbox"], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            run(road, clip, failures)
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
    if len(sys.argv) != 2:
        print(__doc__)
        sys.exit(2)
    sys.exit(main(sys.argv[1]))
