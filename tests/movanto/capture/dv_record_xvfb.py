#!/usr/bin/python3
"""Runs movanto as a person starts it (fresh home, openbox) with a DV camcorder whose tape is a
20 s PAL DV file from ffmpeg (MOVANTO_DV_TAPE), and records a take from the tape: the import
screen's « Enregistrement » and « Vid. numérique » open "Enregistrement DV" with its transport
buttons; typing 00:00:05:00 and "Rechercher position" moves the head to frame 125; with
"Enregistrement audio" and "Démarrer automatiquement le périphérique" ticked, « Enregistrer »,
about 3 s later « Arrêter », « OK ». The take on disk is then a type-1 DV AVI (the RIFF walker
finds one 'iavs' stream, ffprobe reads dvvideo 720x576 at 25 and PCM at 48 kHz) whose frame k is
the tape's frame 125 + k, its separate wave file the tape's sound over those frames (numpy) and
its ".H0" numpy's block peaks (dv_type1_check.py); the program's log says the take stays on disk.
After the take the preview shows the playing tape again: the screen's preview area, and the
still picture « Instantané ! » writes, each look like a tape frame after the take
(dv_snapshot_check.py: the best of ffmpeg's frames, PSNR).

With --fat32 the capture folder is a loop-mounted FAT32 volume (mkfs.vfat), whose files cannot
pass 0xFF000000 bytes: the take goes into lettered split files from "A" ("Capture DVA.AVI"), no
file of the plain name is written, the "A" file holds the frames from 125 on as above, and no
lettered file under 100 KiB is left.

Usage: dv_record_xvfb.py MOVANTO [--fat32]   (exits 0 with "SKIP" when a tool is missing or the
volume cannot be mounted)"""
import configparser
import glob
import os
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
TESTS = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(TESTS, "road"))
sys.path.insert(0, os.path.join(TESTS, "tools"))
sys.path.insert(0, HERE)

from capture_dialog_xvfb import click_rect, dialog_controls, window_named  # noqa: E402
from movanto_layout_start_xvfb import layout_windows  # noqa: E402
from movanto_mainframe_xvfb import start, xdo  # noqa: E402
from xvfb_support import report, start_display  # noqa: E402

TOOLS = ("Xvfb", "openbox", "xdotool", "ffmpeg", "ffprobe", "import")
IMPORT = 0x80  # the import screen's layout window
CHOICE_DIGITAL = 1015
TRANSPORT = (197, 198, 199, 200, 201, 202, 203)
RECORD, STOP_RECORD, SECONDS, SEEK, AUDIO, AUTO = 106, 110, 970, 399, 961, 1202
SNAPSHOT, PREVIEW_AREA = 1018, 1250
PREVIEW = (360, 288)
# The display mode keeps the picture's 4:3 in the preview's rectangle: 360x270, bars above and below.
SHOWN = (360, 270)
FRAME = 144000


def preview_matches(picture, tape):
    r = subprocess.run([sys.executable, os.path.join(HERE, "dv_snapshot_check.py"), picture, tape, "150", "499"],
                       capture_output=True, text=True, timeout=300)
    return r.returncode == 0, r.stdout.strip()


