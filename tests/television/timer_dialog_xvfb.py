#!/usr/bin/python3
"""Runs movanto on an X server of its own, as a person tidies the timer recordings:
- the user's timer list file "WOX_RecEventList.log" holds one recording two days ahead;
- the menu bar's "Extras" > "Timer..." (34379) opens the dialog "Timer", whose record list shows it;
- "Supprimer" deletes it: crudini reads an empty list file;
- "Annuler" asks whether to drop the changes; "Oui" brings the recording back: crudini reads it
  again with its title and times.

Usage: timer_dialog_xvfb.py MOVANTO   (exits 0 with "SKIP" when a tool is missing)
"""

import datetime
import os
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
TESTS = os.path.dirname(HERE)
sys.path.insert(0, os.path.join(TESTS, "tools"))
sys.path.insert(0, os.path.join(TESTS, "menus"))
sys.path.insert(0, os.path.join(TESTS, "road"))

import road_screen as rs  # noqa: E402
from road_screen import centre, click  # noqa: E402
from menu_sweep_xvfb import choose_menu_entry  # noqa: E402
from movanto_layout_start_xvfb import program_folders  # noqa: E402
from movanto_mainframe_xvfb import start_on_edit_screen  # noqa: E402
from movanto_pitch_shift_xvfb import Screen, menus  # noqa: E402
from xvfb_support import report, start_display  # noqa: E402

TOOLS = ("Xvfb", "xdotool", "xwininfo", "import", "tesseract", "crudini")
TIMER_COMMAND = 34379


def crudini(path, section, key):
    done = subprocess.run(["crudini", "--get", path, section, key], capture_output=True, text=True)
    return done.stdout.strip() if done.returncode == 0 else None


def list_file(env, program):
    """The user's list file, below the folder a first headless run makes."""
    subprocess.run([program], env=dict(env, MOVANTO_HEADLESS="1"), capture_output=True, timeout=60)
    for folder, dirs, _ in os.walk(env["MOVANTO_SHARED_DIR"]):
        if os.path.basename(folder) == "DeduzIduziv":
            return os.path.join(folder, "WOX_RecEventList.log")
    return None


def write_list(path, start, end):
    fields = ["[REC_EVENTS]", "EntrySize=1", "[REC_EVENTS0]"]
    for prefix, t in (("S", start), ("E", end)):
        fields += [f"{prefix}Y={t.year}", f"{prefix}M={t.month}", f"{prefix}D={t.day}", f"{prefix}h={t.hour}",
                   f"{prefix}min={t.minute}"]
    fields += ["CHN=-1", "CON=0", "flag=0", "TITLE=Journal", "FNAME=/tmp/Journal.MPG", "CHANNELNAME=Deux"]
    with open(path, "w", encoding="utf-8") as f:
        f.write("\n".join(fields) + "\n")


def wait_for(condition, timeout=20):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if condition():
            return True
        time.sleep(0.3)
    return condition()


def main(program):
    for tool in TOOLS:
        if not shutil.which(tool):
            print("SKIP:", tool, "is not installed")
            return 0
    failures = []
    with tempfile.TemporaryDirectory() as root:
        base, control = program_folders(root)
        xvfb, env = start_display(screen="1280x1024x24")
        if not env:
            return 0
        env.update(base, MOVANTO_CAPTURE_DIR=control)
        demo = None
        try:
            path = list_file(env, program)
            if not path:
                return report(["the first run made no DeduzIduziv folder"])
            start = (datetime.datetime.now() + datetime.timedelta(days=2)).replace(hour=20, minute=15)
            write_list(path, start, start.replace(hour=21, minute=45))
            demo, frame = start_on_edit_screen(program, env)
            if not frame:
                return report(["xdotool found no main frame within 60 s"])
            bars, entries = menus(env, control, frame)
            entry = next((e for e in entries if e["id"] == TIMER_COMMAND), None)
            if not entry or entry["grey"]:
                return report([f"no usable timer dialog entry in the menus: {entry}"])
            print(f"\"{entry['text']}\" stands in menu {entry['button']} at {entry['path']}")
            if not choose_menu_entry(Screen(env, frame), bars, entries, entry):
                return report(["the menu did not open to its entry"])
            dialog = rs.new_window(env, "^Timer$", 20)
            if not dialog:
                return report(["\"Timer...\" opened no window \"Timer\" within 20 s"])
            box = rs.window_rect(env, dialog)
            if not rs.find_word(env, root, box, "Journal", "journal")[0]:
                failures.append("the record list does not show the recording \"Journal\"")
            button = rs.find_word(env, root, box, "Supprimer", "delete", light=False)[0]
            if not button:
                return report(failures + ["no \"Supprimer\" in the timer dialog"])
            click(env, *centre(button))
            if not wait_for(lambda: crudini(path, "REC_EVENTS", "EntrySize") == "0"):
                failures.append(f"after \"Supprimer\" the list file holds {crudini(path, 'REC_EVENTS', 'EntrySize')}")
            cancel = rs.find_word(env, root, box, "Annuler", "cancel", light=False)[0]
            if not cancel:
                return report(failures + ["no \"Annuler\" in the timer dialog"])
            click(env, *centre(cancel))
            yes, screen_box = None, (0, 0, 1280, 1024)
            deadline = time.monotonic() + 20
            while not yes and time.monotonic() < deadline:
                yes = rs.find_word(env, root, screen_box, "Oui", "yes", attempts=1)[0]
            if not yes:
                return report(failures + ["\"Annuler\" asked no question with \"Oui\""])
            click(env, *centre(yes))
            if not wait_for(lambda: crudini(path, "REC_EVENTS", "EntrySize") == "1"):
                failures.append("\"Oui\" did not bring the recording back into the list file")
            for key, value in (("TITLE", "Journal"), ("Sh", "20"), ("Smin", "15"), ("Eh", "21"), ("Emin", "45")):
                if crudini(path, "REC_EVENTS0", key) != value:
                    failures.append(f"the recording brought back has {key}={crudini(path, 'REC_EVENTS0', key)}")
            if not wait_for(lambda: not rs.new_window(env, "^Timer$", 0.2), 10):
                failures.append("the timer dialog stayed open after \"Oui\"")
        finally:
            if demo:
                demo.stop()
            xvfb.terminate()
    return report(failures)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
