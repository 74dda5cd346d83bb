#!/usr/bin/python3
"""Runs movanto as a person starts it (fresh home, openbox, the test camera and the test encoder
card: MOVANTO_TEST_CAPTURE=1, MOVANTO_TEST_ENCODER=1) and records an MPEG take of the encoder card
through the capture dialog: the import screen's « Vidéo analogique » opens "Enregistrement vidéo";
the device list's encoder card (shown by its make, "Terratec Grabster AV 400") is chosen; the
preview area shows the card's decoded picture (the pattern's flat grey below its frame-number bars, PSNR >= 30 dB); with the
card's "MPEG : DVD" preset, "Enregistrer", four seconds, "Stop" and "OK" leave a take that ffprobe
reads as the card's stream: MPEG-2 video on 0xE0 at 720x576, MPEG audio on 0xC0 at 48 kHz, its
video bit rate within 10 % of 6 000 000 and its length within a second of the time it ran.
Alt+F4 and "Non" end the program.

Usage: encoder_take_xvfb.py MOVANTO   (exits 0 with "SKIP" when a tool is missing)"""
import glob
import os
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
TESTS = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(TESTS, "road"))
sys.path.insert(0, os.path.join(TESTS, "tools"))

import road_screen as rs  # noqa: E402
from capture_dialog_xvfb import dialog_controls, click_rect, preview_psnr, screen, window_named  # noqa: E402
from export_end_message import close_message, end_message_window  # noqa: E402
from movanto_layout_start_xvfb import layout_windows  # noqa: E402
from movanto_mainframe_xvfb import start, xdo  # noqa: E402
from movanto_modified_close_xvfb import close_answering_non  # noqa: E402
from xvfb_support import report, start_display  # noqa: E402

TOOLS = ("Xvfb", "openbox", "xdotool", "import", "ffprobe", "tesseract")
IMPORT = 0x80
RECORD, STOP, PREVIEW, DEVICE = 1013, 108, 32806, 812


def probe(path):
    """(streams, video bit rate, length in s) as ffprobe reads the take."""
    r = subprocess.run(["ffprobe", "-v", "error", "-show_entries", "stream=id,codec_name,width,height,sample_rate",
                        "-of", "csv=p=0", path], capture_output=True, text=True, timeout=60)
    streams = r.stdout.split()
    r = subprocess.run(["ffprobe", "-v", "error", "-select_streams", "v", "-show_entries", "packet=pts_time,size",
                        "-of", "csv=p=0", path], capture_output=True, text=True, timeout=120)
    size, times = 0, []
    for line in r.stdout.split():
        t, _, n = line.partition(",")
        try:
            times.append(float(t))
            size += int(n)
        except ValueError:
            pass
    if len(times) < 2:
        return streams, 0.0, 0.0
    span = max(times) - min(times) + 0.04
    return streams, size * 8 / span, span