def preview_after_take(env, root, tape, controls):
    """The preview area on the screen and the still picture: frames of the tape after the take."""
    from PIL import Image
    failures = []
    if PREVIEW_AREA not in controls or SNAPSHOT not in controls:
        return ["the dialog has no preview area or « Instantané ! »"]
    box = controls[PREVIEW_AREA][1]
    left = box[0] + max(0, (box[2] - box[0] - PREVIEW[0]) // 2)
    top = box[1] + max(0, (box[3] - box[1] - PREVIEW[1]) // 2)
    click_rect(env, controls[SNAPSHOT][1])
    deadline, pictures = time.monotonic() + 30, []
    while time.monotonic() < deadline and not pictures:
        pictures = glob.glob(os.path.join(root, "**", "Capture DV*.jpg"), recursive=True)
        time.sleep(0.3)
    if not pictures:
        return ["« Instantané ! » wrote no picture"]
    time.sleep(0.5)
    ok, said = preview_matches(pictures[0], tape)
    print("the still picture:", said)
    if not ok:
        failures.append("the still picture is no frame of the tape after the take: " + said)
    shot, crop = os.path.join(root, "screen.png"), os.path.join(root, "preview.png")
    deadline, ok, said = time.monotonic() + 15, False, ""
    while time.monotonic() < deadline and not ok:
        subprocess.run(["import", "-window", "root", shot], env=env, capture_output=True, timeout=60)
        if os.path.exists(shot):
            bar = (PREVIEW[1] - SHOWN[1]) // 2
            Image.open(shot).convert("RGB").crop((left, top + bar, left + SHOWN[0], top + bar + SHOWN[1])).save(crop)
            ok, said = preview_matches(crop, tape)
        time.sleep(0.3)
    print("the preview area after the take:", said)
    if not ok and os.environ.get("MOVANTO_KEEP_SCREEN"):
        shutil.copy(shot, os.environ["MOVANTO_KEEP_SCREEN"])
    if not ok:
        failures.append("the preview area shows no frame of the tape after the take: " + said)
    return failures


def dv_display(root, tape):
    """A display and the program's surroundings for a camcorder whose tape is TAPE: (xvfb, env, control)."""
    xvfb, env = start_display(screen="1280x1024x24")
    if not env:
        return xvfb, None, None
    for name in ("XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "MOVANTO_AUDIO"):
        env.pop(name, None)
    control = os.path.join(root, "control")
    os.makedirs(control)
    env.update(HOME=os.path.join(root, "home"), MOVANTO_SHARED_DIR=os.path.join(root, "shared"),
               XDG_RUNTIME_DIR=os.path.join(root, "run"), MOVANTO_CAPTURE_DIR=control, MOVANTO_DV_TAPE=tape)
    os.makedirs(env["XDG_RUNTIME_DIR"], 0o700)
    return xvfb, env, control


def open_record_dialog(program, env, control, failures):
    """The program started, « Enregistrement » and « Vid. numérique » clicked: (demo, dialog, controls) with
    the transport buttons shown, or (demo, None, None) with the failure noted."""
    demo, frame = start(program, env)
    if not frame:
        failures.append("no main frame within 60 s")
        return demo, None, None
    skin = os.path.join(os.path.dirname(os.path.abspath(program)), "..", "share", "movanto", "Bitmaps",
                        "woxgui.4.0", "mainscreen", "CImportWindow.ini")
    ini = configparser.ConfigParser(interpolation=None)
    ini.read(skin, encoding="latin-1")
    rect = tuple(int(v) for v in ini["ID_RECDEC"]["rect"].split(","))
    deadline, button = time.monotonic() + 30, None
    while time.monotonic() < deadline and not button:
        answer = layout_windows(env, control, frame)
        panel = answer[0].get(IMPORT) if answer else None
        if panel and panel[0]:
            left, top = panel[1][0], panel[1][1]
            button = (left + rect[0], top + rect[1], left + rect[2], top + rect[3])
        time.sleep(0.3)
    click_rect(env, button)
    choice = window_named(env, "lection de la source d", 15)
    found, deadline = {}, time.monotonic() + 15
    while choice and time.monotonic() < deadline and CHOICE_DIGITAL not in found:
        found = dialog_controls(env, control, choice)
        time.sleep(0.2)
    if CHOICE_DIGITAL not in found:
        failures.append("« Enregistrement » showed no « Vid. numérique »")
        return demo, None, None
    click_rect(env, found[CHOICE_DIGITAL][1])
    dialog = window_named(env, "^Enregistrement DV", 30)
    if not dialog:
        failures.append("« Vid. numérique » opened no \"Enregistrement DV\"")
        print("its standard error ends:", demo.err()[-3000:])
        return demo, None, None
    controls, deadline = {}, time.monotonic() + 20
    while time.monotonic() < deadline and not all(c in controls and controls[c][0] for c in TRANSPORT):
        controls = dialog_controls(env, control, dialog)
        time.sleep(0.3)
    missing = [c for c in TRANSPORT if c not in controls or not controls[c][0]]
    if missing:
        failures.append(f"the transport buttons {missing} are not shown")
        return demo, None, None
    return demo, dialog, controls


def mount_fat32(root):
    """A FAT32 volume mounted where the program keeps its captures: the folder, or None."""
    folder = os.path.join(root, "shared", "Public", "Documents", "movanto", "My Record")
    os.makedirs(folder)
    image = os.path.join(root, "fat32.img")
    with open(image, "wb") as f:
        f.truncate(96 << 20)
    made = subprocess.run(["mkfs.vfat", "-F", "32", "-S", "512", "-s", "1", image], capture_output=True)
    mounted = made.returncode == 0 and subprocess.run(["mount", "-o", "loop", image, folder],
                                                      capture_output=True).returncode == 0
    return folder if mounted else None


def main():
    program = sys.argv[1]
    fat32 = "--fat32" in sys.argv[2:]
    for tool in TOOLS + (("mkfs.vfat", "mount") if fat32 else ()):
        if not shutil.which(tool):
            print("SKIP:", tool, "is not installed")
            return 0
    failures = []
    with tempfile.TemporaryDirectory() as root:
        volume = mount_fat32(root) if fat32 else None
        if fat32 and not volume:
            print("SKIP: a FAT32 volume cannot be mounted here")
            return 0
        try:
            return record(program, root, volume, failures)
        finally:
            if volume:
                subprocess.run(["umount", "-l", volume], capture_output=True)


def record(program, root, volume, failures):
    tape = os.path.join(root, "tape.dv")
    subprocess.run(["ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                    "testsrc=size=720x576:rate=25", "-f", "lavfi", "-i", "sine=sample_rate=48000", "-t", "20",
                    "-target", "pal-dv", tape], check=True, timeout=120)
    xvfb, env, control = dv_display(root, tape)
    if not env:
        return 0
    wm = subprocess.Popen(["openbox"], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    demo = None
    try:
        demo, dialog, controls = open_record_dialog(program, env, control, failures)
        if not dialog:
            return report(failures)
        print("« Enregistrement », « Vid. numérique » opened \"Enregistrement DV\" with its transport")
        # 00:00:05:00 typed, "Rechercher position": the head at frame 125 (the device takes its
        # time; the dialog answers again once it is there).
        click_rect(env, controls[SECONDS][1])
        xdo(env, "key", "End", "BackSpace", "BackSpace", "BackSpace")
        xdo(env, "type", "05")
        click_rect(env, controls[SEEK][1])
        deadline = time.monotonic() + 30
        while time.monotonic() < deadline and not dialog_controls(env, control, dialog):
            time.sleep(0.3)
        # Its sound in a separate wave file, the tape started with the take.
        click_rect(env, controls[AUDIO][1])
        click_rect(env, controls[AUTO][1])
        click_rect(env, controls[RECORD][1])
        # The take grows for about three seconds of frames, then « Arrêter » and « OK ».
        deadline, takes = time.monotonic() + 60, []
        while time.monotonic() < deadline:
            takes = glob.glob(os.path.join(root, "**", "Capture DV*.AVI"), recursive=True)
            if takes and os.path.getsize(takes[0]) > 75 * FRAME:
                break
            time.sleep(0.3)
        controls = dialog_controls(env, control, dialog)
        if STOP_RECORD not in controls:
            failures.append("the dialog lists no « Arrêter »")
            return report(failures)
        click_rect(env, controls[STOP_RECORD][1])
        time.sleep(0.5)
        controls = dialog_controls(env, control, dialog)
        failures += preview_after_take(env, root, tape, controls)
        controls = dialog_controls(env, control, dialog)
        if 1 in controls:
            click_rect(env, controls[1][1])
        deadline = time.monotonic() + 20
        while time.monotonic() < deadline and window_named(env, "^Enregistrement DV", 0.5):
            time.sleep(0.2)
        takes = glob.glob(os.path.join(root, "**", "Capture DV*.AVI"), recursive=True)
        print("takes on disk:", takes)
        if not takes:
            failures.append("no take was written")
            return report(failures)
        waves = glob.glob(os.path.join(os.path.dirname(takes[0]), "Capture DV.WAV"))
        if volume:
            # On FAT32 the take is split: lettered from "A", nothing of the plain name, no
            # lettered file too small to hold a take.
            names = sorted(os.path.basename(t) for t in takes)
            if names != ["Capture DVA.AVI"]:
                failures.append("the take's files on FAT32 are %r, not the one split file \"Capture DVA.AVI\""
                                % names)
            small = [n for n in os.listdir(volume) if os.path.getsize(os.path.join(volume, n)) < 100 * 1024
                     and n.upper().endswith(".AVI")]
            if small:
                failures.append("split files under 100 KiB stayed: %r" % small)
            takes = [os.path.join(volume, "Capture DVA.AVI")]
            if not os.path.exists(takes[0]):
                return report(failures)
        if not waves:
            failures.append("no separate wave file was written")
            return report(failures)
        # The take's frame k is the tape's frame 125 + k; its sound the tape's over them.
        r = subprocess.run([sys.executable, os.path.join(HERE, "dv_type1_check.py"), takes[0], tape, "125", "50",
                            waves[0]], capture_output=True, text=True, timeout=300)
        print(r.stdout.strip() or "the take, its wave file and peaks match the tape from frame 125")
        if r.returncode != 0:
            failures.append("the take against its tape: " + r.stdout.strip())
        deadline, log = time.monotonic() + 30, ""
        while time.monotonic() < deadline and "DV take kept on disk" not in log:
            logs = glob.glob(os.path.join(env["MOVANTO_SHARED_DIR"], "**", "movanto.log"), recursive=True)
            log = "".join(open(p, encoding="utf-8", errors="replace").read() for p in logs)
            time.sleep(0.3)
        if os.environ.get("MOVANTO_KEEP_SCREEN"):
            open(os.environ["MOVANTO_KEEP_SCREEN"] + ".log", "w").write(log)
        if "DV take kept on disk" not in log:
            failures.append("the log does not say the take stays on disk")
    finally:
        if demo and demo.process.poll() is None:
            demo.process.kill()
            demo.process.wait(timeout=30)
        wm.kill()
        xvfb.kill()
    return report(failures)


if __name__ == "__main__":
    sys.exit(main())
