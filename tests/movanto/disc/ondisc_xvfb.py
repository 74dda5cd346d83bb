#!/usr/bin/python3
"""Edits the project a backup disc carries, in movanto on an X server of its own, as the person does:
  - the backup disc of restore_xvfb (its content list by crudini, "Backup/x.zip" by zip holding a
    disc project file movanto-disc saved and the movie "Film.OVQ" movanto-edit made, the track's
    sound by sox) is the disc in a CD-ROM drive of the platform's mount table (MOVANTO_MOUNTINFO);
  - the tool bar's tab "Graver" shows the disc-maker component's tab; a click on its button
    "Éditer le disque" has the program load the disc's backup for editing: it is unpacked into a
    new "Backup00" of the project folder (the project file cmp equal to the one zip packed), the
    track's sound copied beside it (cmp), and the component hears that the editing runs (its log:
    the drive's letter and result 0); the project's notice and the result's message are closed by
    Return;
  - a second click on the same button ends the editing: the message that it ended is closed by
    Return, the component's log says so and the "Backup00" folder is gone;
  - Alt+F4 ends the program.
Usage: ondisc_xvfb.py MOVANTO MOVANTO_DISC MOVANTO_EDIT   (exits 0 with "SKIP" when a tool is missing)"""
import os
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tools"))
sys.path.insert(0, HERE)

from graver_xvfb import open_burn_tab, wait_log  # noqa: E402
from movanto_layout_start_xvfb import program_folders  # noqa: E402
from movanto_mainframe_xvfb import close_with_alt_f4, start_on_edit_screen, wait_windows, windows, xdo  # noqa: E402
from restore_xvfb import TOOLS, find_folder, make_disc, mount_disc  # noqa: E402
from xvfb_support import end_demos, report, start_display  # noqa: E402

ON_DISC_BUTTON = (110, 65)  # "Éditer le disque": from the tab's left edge, above its bottom edge


def close_message(env, failures, what, seconds=60):
    """Return on the program's next requester (named after the program), which then goes."""
    shown = wait_windows(env, "^movanto$", timeout=seconds)
    if not shown:
        failures.append(f"{what} did not come")
        return
    for keyed in ("--window", "focused"):  # a message box takes the key on its focused "OK"
        xdo(env, "key", "--window", shown[0], "Return") if keyed == "--window" else xdo(env, "key", "Return")
        deadline = time.monotonic() + 5
        while shown[0] in windows(env, "^movanto$") and time.monotonic() < deadline:
            time.sleep(0.1)
        if shown[0] not in windows(env, "^movanto$"):
            break
    if shown[0] in windows(env, "^movanto$"):
        failures.append(f"Return did not close {what}")


def backup_folder(root):
    return find_folder(os.path.join(root, "home"), "Backup00") or find_folder(os.path.join(root, "shared"),
                                                                               "Backup00")


def main(program, disc_tool, edit_tool):
    for tool in TOOLS + ("import",):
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
            shown = open_burn_tab(program, env, control, frame)
            if not shown or not shown[0]:
                return report([f"the burn tab shows no DiscMaker window: {shown}; the program's standard error "
                               f"ends: {demo.err()[-1500:]}"])
            left, top, right, bottom = shown[0]
            if not wait_log(log, r"^ShowEditTab \d+", 10):
                failures.append("the component was not asked to show its tab")
            time.sleep(1.0)  # the component follows its window's size on a timer
            click = (str(left + ON_DISC_BUTTON[0]), str(bottom - ON_DISC_BUTTON[1]))
            xdo(env, "mousemove", *click)
            xdo(env, "click", "1")
            close_message(env, failures, "the loaded project's notice")
            close_message(env, failures, "the on-disc editing's result")
            started = wait_log(log, r"^StartOnDiscEditing (\S+) result (-?\d+)$", 30)
            if not started or started.group(2) != "0":
                failures.append("the on-disc editing did not start: " +
                                (open(log, errors="replace").read()[-800:] if os.path.exists(log) else "no log"))
            else:
                print("the component had the program load the disc in drive", started.group(1))
            folder = backup_folder(root)
            if not folder:
                failures.append("no Backup00 folder was made")
            else:
                print("unpacked into", folder)
                unpacked = os.path.join(folder, "Summer.DIP")
                if not os.path.exists(unpacked) or subprocess.run(["cmp", "-s", unpacked, project]).returncode:
                    failures.append(f"the project was not unpacked as packed: {sorted(os.listdir(folder))}")
                copy = os.path.join(folder, "voice.wav")
                if not os.path.exists(copy) or subprocess.run(
                        ["cmp", "-s", copy, os.path.join(disc, "voice.wav")]).returncode:
                    failures.append(f"the track's sound was not restored: {sorted(os.listdir(folder))}")

            # The same button now ends the editing.
            xdo(env, "mousemove", *click)
            xdo(env, "click", "1")
            close_message(env, failures, "the message that the on-disc editing ended")
            if not wait_log(log, r"^EndOnDiscEditing result 0$", 30):
                failures.append("the component did not end the on-disc editing")
            deadline = time.monotonic() + 10
            while folder and os.path.exists(folder) and time.monotonic() < deadline:
                time.sleep(0.2)
            if folder and os.path.exists(folder):
                failures.append(f"the editing's folder {folder} is still there: {sorted(os.listdir(folder))}")
            elif folder:
                print("the editing ended and its folder is gone")
            if demo.process.poll() is not None:
                failures.append(f"the program ended during the editing with {demo.process.returncode}: "
                                f"{demo.err()[-800:]}")
            close_with_alt_f4(env, demo, frame, failures, "the program")
        finally:
            end_demos([demo] if demo else [], xvfb)
    return report(failures)


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:4]))
