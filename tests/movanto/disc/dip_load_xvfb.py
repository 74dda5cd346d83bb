#!/usr/bin/python3
"""Opens a disc project file in movanto on an X server of its own, as the person does:
  - movanto-disc saves "Summer.DIP" with an ffmpeg movie; movanto starts with it on its command
    line and loads it as its disc project: the notice "Le projet de disque a été chargé…" comes
    with its box "Ne plus afficher ce message." and its "OK" (the program's list of the notice's
    controls); xdotool ticks the box and clicks "OK": the settings keep the answer under
    "DIPLoadingHint" (crudini);
  - the tool bar's tab "Graver" shows the disc screen: the caption of the disc's fill level at the
    top right of the "DiscMaker" window shows a line of text (ImageMagick's capture read by PIL);
  - Alt+F4 ends the program; started again with the same file it loads the project without the
    notice (the frame's caption names the project, no other window comes).
Usage: dip_load_xvfb.py MOVANTO MOVANTO_DISC   (exits 0 with "SKIP" when a tool is missing)"""
import os
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tools"))
sys.path.insert(0, HERE)

from graver_xvfb import open_burn_tab  # noqa: E402
from movanto_layout_start_xvfb import ask_program, program_folders  # noqa: E402
from movanto_mainframe_xvfb import (close_with_alt_f4, crudini, settings_file, start,  # noqa: E402
                                    wait_windows, xdo)
from xvfb_support import end_demos, report, start_display  # noqa: E402

TOOLS = ("Xvfb", "xdotool", "import", "ffmpeg", "crudini")
CHECK_BOX, OK_BUTTON = 1026, 197  # the notice's controls
CAPTION = (324, 2, 4, 20)  # the fill level's caption: from the right edge, top, right margin, bottom


def make_project(root, disc_tool):
    film = os.path.join(root, "Film.mpg")
    subprocess.run(["ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                    "testsrc=d=2:s=320x240:r=25", film], check=True)
    env = dict(os.environ, MOVANTO_HEADLESS="1", HOME=os.path.join(root, "tool-home"),
               XDG_CONFIG_HOME=os.path.join(root, "tool-config"), MOVANTO_SHARED_DIR=os.path.join(root, "tool-shared"))
    project = os.path.join(root, "Summer.DIP")
    done = subprocess.run([disc_tool, "save", project, film], env=env, capture_output=True, text=True, timeout=120)
    if done.returncode != 0:
        raise RuntimeError("movanto-disc save: " + done.stderr[-800:])
    return project


def notice_controls(env, control, frame, seconds=30):
    """The window other than the frame that holds the activation and its controls {id: rect}, once
    it has the notice's box and button; (None, {}) when none came."""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        answer = ask_program(env, control, "windows-request", "windows.txt", window=frame)
        controls = {}
        for line in open(answer).read().splitlines() if answer else []:
            fields = line.split()
            if fields[0] == "control" and fields[2] == "1":
                controls[int(fields[1])] = tuple(int(v) for v in fields[3:7])
        if CHECK_BOX in controls and OK_BUTTON in controls:
            return controls
        time.sleep(0.5)
    return {}


def click(env, rect):
    xdo(env, "mousemove", str((rect[0] + rect[2]) // 2), str((rect[1] + rect[3]) // 2))
    xdo(env, "click", "1")


def caption_failures(env, root, rect):
    """The fill level's caption at the DiscMaker window's top right shows text: dark pixels on
    several rows and columns of its band."""
    from PIL import Image
    left, top, right, _ = rect
    shot = os.path.join(root, "fill.png")
    width, height = CAPTION[0] - CAPTION[2], CAPTION[3] - CAPTION[1]
    time.sleep(1.0)
    subprocess.run(["import", "-window", "root", "-crop", f"{width}x{height}+{right - CAPTION[0]}+{top + CAPTION[1]}",
                    "+repage", shot], env=env, timeout=30)
    picture = Image.open(shot).convert("RGB")
    dark = [(x, y) for x in range(picture.width) for y in range(picture.height) if max(picture.getpixel((x, y))) < 100]
    columns = {x for x, _ in dark}
    if len(dark) < 40 or len(columns) < 30:
        return [f"the fill level's caption shows no text: {len(dark)} dark pixels in {len(columns)} columns"]
    print(f"the fill level's caption shows text ({len(dark)} dark pixels over {len(columns)} columns)")
    return []


def main(program, disc_tool):
    for tool in TOOLS:
        if not shutil.which(tool):
            print("SKIP:", tool, "is not installed")
            return 0
    failures = []
    with tempfile.TemporaryDirectory() as root:
        base, control = program_folders(root)
        project = make_project(root, disc_tool)
        xvfb, env = start_display(screen="1280x1024x24")
        if not env:
            return 0
        env.update(base, MOVANTO_CAPTURE_DIR=control)
        demos = []
        try:
            # The notice is modal: the screen tabs answer once it is closed.
            demo, frame = start(program, env, [project])
            demos.append(demo)
            if not frame:
                return report(["xdotool found no main frame within 30 s"])
            controls = notice_controls(env, control, frame)
            if not controls:
                return report([f"no notice came with the disc project; the program's standard error ends: "
                               f"{demo.err()[-1500:]}"])
            print("the notice is shown with its box and its OK")
            click(env, controls[CHECK_BOX])
            time.sleep(0.5)
            click(env, controls[OK_BUTTON])
            ini = settings_file(env["MOVANTO_SHARED_DIR"])
            deadline, stored = time.monotonic() + 10, None
            while time.monotonic() < deadline and not stored:
                time.sleep(0.3)
                stored = crudini(ini, "Hidden Dialogs", "DIPLoadingHint") if ini else None
            if stored != "9":
                failures.append(f"the ticked notice was not kept under DIPLoadingHint: {stored!r}")
            shown = open_burn_tab(program, env, control, frame)
            if not shown or not shown[0]:
                failures.append(f"the burn screen shows no DiscMaker window: {shown}")
            else:
                failures += caption_failures(env, root, shown[0])
            close_with_alt_f4(env, demo, frame, failures, "the program")

            demo, frame = start(program, env, [project])
            demos.append(demo)
            if not frame:
                return report(failures + ["the second start showed no main frame"])
            deadline, title = time.monotonic() + 20, ""
            while time.monotonic() < deadline and "Summer" not in title:
                time.sleep(0.5)
                title = xdo(env, "getwindowname", frame).stdout.strip()
            others = [w for w in wait_windows(env, ".+", timeout=2) if w != frame]
            if "Summer" not in title:
                failures.append(f"the second start did not load the project: caption {title!r}")
            if others or notice_controls(env, control, frame, seconds=2):
                names = [xdo(env, "getwindowname", w).stdout.strip() for w in others]
                failures.append(f"the switched-off notice came again: {names}")
            else:
                print(f"loaded again without the notice: {title!r}")
            close_with_alt_f4(env, demo, frame, failures, "the second program")
        finally:
            end_demos(demos, xvfb)
    return report(failures)


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:3]))
