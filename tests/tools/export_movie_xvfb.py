#!/usr/bin/python3
"""Runs movanto on an X server of its own with a 10 s movie (movanto-edit from an ffmpeg testsrc and
a 440 Hz sox tone) on its command line and exports it as a person does with "Exporter le film..."
(command 33473, the document's export of the movie):
  - the command opens the list of export formats "Exporter le film" with MPEG-2 chosen; Return
    takes it and the MPEG writer's settings "Exportation MPEG" open with the movie's name in the
    export folder of the settings (crudini sets it before the start); Return starts the export;
  - a recording of the screen (ffmpeg x11grab) shows the status line's progress bar growing
    through at least two lengths between empty and full while the export runs;
  - the end message names the written file (tesseract reads "Film.mpg" in it); Return closes it;
  - ffprobe reads the MPEG: MPEG-2 video of the movie's 250 frames within one, MP2 sound whose
    spectrum (numpy) has its peak at 440 Hz;
  - Alt+F4 ends the program with 0.
Usage: export_movie_xvfb.py MOVANTO MOVANTO_EDIT   (exits 0 with "SKIP" when a tool is missing)"""
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "movanto", "disc"))

from export_end_message import (bar_lengths, close_message, end_message_window, names_in, read_window,  # noqa: E402
                                start_recording, stop_recording)
from movanto_layout_start_xvfb import program_folders  # noqa: E402
from movanto_mainframe_xvfb import close_with_alt_f4, geometry, settings_file, start, wait_windows, xdo  # noqa: E402
from movie_files import make_arrangement  # noqa: E402
from xvfb_support import end_demos, key_to_closing_window, report, start_display  # noqa: E402

TOOLS = ("Xvfb", "xdotool", "import", "ffmpeg", "ffprobe", "sox", "crudini", "tesseract")
EXPORT_MOVIE = 33473
# Long enough that the recording sees the bar's growth while a loaded machine exports.
SECONDS = 10
FRAMES = SECONDS * 25


def shown_window(env, name, seconds=30):
    """The shown window of that caption (a pointer move wakes the program's idle time, where it
    takes the command request), or None."""
    deadline, step = time.monotonic() + seconds, 0
    while time.monotonic() < deadline:
        found = xdo(env, "search", "--onlyvisible", "--name", name).stdout.split()
        if found:
            return found[0]
        step += 1
        xdo(env, "mousemove", str(300 + step % 20), "400")
        time.sleep(0.2)
    return None


def check_mpeg(path, failures):
    """ffprobe's frames and codecs of the export, and the tone of its sound."""
    import numpy as np
    probe = subprocess.run(["ffprobe", "-v", "error", "-count_frames", "-show_entries",
                            "stream=codec_type,codec_name,nb_read_frames", "-of", "json", path],
                           capture_output=True, text=True, timeout=120).stdout
    streams = json.loads(probe or "{}").get("streams", [])
    video = [s for s in streams if s.get("codec_type") == "video"]
    audio = [s for s in streams if s.get("codec_type") == "audio"]
    if len(video) != 1 or video[0].get("codec_name") != "mpeg2video" or \
            abs(int(video[0].get("nb_read_frames", "0")) - FRAMES) > 1:
        failures.append(f"ffprobe does not read {FRAMES} MPEG-2 frames (within one): {probe}")
    else:
        print(f"ffprobe reads {video[0]['nb_read_frames']} MPEG-2 frames")
    if len(audio) != 1:
        failures.append(f"ffprobe finds no single sound stream: {probe}")
        return
    raw = subprocess.run(["ffmpeg", "-nostdin", "-loglevel", "error", "-i", path, "-vn", "-ac", "1", "-ar", "48000",
                          "-f", "f32le", "-"], capture_output=True, timeout=120).stdout
    samples = np.frombuffer(raw, dtype=np.float32)
    if samples.size < 48000 * SECONDS:
        failures.append(f"the sound holds {samples.size} samples, not the movie's {SECONDS} s")
        return
    spectrum = np.abs(np.fft.rfft(samples * np.hanning(samples.size)))
    freqs = np.fft.rfftfreq(samples.size, 1 / 48000)
    peak = freqs[int(np.argmax(spectrum))]
    near = spectrum[(freqs > 430) & (freqs < 450)].sum() / spectrum.sum()
    if abs(peak - 440) > 2 or near < 0.5:
        failures.append(f"the sound's peak is at {peak:.1f} Hz ({near:.2f} of the spectrum near 440 Hz)")
    else:
        print(f"the sound's peak is at {peak:.1f} Hz, {samples.size / 48000:.2f} s long")


