#!/usr/bin/python3
"""Runs movanto on an X server of its own with a movie of two 2 s DV clips (ffmpeg-made, PAL, with
their sound: a DV AVI, then a raw DV stream as `ffmpeg -target pal-dv` writes it under an ".avi"
name) on its command line, and exports it as a person does from the movie's export menu:
  - the command of the DV type (34884, as the menu item sends it) opens the quick export
    configuration "Exportation DV";
  - Return accepts it and the program writes "Film.AVI" into the export folder of the settings;
  - ffprobe counts its 100 DV frames and the sound; the DIF walker finds every frame whole and
    equal, byte for byte, to its clip's frame: the unchanged scenes were copied, not encoded again;
  - the end message names the written Film.AVI (tesseract), Return closes it;
  - Alt+F4 ends the program with 0.
Usage: export_program_dv_copy_xvfb.py MOVANTO MOVANTO_EDIT   (exits 0 with "SKIP" when a tool is missing)"""
import os
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))

from dv_frames import check_frame, dv_chunks  # noqa: E402
from export_program_quickconf_xvfb import dialog_window  # noqa: E402
from export_end_message import close_message, end_message_window, names_in, read_window  # noqa: E402
from movanto_layout_start_xvfb import program_folders  # noqa: E402
from movanto_mainframe_xvfb import close_with_alt_f4, settings_file, start, wait_windows, xdo  # noqa: E402
from xvfb_support import end_demos, key_to_closing_window, report, start_display  # noqa: E402

TOOLS = ("Xvfb", "xdotool", "ffmpeg", "ffprobe", "crudini", "import", "tesseract")
DV_EXPORT = 34884  # the first export type command (34845) and the DV type 39
FRAMES = 50


def dv_movie(edit, root):
    """root/Film.ovq: the clip root/clip.avi (DV video beside PCM sound) on the first track, then
    root/raw.avi (a raw DV stream); the frames of both, as stored."""
    clip, raw = os.path.join(root, "clip.avi"), os.path.join(root, "raw.avi")
    subprocess.run(["ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                    f"testsrc=d={FRAMES / 25}:r=25:s=720x576", "-f", "lavfi", "-i", f"sine=d={FRAMES / 25}:r=48000",
                    "-ac", "2", "-pix_fmt", "yuv420p", "-c:v", "dvvideo", "-c:a", "pcm_s16le", clip], check=True)
    subprocess.run(["ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                    f"testsrc2=d={FRAMES / 25}:r=25:s=720x576", "-f", "lavfi", "-i", f"sine=d={FRAMES / 25}:r=48000",
                    "-ac", "2", "-target", "pal-dv", "-aspect", "4:3", raw], check=True)
    with open(raw, "rb") as f:
        stored = f.read()
    frames = [f for f in dv_chunks(clip) if len(f) == 144000] + [stored[i:i + 144000]
                                                                 for i in range(0, len(stored), 144000)]
    script = os.path.join(root, "Film.txt")
    with open(script, "w") as f:
        f.write(f"place {clip} 0 0\nplace {raw} 0 {FRAMES / 25}s\n")
    film = os.path.join(root, "Film.ovq")
    r = subprocess.run([edit, "--save", film, "new:2:48000", script], capture_output=True, text=True, timeout=120,
                       env=dict(os.environ, MOVANTO_HEADLESS="1"))
    return (film, frames) if r.returncode == 0 else (None, r.stderr)


def whole_file(path, seconds=120):
    """The video chunks of the written file once it holds every frame, else what it held last."""
    deadline, frames = time.monotonic() + seconds, []
    while time.monotonic() < deadline:
        if os.path.exists(path):
            frames = [f for f in dv_chunks(path) if len(f) == 144000]
            if len(frames) >= 2 * FRAMES:
                time.sleep(0.5)  # the index follows the last frame
                return [f for f in dv_chunks(path) if len(f) == 144000]
        time.sleep(0.5)
    return frames


def main(program, edit):
    for tool in TOOLS:
        if not shutil.which(tool):
            print("SKIP:", tool, "is not installed")
            return 0
    failures = []
    with tempfile.TemporaryDirectory() as root:
        base, control = program_folders(root)
        film, source = dv_movie(edit, root)
        if not film:
            return report([f"movanto-edit made no movie: {source}"])
        exports = os.path.join(root, "exports")
        os.mkdir(exports)
        xvfb, env = start_display(screen="1280x1024x24")
        if not env:
            return 0
        env.update(base, MOVANTO_CAPTURE_DIR=control)
        demo = None
        try:
            subprocess.run([program], env=dict(env, MOVANTO_HEADLESS="1"), capture_output=True, timeout=60)
            ini = settings_file(env["MOVANTO_SHARED_DIR"])
            if not ini:
                return report(["the headless start wrote no settings file"])
            subprocess.run(["crudini", "--set", ini, "SaveLayout", "initialTab", "1"], check=True, timeout=20)
            subprocess.run(["crudini", "--set", ini, "Paths", "ExportDirectory", exports + "/"], check=True,
                           timeout=20)
            demo, frame = start(program, env, [film])
            if not frame:
                return report(["xdotool found no main frame within 30 s"])
            wait_windows(env, "^Movanto.*Film", timeout=60)
            request = os.path.join(control, "command-request")
            with open(request + ".part", "w") as f:
                f.write("%d\n" % DV_EXPORT)
            os.rename(request + ".part", request)
            window = dialog_window(env, "^Exportation DV$")
            if not window:
                return report([f"the DV export command opened no \"Exportation DV\": {demo.err()[-1500:]}"])
            print("the DV export command shows \"Exportation DV\"")
            time.sleep(0.5)
            xdo(env, "windowactivate", "--sync", window)
            key_to_closing_window(env, window, "Return")
            target = os.path.join(exports, "Film.AVI")
            got = whole_file(target)
            probe = subprocess.run(["ffprobe", "-v", "error", "-count_frames", "-show_entries",
                                    "stream=codec_name,width,height,nb_read_frames", "-of", "compact=p=0", target],
                                   capture_output=True, text=True, timeout=60).stdout
            if f"codec_name=dvvideo|width=720|height=576|nb_read_frames={2 * FRAMES}" not in probe or \
                    "codec_name=pcm_s16le" not in probe:
                failures.append(f"ffprobe of {target}: {probe!r}")
            problems = [p for p in (check_frame(f, True, False, n) for n, f in enumerate(got)) if p]
            if problems:
                failures.append(f"DIF walker: {problems[:3]}")
            copied = sum(a == b for a, b in zip(got, source))
            if len(got) != 2 * FRAMES or len(source) != 2 * FRAMES or copied != 2 * FRAMES:
                failures.append(f"{copied} of {len(got)} exported frames equal the clips' {len(source)}")
            else:
                print(f"all {2 * FRAMES} frames of the export are the clips' stored frames")
            # The end message names the written file; Return closes it.
            message = end_message_window(env, 60)
            if not message:
                failures.append("the export ended without a message")
            else:
                readings = read_window(env, message, root, "end-message")
                # The folder and the name; tesseract reads the extension's small letters unreliably.
                if not names_in(readings, "exporté", "exports/Film."):
                    failures.append(f"the end message does not name Film.AVI: {readings!r}")
                else:
                    print("the end message names Film.AVI")
                close_message(env, message)
            close_with_alt_f4(env, demo, frame, failures, "after the export")
        finally:
            end_demos([demo] if demo else [], xvfb)
    return report(failures)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2]))
