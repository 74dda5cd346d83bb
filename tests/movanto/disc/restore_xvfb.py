#!/usr/bin/python3
"""Restores a project backup from a disc in movanto on an X server of its own, as the person does:
  - a backup disc folder made by outside tools (its content list by crudini, "Backup/x.zip" by zip
    holding a disc project file movanto-disc saved with an ffmpeg movie, to which crudini adds the
    movie "Film.OVQ" movanto-edit made, listed where it lay before it went into the backup; a
    track's sound by sox) is the disc in a CD-ROM drive of the platform's mount table
    (MOVANTO_MOUNTINFO);
  - Ctrl+Maj+P opens the dialog "Restauration de la sauvegarde du projet" in the program's skin
    (ImageMagick's screenshot read with PIL: the skin's dialog background where a plain dialog is
    grey, "Restaurer" in the skin's button face); Return presses its
    "Restaurer": the backup is unpacked into a new "Backup00" of the project folder (the project
    file cmp equal to the one zip packed), the project opened (its notice closed by Return)
    with its movie "Film.OVQ" found
    beside it (the component asked the program for it, its log says), the track's sound copied
    into the folder (cmp) and placed into that movie, and then the disc project saved beside it as
    its movie file "Summer.MFI" (a RIFF form of the file's size naming the movie and the sound);
  - Return closes the result's message, Escape the dialog, Alt+F4 ends the program.
Usage: restore_xvfb.py MOVANTO MOVANTO_DISC MOVANTO_EDIT   (exits 0 with "SKIP" when a tool is missing)"""
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tools"))

from movanto_layout_start_xvfb import program_folders  # noqa: E402
from movanto_chapter_dialog_xvfb import SKIN_BACKGROUND, SKIN_BUTTON, within  # noqa: E402
from movanto_mainframe_xvfb import (close_with_alt_f4, focus, geometry, gone, shoot_window, start_on_edit_screen,  # noqa: E402
                                    wait_windows, windows, xdo)
from PIL import Image  # noqa: E402
from xvfb_support import end_demos, key_to_closing_window, report, start_display  # noqa: E402

TOOLS = ("Xvfb", "xdotool", "ffmpeg", "sox", "crudini", "zip", "cmp")
CAPTION = "Restauration de la sauvegarde du projet"
CLIENT = (345, 344)  # the template's 230 x 212 dialog units in the program's font


def skin_failures(env, dialog, root):
    """What of the dialog's screenshot is not the skin's: the margins beside the movie list and
    below the buttons, and "Restaurer"'s face left of its text."""
    place = geometry(env, dialog, size=True)
    shot = os.path.join(root, "restore.png")
    if not place or not shoot_window(env, dialog, shot):
        return ["the restore dialog went before its screenshot"]
    left, top, width, height = place
    border = (width - CLIENT[0]) // 2
    origin = (border, height - CLIENT[1] - border)  # the client area within the window's picture
    picture = Image.open(shot).convert("RGB")
    failures = []
    for what, (x, y), span in (("dialog background", (4, 200), SKIN_BACKGROUND),
                               ("dialog background", (340, 250), SKIN_BACKGROUND),
                               ("Restaurer button", (176, 319), SKIN_BUTTON)):
        pixel = picture.getpixel((origin[0] + x, origin[1] + y))
        if not within(pixel, span):
            failures.append(f"the {what} at {(x, y)} is {pixel}, not the skin's {span}")
    return failures


