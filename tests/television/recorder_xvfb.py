#!/usr/bin/python3
"""Runs movanto on an X server of its own, as a person records television:
- the DVB-T tuner over the transport-stream files of dvb_folder.py (MOVANTO_DVB_MUXES) is the
  capture device of the settings ("VideoDriver" of "VCR"), its channel list the archive a search
  over the muxes leaves (dvb_channel_archive, in a program folder of the check's own);
- on the import screen "Magnétoscope" (found by tesseract) opens the recorder window "ORVEL ...";
- "Enregistrer", some seconds, "Arrêter": ffprobe reads the recording as an MPEG program stream
  of MPEG-2 video and MP2 sound lasting those seconds;
- Alt+F4 closes the recorder, the program goes on; at its end crudini reads "VidRecFlags" with
  the first-opening bit 0x8.

Usage: recorder_xvfb.py MOVANTO DVB_CHANNEL_ARCHIVE   (exits 0 with "SKIP" when a tool is missing)
"""

import glob
import json
import os
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
TESTS = os.path.dirname(HERE)
sys.path.insert(0, os.path.join(TESTS, "tools"))
sys.path.insert(0, os.path.join(TESTS, "road"))

import road_screen as rs  # noqa: E402
from effect_pages_xvfb import centre, click, folded, on_own_display, words  # noqa: E402
from movanto_layout_start_xvfb import layout_windows  # noqa: E402
from movanto_mainframe_xvfb import crudini, print_program_windows, print_stacks, settings_file, start, windows, xdo  # noqa: E402
from movanto_video_drop_xvfb import screen  # noqa: E402

TOOLS = ("Xvfb", "xdotool", "xwininfo", "crudini", "ffmpeg", "ffprobe", "import", "tesseract")
IMPORT = 0x80  # the layout's import window
MONITOR = 0x2  # the layout's video monitor
DEVICE = "Tuner DVB-T (fichiers TS)"
RECORD_SECONDS = 6


def shadow_program_folder(root):
    """A program folder of links to the program's own, with a channel-list folder of its own."""
    real = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(sys.argv[1]))), "share", "movanto")
    shadow = os.path.join(root, "program")

    def mirror(src, dst, keep):
        os.makedirs(dst, exist_ok=True)
        for name in os.listdir(src):
            if name == keep[0] and len(keep) > 1:
                mirror(os.path.join(src, name), os.path.join(dst, name), keep[1:])
            elif name != keep[0]:
                os.symlink(os.path.join(src, name), os.path.join(dst, name))
    mirror(real, shadow, ["Bitmaps", "Default", "SatFiles"])
    os.makedirs(os.path.join(shadow, "Bitmaps", "Default", "SatFiles"), exist_ok=True)
    return shadow


def recorder_button(env, root, panel):
    """The import screen's "Magnétoscope" button: the leftmost word that reads so, since the
    description beside the buttons ("...sur le magnétoscope numérique du PC") holds it too."""
    read = []
    for _ in range(3):
        read = words(screen(env, root, "import.png"), panel, root, "import", light_text=False)
        found = [rect for text, rect in read if folded(text) == folded("Magnétoscope")]
        if found:
            return min(found), read
        time.sleep(0.5)
    return None, read


def button_word(env, root, box, wanted, name):
    """The recorder's push button that reads as wanted: black text on its light face, read at a
    dark cut since the window's ground around the buttons is a dark grey."""
    read = []
    for attempt in range(3):
        read = rs.find_words(env, root, box, f"{name}-{attempt}", False, 40)
        found = [rect for text, rect in read if rs.loose(text) == rs.loose(wanted)]
        if found:
            return found[0], read
        time.sleep(0.7)
    return None, read


def close_by_keyboard(env, window, pattern):
    """Alt+F4 on the window as a person presses it; whether it went within 10 s."""
    xdo(env, "windowactivate", window)
    xdo(env, "key", "alt+F4")
    deadline = time.monotonic() + 10
    while rs.new_window(env, pattern, 0.2) and time.monotonic() < deadline:
        time.sleep(0.3)
    return not rs.new_window(env, pattern, 0.2)