def main():
    program = sys.argv[1]
    for tool in TOOLS:
        if not shutil.which(tool):
            print("SKIP:", tool, "is not installed")
            return 0
    failures = []
    with tempfile.TemporaryDirectory() as root:
        xvfb, env = start_display(screen="1280x1024x24")
        if not env:
            return 0
        for name in ("XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "MOVANTO_AUDIO"):
            env.pop(name, None)
        control = os.path.join(root, "control")
        os.makedirs(control)
        env.update(HOME=os.path.join(root, "home"), MOVANTO_SHARED_DIR=os.path.join(root, "shared"),
                   XDG_RUNTIME_DIR=os.path.join(root, "run"), MOVANTO_CAPTURE_DIR=control,
                   MOVANTO_TEST_CAPTURE="1", MOVANTO_TEST_ENCODER="1")
        os.makedirs(env["XDG_RUNTIME_DIR"], 0o700)
        wm = subprocess.Popen(["openbox"], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        demo = None
        try:
            demo, frame = start(program, env)
            if not frame:
                failures.append("no main frame within 60 s")
                return report(failures)
            import configparser
            skin = os.path.join(os.path.dirname(os.path.abspath(program)), "..", "share", "movanto", "Bitmaps",
                                "woxgui.4.0", "mainscreen", "CImportWindow.ini")
            ini = configparser.ConfigParser(interpolation=None)
            ini.read(skin, encoding="latin-1")
            rect = tuple(int(v) for v in ini["ID_RECORD_AV"]["rect"].split(","))
            button, deadline = None, time.monotonic() + 30
            while time.monotonic() < deadline and not button:
                answer = layout_windows(env, control, frame)
                panel = answer[0].get(IMPORT) if answer else None
                if panel and panel[0]:
                    left, top = panel[1][0], panel[1][1]
                    button = (left + rect[0], top + rect[1], left + rect[2], top + rect[3])
                time.sleep(0.3)
            if not button:
                failures.append("the import screen did not show")
                return report(failures)
            click_rect(env, button)
            dialog = window_named(env, "^Enregistrement vid", 30)
            if not dialog:
                failures.append("« Vidéo analogique » opened no \"Enregistrement vidéo\"")
                return report(failures)
            deadline, controls = time.monotonic() + 20, {}
            while time.monotonic() < deadline and DEVICE not in controls:
                controls = dialog_controls(env, control, dialog)
                time.sleep(0.3)
            if DEVICE not in controls:
                failures.append(f"the dialog shows no device list: {sorted(controls)}")
                return report(failures)
            # The encoder card in the device list, as a person reads it there.
            combo = controls[DEVICE][1]
            click_rect(env, combo)
            box = (combo[0], combo[3], combo[2] + 200, combo[3] + 200)
            entry, read = rs.find_word(env, root, box, "Grabster", "devices", light=False)
            if not entry:
                failures.append(f"the device list shows no encoder card ({rs.shown(read)})")
                return report(failures)
            click_rect(env, entry)
            # Its preview: the decoded pattern in the preview area.
            best, deadline = 0.0, time.monotonic() + 60
            while time.monotonic() < deadline and best < 30:
                notice = end_message_window(env, 0.2)
                if notice:
                    close_message(env, notice)
                controls = dialog_controls(env, control, dialog)
                if PREVIEW in controls:
                    shot = screen(env, root, "preview.png")
                    if shot is not None:
                        best = max(best, preview_psnr(shot, controls[PREVIEW][1]))
                time.sleep(0.3)
            print(f"the encoder card's preview beside the pattern's grey: {best:.1f} dB")
            if best < 30:
                failures.append(f"the preview area shows no picture of the card ({best:.1f} dB)")
            if RECORD not in controls or STOP not in controls:
                failures.append(f"the dialog lists no record or stop button: {sorted(controls)}")
                return report(failures)
            started = time.monotonic()
            click_rect(env, controls[RECORD][1])
            time.sleep(4.0)
            controls = dialog_controls(env, control, dialog)
            if STOP not in controls:
                failures.append("the recording did not start (a message holds the activation)")
                return report(failures)
            click_rect(env, controls[STOP][1])
            ran = time.monotonic() - started
            deadline, controls = time.monotonic() + 20, {}
            while time.monotonic() < deadline and not (1 in controls and RECORD in controls):
                notice = end_message_window(env, 0.3)
                if notice:
                    close_message(env, notice)
                controls = dialog_controls(env, control, dialog)
                time.sleep(0.3)
            takes = [f for f in glob.glob(os.path.join(root, "**", "*.mpg"), recursive=True)]
            print("takes on disk:", takes)
            if not takes:
                failures.append("no MPEG take was written")
            else:
                streams, rate, span = probe(takes[0])
                print("the take reads:", streams, f"{rate:.0f} bit/s over {span:.2f} s (recorded {ran:.1f} s)")
                if not any(s.startswith("mpeg2video,720,576,0x1e0") for s in streams):
                    failures.append(f"the take has no 720x576 MPEG-2 video on 0xE0: {streams}")
                if not any(s.startswith("mp2,48000,0x1c0") for s in streams):
                    failures.append(f"the take has no 48 kHz MPEG audio on 0xC0: {streams}")
                if abs(rate - 6000000) > 600000:
                    failures.append(f"the take's video runs at {rate:.0f} bit/s, not 6 000 000 within 10 %")
                if not ran - 1.5 <= span <= ran + 1.0:
                    failures.append(f"the take lasts {span:.2f} s for about {ran:.1f} s recorded")
            ok = controls.get(1)
            if ok:
                click_rect(env, ok[1])
                deadline = time.monotonic() + 20
                while time.monotonic() < deadline and window_named(env, "^Enregistrement vid", 0.5):
                    notice = end_message_window(env, 0.2)
                    if notice:
                        close_message(env, notice)
                    time.sleep(0.2)
            code = close_answering_non(env, demo, frame)
            if code != 0:
                failures.append(f"Alt+F4 and \"Non\" did not end the program with 0 ({code})")
        finally:
            if demo and demo.process.poll() is None:
                demo.process.kill()
            wm.kill()
            xvfb.kill()
    return report(failures)


if __name__ == "__main__":
    sys.exit(main())