def make_disc(root, disc_tool, edit_tool):
    """The backup disc's folder and the project file packed on it."""
    packed = os.path.join(root, "packed")
    disc = os.path.join(root, "disc")
    os.makedirs(packed)
    os.makedirs(os.path.join(disc, "Backup"))
    film = os.path.join(root, "Film.mpg")
    subprocess.run(["ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                    "testsrc=d=2:s=320x240:r=25", film], check=True)
    env = dict(os.environ, MOVANTO_HEADLESS="1", HOME=os.path.join(root, "tool-home"),
               XDG_CONFIG_HOME=os.path.join(root, "tool-config"), MOVANTO_SHARED_DIR=os.path.join(root, "tool-shared"))
    project = os.path.join(packed, "Summer.DIP")
    r = subprocess.run([disc_tool, "save", project, film], env=env, capture_output=True, text=True, timeout=120)
    if r.returncode != 0:
        raise RuntimeError("movanto-disc save: " + r.stderr[-800:])
    # The movie of the disc project, where it lay when the backup was made; only its copy in the
    # backup is left.
    before = os.path.join(root, "before")
    os.makedirs(before)
    movie = os.path.join(before, "Film.OVQ")
    r = subprocess.run([edit_tool, "--save", movie, "new:2", "-"], env=env, input="", capture_output=True,
                       text=True, timeout=120)
    if r.returncode != 0 or not os.path.exists(movie):
        raise RuntimeError("movanto-edit: " + r.stderr[-800:])
    count = int(subprocess.run(["crudini", "--get", project, "COMMON", "Movies"], capture_output=True,
                               text=True, check=True).stdout)
    subprocess.run(["crudini", "--set", project, "COMMON", "Movies", str(count + 1)], check=True)
    subprocess.run(["crudini", "--set", project, f"Movie{count}", "Moviefile", movie], check=True)
    shutil.copy(movie, packed)
    subprocess.run(["zip", "-q", "-r", os.path.join(disc, "Backup", "x.zip"), "."], cwd=packed, check=True)
    sound = os.path.join(disc, "voice.wav")
    subprocess.run(["sox", "-n", "-r", "48000", "-c", "2", "-b", "16", sound, "synth", "1", "sine", "660"], check=True)
    content = os.path.join(disc, "Content.plv")
    for section, key, value in (("DISK", "Name", "Summer"), ("Track_1", "Origin", "voice.wav"),
                                ("Track_1", "File", "Film"), ("Track_1", "Path", "D:\\voice.wav")):
        subprocess.run(["crudini", "--set", content, section, key, value], check=True)
    shutil.rmtree(before)
    return disc, project


def saved_project_failures(folder):
    """After the load the disc project is saved as its movie file beside the unpacked project: a
    RIFF form whose size is the file's (a walker of the RIFF header)."""
    saved = os.path.join(folder, "Summer.MFI")
    deadline = time.monotonic() + 10
    while not os.path.exists(saved) and time.monotonic() < deadline:
        time.sleep(0.2)
    if not os.path.exists(saved):
        return [f"the restored disc project was not saved as Summer.MFI: {sorted(os.listdir(folder))}"]
    data = open(saved, "rb").read()
    if len(data) < 12 or data[:4] != b"RIFF" or struct.unpack("<I", data[4:8])[0] + 8 != len(data):
        return [f"Summer.MFI is no whole RIFF file ({len(data)} bytes, starting {data[:12]!r})"]
    print("the disc project was saved as", saved, "with", len(data), "bytes of form", data[8:12])
    # The restored movie and the sound placed into it are in the saved project.
    return [f"Summer.MFI does not name {name}" for name in (b"Film", b"voice.wav") if name not in data]


def restored_movie_failures(folder, disc, log):
    """The movie was asked for and opened from the backup's folder, and the track's sound copied
    there as it is on the disc."""
    failures = []
    text = open(log, errors="replace").read() if os.path.exists(log) else ""
    asked = [line for line in text.splitlines() if line.startswith("LoadProjectForDisc") and "Film.OVQ" in line]
    print("the component's requests for movies:", asked)
    if not any(line.endswith("-> opened") for line in asked):
        failures.append(f"the movie Film.OVQ of the restored disc project was not opened: {asked}")
    copy = os.path.join(folder, "voice.wav")
    if not os.path.exists(copy) or subprocess.run(["cmp", "-s", copy, os.path.join(disc, "voice.wav")]).returncode:
        failures.append(f"the track's sound was not restored into the folder: {sorted(os.listdir(folder))}")
    return failures


def mount_disc(root, disc):
    """A mount table (for MOVANTO_MOUNTINFO): the process's own with the disc folder as the disc in
    a CD-ROM drive."""
    mounts = os.path.join(root, "mountinfo")
    with open("/proc/self/mountinfo") as own, open(mounts, "w") as table:
        table.write(own.read())
        table.write(f"900 1 11:0 / {disc} ro - iso9660 /dev/sr0 ro\n")
    return mounts


def find_folder(root, name):
    for folder, subfolders, _ in os.walk(root):
        if name in subfolders:
            return os.path.join(folder, name)
    return None


def main(program, disc_tool, edit_tool):
    for tool in TOOLS:
        if not shutil.which(tool):
            print("SKIP:", tool, "is not installed")
            return 0
    failures = []
    with tempfile.TemporaryDirectory() as root:
        base, control = program_folders(root)
        disc, project = make_disc(root, disc_tool, edit_tool)
        log = os.path.join(root, "discwright.log")
        mounts = mount_disc(root, disc)
        xvfb, env = start_display(screen="1280x1024x24")
        if not env:
            return 0
        env.update(base, MOVANTO_CAPTURE_DIR=control, MOVANTO_MOUNTINFO=mounts, MOVANTO_DISCWRIGHT_LOG=log)
        demo = None
        try:
            demo, frame = start_on_edit_screen(program, env)
            if not frame:
                return report(["xdotool found no main frame within 30 s"])
            focus(env, frame)
            xdo(env, "key", "--clearmodifiers", "ctrl+shift+p")
            dialog = wait_windows(env, "^" + CAPTION, timeout=20)
            if not dialog:
                return report([f"Ctrl+Maj+P opened no dialog; the program's standard error ends: {demo.err()[-1500:]}"])
            print("the restore dialog is shown")
            # Its screenshot is read until it shows the skin (a busy machine draws later), 20 s.
            deadline = time.monotonic() + 20
            while True:
                found = skin_failures(env, dialog[0], root)
                if not found or time.monotonic() > deadline:
                    break
                time.sleep(0.3)
            failures += found
            xdo(env, "key", "--window", dialog[0], "Return")
            # The unpacked project loads with its notice (a requester named after the program),
            # which the person closes with Return on its "OK".
            notice = wait_windows(env, "^movanto$", timeout=60)
            if notice:
                key_to_closing_window(env, notice[0], "Return")
            else:
                failures.append("the loaded project's notice did not come")
            deadline = time.monotonic() + 60
            folder = None
            while time.monotonic() < deadline:
                folder = find_folder(os.path.join(root, "home"), "Backup00") or find_folder(
                    os.path.join(root, "shared"), "Backup00")
                if folder and os.path.exists(os.path.join(folder, "Summer.DIP")):
                    break
                time.sleep(0.5)
            if not folder:
                failures.append("no Backup00 folder was made")
            else:
                print("restored into", folder)
                unpacked = os.path.join(folder, "Summer.DIP")
                if not os.path.exists(unpacked) or subprocess.run(["cmp", "-s", unpacked, project]).returncode:
                    failures.append(f"the project was not unpacked as packed: {os.listdir(folder)}")
                failures += saved_project_failures(folder)
                failures += restored_movie_failures(folder, disc, log)
            # The result's message (a requester named after the program) closes with Return, then
            # the dialog with Escape: each key goes to the window the program made active, and the
            # next waits until the window before it has gone from the screen.
            result = wait_windows(env, "^movanto$", timeout=30)
            print("windows after the restore:",
                  [xdo(env, "getwindowname", w).stdout.strip() for w in windows(env, ".+")])
            if not result:
                failures.append("the restore's result message did not come")
            else:
                xdo(env, "key", "Return")
                if not gone(env, result[0], timeout=10):
                    failures.append("Return did not close the restore's result message")
            xdo(env, "key", "Escape")
            if not gone(env, dialog[0], timeout=10):
                failures.append("Escape did not close the restore dialog")
            if demo.process.poll() is not None:
                failures.append(f"the program ended after the restore with {demo.process.returncode}: "
                                f"{demo.err()[-800:]}")
            close_with_alt_f4(env, demo, frame, failures, "the program")
        finally:
            end_demos([demo] if demo else [], xvfb)
    return report(failures)


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:4]))