def channel_list(env, root, recorder, box, failures):
    """The recorder's "Timer" opens the timer dialog, whose "Liste des chaînes..." opens the
    station list over the recorder; both closed again."""
    timer_button, read = button_word(env, root, box, "Timer", "timer")
    if not timer_button:
        failures.append(f"no \"Timer\" in the recorder window: {rs.shown(read)}")
        return
    click(env, *centre(timer_button))
    dialog = rs.new_window(env, "^Timer$", 15)
    if not dialog:
        failures.append("the recorder's \"Timer\" opened no timer dialog within 15 s")
        return
    time.sleep(1.0)
    listed, read = rs.find_word(env, root, rs.window_rect(env, dialog), "chaînes...", "timer-dialog")
    if not listed:
        failures.append(f"no \"Liste des chaînes...\" in the timer dialog: {rs.shown(read)}")
    else:
        click(env, *centre(listed))
        stations = rs.new_window(env, "^Liste des stations", 15)
        if not stations:
            failures.append("\"Liste des chaînes...\" opened no station list over the recorder within 15 s")
        elif not close_by_keyboard(env, stations, "^Liste des stations"):
            failures.append("Alt+F4 did not close the station list")
    # The recorder, the station list's parent, comes to the front when the list goes: a click on
    # the timer dialog's caption where the recorder leaves it free brings it back.
    left, top, right, bottom = rs.window_rect(env, dialog)
    click(env, right - 40, top + 8)
    time.sleep(1.0)
    cancel, read = rs.find_word(env, root, rs.window_rect(env, dialog), "Annuler", "timer-cancel")
    if not cancel:
        failures.append(f"no \"Annuler\" in the timer dialog: {rs.shown(read)}")
        return
    click(env, *centre(cancel))
    deadline = time.monotonic() + 10
    while rs.new_window(env, "^Timer$", 0.2) and time.monotonic() < deadline:
        time.sleep(0.3)
    if rs.new_window(env, "^Timer$", 0.2):
        failures.append("« Annuler » did not close the timer dialog")


def probe(path, *args):
    return subprocess.run(["ffprobe", "-v", "error", *args, path], capture_output=True, text=True).stdout


