#!/usr/bin/python3
"""Runs movanto on an X server of its own with an audio-CD image in MOVANTO_CD_IMAGES (a cue sheet
with a BIN of three sox tones, tests/support/make_cd_image.py) and a mount table of the root
alone: the image is a CD-ROM drive of the platform, so the Media Pool's first tab kept on the
list of drives shows two lines, the root and the image's drive, and a double click on the
drive opens it on its three track files "TrackNN.cda" (the text rows of the list in ImageMagick's
captures). Alt+F4 ends the program with 0.

Usage: cd_drive_xvfb.py MOVANTO   (exits 0 with "SKIP" when a tool is missing)
"""

import os
import shutil
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tools"))
sys.path.insert(0, os.path.join(HERE, "..", "ExplorerV3"))

from explorer_browse_xvfb import lines_until  # noqa: E402
from explorer_folder_tree_xvfb import LIST_LEFT  # noqa: E402
from explorer_window_xvfb import run_with_media_pool  # noqa: E402
from movanto_mainframe_xvfb import settings_file, start  # noqa: E402


def start_on_the_drives(program, env, media):
    """The image beside the media folder and a mount table of the root alone (MOVANTO_MOUNTINFO);
    the program started with the first tab kept on the list of drives."""
    folder = os.path.join(os.path.dirname(media), "cd")
    os.mkdir(folder)
    subprocess.run([sys.executable, os.path.join(HERE, "..", "..", "support", "make_cd_image.py"), folder,
                    "1.0 sine 330 vol 0.3", "0.8 sine 550 vol 0.3", "0.6 sine 770 vol 0.3"], check=True, timeout=60)
    mounts = os.path.join(os.path.dirname(media), "mountinfo")
    with open(mounts, "w") as table:
        table.write("21 1 8:1 / / rw - ext4 /dev/sda1 rw\n")
    env.update(MOVANTO_CD_IMAGES=os.path.join(folder, "disc.cue"), MOVANTO_MOUNTINFO=mounts)
    subprocess.run([program], env=dict(env, MOVANTO_HEADLESS="1"), capture_output=True, timeout=20)
    ini = settings_file(env["MOVANTO_SHARED_DIR"])
    if ini:
        for section, key, value in (("SaveLayout", "initialTab", "1"),
                                    ("ExplorerV3_Tab0", "lastActiveDirectory", "fs::\\"),
                                    ("ExplorerV3_Tab0", "lastActiveTab", "IDC_BUTTON_DRIVES")):
            subprocess.run(["crudini", "--set", ini, section, key, value], check=True, timeout=20)
    return start(program, env)


def check_tracks(env, root, media, window, failures):
    lines = lines_until(env, window, root, "drives", lambda shown: len(shown) == 2)
    print("the list of drives shows", len(lines), "lines")
    if len(lines) != 2:
        failures.append(f"the list of drives shows {len(lines)} lines, not the root's and the CD image's")
        return None
    # A double click on the image's drive (the second line) opens it: its three track files.
    y = window[1] + lines[1][0] + lines[1][1] // 2
    subprocess.run(["xdotool", "mousemove", str(window[0] + LIST_LEFT + 30), str(y), "click", "--repeat", "2",
                    "--delay", "80", "1"], env=env, timeout=20)
    time.sleep(1.5)
    opened = lines_until(env, window, root, "opened", lambda shown: len(shown) == 3)
    print("the drive opened shows", len(opened), "lines")
    if len(opened) != 3:
        failures.append(f"the CD image's drive opened shows {len(opened)} lines, not its three track files")
    return None


def main(program):
    for tool in ("sox",):
        if not shutil.which(tool):
            print("SKIP:", tool, "is not installed")
            return 0
    return run_with_media_pool(program, start_on_the_drives, check_tracks)


if __name__ == "__main__":
    if len(sys.argv) != 2:
        print(__doc__)
        sys.exit(2)
    sys.exit(main(sys.argv[1]))
