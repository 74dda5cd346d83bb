#!/usr/bin/python3
"""Runs movanto on an X server of its own with a 16:9 movie of two still clips (ffmpeg's
smptebars, then a red picture, 2 s each, and a sox sine) and previews it in the burn tab as the
person does:
  - the tool bar's tab "Graver" shows the disc-maker component's list in the layout's "DiscMaker"
    window; a click on the line "Titre 1" asks the program to play the movie in its preview window
    ("DiscMaker Video Window") at the tab's right part;
  - ImageMagick's capture of that place matches the movie's first frame as movanto-edit --frame
    renders it (PIL, mean difference of the scaled frame), and differs from the red second clip;
  - while it plays into the audio capture, the component hears that the second chapter (the
    second clip's start, numbered 1) was passed, and at the end that the play stopped;
  - Alt+F4 ends the program.
Usage: disc_preview_xvfb.py MOVANTO MOVANTO_EDIT   (exits 0 with "SKIP" when a tool is missing)"""
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tools"))

from graver_xvfb import open_burn_tab, wait_log  # noqa: E402
from movanto_layout_start_xvfb import program_folders  # noqa: E402
from movanto_mainframe_xvfb import close_with_alt_f4, start_on_edit_screen, xdo  # noqa: E402
from movie_files import make_wide, riff_chunks  # noqa: E402
from outside_check import run  # noqa: E402
from xvfb_support import end_demos, report, start_display  # noqa: E402

TOOLS = ("Xvfb", "xdotool", "import", "ffmpeg", "sox", "crudini")
PREVIEW = (330, 10, 34, 214)  # from the tab's right edge: left, right; from its top: top, bottom


def add_chapter_markers(path, positions):
    """Chapter markers (type 6) written into the movie's empty marker list "crss": a 128-byte
    "crsr" record each (position int64 at 0, name at 12, type at 64)."""
    data = bytearray(open(path, "rb").read())
    records = b""
    for n, position in enumerate(positions):
        record = bytearray(128)
        struct.pack_into("<q", record, 0, position)
        name = b"Chapitre %02d" % (n + 1)
        record[12:12 + len(name)] = name
        struct.pack_into("<i", record, 64, 6)
        records += b"crsr" + struct.pack("<I", 128) + record
    for cid, at, size in riff_chunks(data, 12, len(data)):
        if cid == b"LIST" and data[at:at + 4] == b"crss":
            assert size == 4, "the movie has markers already"
            data[at + 4:at + 4] = records
            struct.pack_into("<I", data, at - 4, size + len(records))
            struct.pack_into("<I", data, 4, struct.unpack_from("<I", data, 4)[0] + len(records))
            open(path, "wb").write(data)
            return
    raise AssertionError("no marker list")


def make_movie(edit, work):
    clips = []
    for name, source in (("bars", "smptebars=d=2:r=25:s=720x576"), ("red", "color=c=red:d=2:r=25:s=720x576")):
        clip = os.path.join(work, name + ".mp4")
        subprocess.run(["ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i", source, "-c:v",
                        "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", clip], check=True)
        clips.append(clip)
    tone = os.path.join(work, "tone.wav")
    subprocess.run(["sox", "-n", "-r", "48000", "-c", "2", "-b", "16", tone, "synth", "4", "sine", "440", "vol", "0.5"],
                   check=True)
    script = os.path.join(work, "film.txt")
    with open(script, "w") as f:
        f.write("place %s 0 0\nplace %s 0 2s\nplace %s 1 0\n" % (clips[0], clips[1], tone))
    film = os.path.join(work, "Film.ovq")
    r = run([edit, "--save", film, "new:2:48000", script], env=dict(os.environ, MOVANTO_HEADLESS="1"))
    assert r.returncode == 0, "movanto-edit: " + r.stderr
    make_wide(film)
    add_chapter_markers(film, [0, 2 * 48000])
    return film


def mean_difference(a, b):
    import numpy as np
    return float(np.abs(np.asarray(a, dtype=np.int16) - np.asarray(b, dtype=np.int16)).mean())


def main(program, edit):
    for tool in TOOLS:
        if not shutil.which(tool):
            print("SKIP:", tool, "is not installed")
            return 0
    from PIL import Image
    failures = []
    with tempfile.TemporaryDirectory() as root:
        base, control = program_folders(root)
        film = make_movie(edit, root)
        frames = [os.path.join(root, "first.png"), os.path.join(root, "second.png")]
        r = run([edit, "--frame", "0", frames[0], "--frame", "3s", frames[1], film, os.devnull],
                env=dict(os.environ, MOVANTO_HEADLESS="1"))
        if r.returncode != 0:
            return report(["movanto-edit --frame: " + r.stderr])
        log = os.path.join(root, "discwright.log")
        played = os.path.join(root, "played.wav")
        xvfb, env = start_display(screen="1280x1024x24")
        if not env:
            return 0
        env.update(base, MOVANTO_CAPTURE_DIR=control, MOVANTO_DISCWRIGHT_LOG=log, MOVANTO_AUDIO="capture:" + played)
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
            # The line "Titre 1" of the component's list.
            xdo(env, "mousemove", str(left + 40), str(top + 40))
            xdo(env, "click", "1")
            started = wait_log(log, r"^Preview title 1 result (\d+)$", 10)
            if not started or started.group(1) != "1":
                return report(["the click on the title started no preview: " +
                               (open(log, errors="replace").read()[-600:] if os.path.exists(log) else "no log")])
            x0, x1 = right - PREVIEW[0], right - PREVIEW[1]
            y0, y1 = top + PREVIEW[2], top + PREVIEW[3]
            shot = os.path.join(root, "preview.png")
            time.sleep(0.3)
            subprocess.run(["import", "-window", "root", "-crop", f"{x1 - x0}x{y1 - y0}+{x0}+{y0}", "+repage", shot],
                           env=env, timeout=30)
            shown = Image.open(shot).convert("RGB")
            # The inner part of the picture, away from the window's edges.
            box = (20, 20, shown.width - 20, shown.height - 20)
            wanted = [Image.open(f).convert("RGB").resize(shown.size, Image.BILINEAR).crop(box) for f in frames]
            near, other = (mean_difference(shown.crop(box), w) for w in wanted)
            if near > 20 or other < 60:
                failures.append(f"the preview window does not show the movie's first frame: mean difference "
                                f"{near:.1f} to it, {other:.1f} to the second clip")
            else:
                print(f"the preview shows the movie's first frame (mean difference {near:.1f}; "
                      f"{other:.1f} to the second clip)")
            crossed = wait_log(log, r"^Preview notify 1 3 1$", 20)
            if not crossed:
                failures.append("the component heard of no second chapter passed: " +
                                open(log, errors="replace").read()[-600:])
            else:
                print("the component heard the second chapter passed")
            if not wait_log(log, r"^Preview notify 1 0 0$", 20):
                failures.append("the component heard no end of the preview")
            else:
                print("the component heard the preview's end")
            close_with_alt_f4(env, demo, frame, failures, "after the preview")
        finally:
            end_demos([demo] if demo else [], xvfb)
    return report(failures)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2]))