def run(program, archive_tool, root, env, control, failures):
    muxes = os.path.join(root, "muxes")
    subprocess.run([sys.executable, os.path.join(HERE, "dvb_folder.py"), "make", muxes], check=True)
    env["MOVANTO_DVB_MUXES"] = muxes
    env["MOVANTO_PROGRAM_DIR"] = shadow_program_folder(root)
    archive = os.path.join(env["MOVANTO_PROGRAM_DIR"], "Bitmaps", "Default", "SatFiles", "DVBT_ChannelList.dat")
    made = subprocess.run([archive_tool, archive, "506000", "522000"], env=dict(env, MOVANTO_HEADLESS="1"),
                          capture_output=True, text=True, timeout=120)
    if made.returncode != 0:
        failures.append(f"no channel list for the check: {made.stdout} {made.stderr[-400:]}")
        return None
    # A first headless run makes the user's settings; the tuner becomes the capture device.
    subprocess.run([program], env=dict(env, MOVANTO_HEADLESS="1"), capture_output=True, timeout=60)
    ini = settings_file(env["MOVANTO_SHARED_DIR"])
    if not ini:
        failures.append("the first run made no settings file")
        return None
    subprocess.run(["crudini", "--set", ini, "VCR", "VideoDriver", DEVICE], check=True)
    before = {k: crudini(ini, s, k) for s, k in (("Video", "DDrawStretchForMaximized"),
                                                 ("Video Settings", "Realtime Precision"),
                                                 ("Video Settings", "AntiCroppingShowFrame"))}
    demo, frame = start(program, env)
    if not frame:
        failures.append("xdotool found no main frame within 60 s")
        return demo
    time.sleep(1.5)
    answer = layout_windows(env, control, frame)
    if not answer or IMPORT not in answer[0] or not answer[0][IMPORT][0]:
        failures.append(f"a fresh start does not show the import screen: {answer}")
        return demo
    panel = answer[0][IMPORT][1]
    monitor = answer[0].get(MONITOR)
    button, read = recorder_button(env, root, panel)
    if not button:
        failures.append(f"tesseract finds no \"Magnétoscope\" on the import screen: {[t for t, _ in read]}")
        return demo
    click(env, *centre(button))
    recorder = rs.new_window(env, "^ORVEL", 30)
    if not recorder:
        failures.append("\"Magnétoscope\" opened no recorder window within 30 s")
        shown = [f"{w} {xdo(env, 'getwindowname', w).stdout.strip()!r}" for w in windows(env, ".*")[:30]]
        print("the windows shown instead:", shown)
        print("its standard error ends:", demo.err()[-3000:])
        print_program_windows(env, "no recorder")
        return demo
    box = rs.window_rect(env, recorder)
    record, read = button_word(env, root, box, "Enregistrer", "record")
    if not record:
        failures.append(f"no \"Enregistrer\" in the recorder window: {rs.shown(read)}")
        return demo
    click(env, *centre(record))
    time.sleep(RECORD_SECONDS)
    stop, read = button_word(env, root, box, "Arrêter", "stop")
    if not stop:
        failures.append(f"\"Enregistrer\" did not become \"Arrêter\": no recording runs ({rs.shown(read)})")
        return demo
    click(env, *centre(stop))
    time.sleep(2.0)
    files = [f for f in glob.glob(os.path.join(root, "**", "*.MPG"), recursive=True) if os.path.getsize(f) > 0]
    if not files:
        failures.append("the recording left no .MPG file")
    else:
        mpg = max(files, key=os.path.getmtime)
        streams = json.loads(probe(mpg, "-show_entries", "stream=codec_name:format=format_name,duration",
                                   "-of", "json") or "{}")
        codecs = sorted({s.get("codec_name") for s in streams.get("streams", [])})
        fmt = streams.get("format", {})
        duration = float(fmt.get("duration", 0) or 0)
        print(f"the recording {mpg}: {fmt.get('format_name')} {codecs} {duration:.2f} s")
        # The program stream's DVD navigation packs show as a stream of their own.
        if fmt.get("format_name") != "mpeg" or [c for c in codecs if c != "dvd_nav_packet"] != ["mp2", "mpeg2video"]:
            failures.append(f"ffprobe reads the recording as {fmt.get('format_name')} {codecs}")
        if not (RECORD_SECONDS - 2 <= duration <= RECORD_SECONDS + 4):
            failures.append(f"the recording lasts {duration:.2f} s for about {RECORD_SECONDS} s recorded")
    channel_list(env, root, recorder, box, failures)
    # The recorder taken to the front by a click on its caption, as a person does.
    click(env, box[0] + 60, box[1] + 8)
    time.sleep(0.5)
    xdo(env, "windowactivate", recorder)
    # Through the keyboard, as a person presses it: the keys' releases then reach the window that
    # has the focus once the recorder is gone.
    xdo(env, "key", "alt+F4")
    deadline = time.monotonic() + 20
    while rs.new_window(env, "^ORVEL", 0.2) and time.monotonic() < deadline:
        time.sleep(0.3)
    if rs.new_window(env, "^ORVEL", 0.2):
        failures.append("Alt+F4 did not close the recorder")
    if demo.process.poll() is None:
        # The video monitor is back where the layout had it before the recorder.
        time.sleep(1.0)
        again = layout_windows(env, control, frame)
        back = again[0].get(MONITOR) if again else None
        if not back or back[:2] != monitor[:2]:
            failures.append(f"after the recorder the monitor is {back}, before it was {monitor}")
    if demo.process.poll() is not None:
        failures.append(f"the program ended with the recorder ({demo.process.returncode}): {demo.err()[-1500:]}")
        return demo
    xdo(env, "windowactivate", frame)
    xdo(env, "key", "--window", frame, "alt+F4")
    try:
        code = demo.wait(timeout=60)
        if code != 0:
            failures.append(f"the program ended with {code}: {demo.err()[-1500:]}")
    except subprocess.TimeoutExpired:
        failures.append("Alt+F4 did not end the program within 60 s")
        shown = [f"{w} {xdo(env, 'getwindowname', w).stdout.strip()!r}" for w in windows(env, ".*")[:30]]
        print("the windows shown:", shown)
        print_stacks(demo, "no end")
        return demo
    after = {k: crudini(ini, s, k) for s, k in (("Video", "DDrawStretchForMaximized"),
                                                ("Video Settings", "Realtime Precision"),
                                                ("Video Settings", "AntiCroppingShowFrame"))}
    if after != before:
        failures.append(f"the recorder left the video settings {after}, before {before}")
    flags = crudini(ini, "Video Settings", "VidRecFlags")
    print(f"VidRecFlags after the first opening: {flags}")
    if flags is None or not int(flags, 0) & 0x8:
        failures.append(f"\"VidRecFlags\" is {flags}: the first opening is not kept")
    return None


if __name__ == "__main__":
    if len(sys.argv) != 3:
        print(__doc__)
        sys.exit(2)
    sys.exit(on_own_display(TOOLS, run, sys.argv[1], sys.argv[2]))