def main(program, edit):
    for tool in TOOLS:
        if not shutil.which(tool):
            print("SKIP:", tool, "is not installed")
            return 0
    failures = []
    with tempfile.TemporaryDirectory() as root:
        base, control = program_folders(root)
        film = make_arrangement(edit, root, "Film", SECONDS)
        exports = os.path.join(root, "exports")
        os.mkdir(exports)
        xvfb, env = start_display(screen="1280x1024x24")
        if not env:
            return 0
        env.update(base, MOVANTO_CAPTURE_DIR=control)
        demo = None
        try:
            # A first headless run writes the settings: the editing screen and the export folder.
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
                f.write("%d\n" % EXPORT_MOVIE)
            os.rename(request + ".part", request)
            choice = shown_window(env, "^Exporter le film$")
            if not choice:
                return report([f"the export command opened no \"Exporter le film\"; stderr: {demo.err()[-1500:]}"])
            print("the export command shows the format list \"Exporter le film\"")
            xdo(env, "windowactivate", "--sync", choice)
            key_to_closing_window(env, choice, "Return")
            settings = shown_window(env, "^Exportation MPEG$")
            if not settings:
                return report(["Return in the format list opened no \"Exportation MPEG\""])
            print("MPEG-2 chosen: the writer's settings \"Exportation MPEG\" open")
            # The status line: the frame's bottom 30 rows, right half.
            place = geometry(env, frame, size=True)
            if not place:
                return report(["the frame went before the export"])
            left, top, width, height = place
            recording = os.path.join(root, "export.mkv")
            recorder = start_recording(env, recording,
                                       (left + width // 2, top + height - 30, left + width, top + height))
            time.sleep(1.0)  # the recording is running
            xdo(env, "windowactivate", "--sync", settings)
            key_to_closing_window(env, settings, "Return")
            message = end_message_window(env)
            time.sleep(0.5)
            stop_recording(recorder)
            target = os.path.join(exports, "Film.mpg")
            if not message:
                failures.append("no end message within 120 s")
            else:
                readings = read_window(env, message, root, "end-message")
                # The last letter's tail touches the requester's text box: tesseract reads "mpg"
                # as "mpo" or "mp!" as often as not.
                if not names_in(readings, "exporté", "exports/Film.mp"):
                    failures.append(f"the end message does not name exports/Film.mpg: {readings!r}")
                else:
                    print("the end message names the file:", " ".join(readings[0].split()))
                close_message(env, message)
            lengths = bar_lengths(recording)
            full = max(lengths) if lengths else 0
            between = sorted({n for n in lengths if 0 < n < full})
            if full < 50 or len(between) < 2:
                failures.append(f"the progress bar did not grow through two lengths before full ({full} px): "
                                f"{between}")
            else:
                print(f"the progress bar grew through {len(between)} lengths to {full} px")
            if not os.path.exists(target):
                failures.append(f"no {target}: {os.listdir(exports)}")
            else:
                check_mpeg(target, failures)
            close_with_alt_f4(env, demo, frame, failures, "after the export")
        finally:
            end_demos([demo] if demo else [], xvfb)
    return report(failures)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2]))
