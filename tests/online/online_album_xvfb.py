#!/usr/bin/python3
"""Runs movanto as ./run.sh starts it (fresh home, openbox, an X server of its own) on a movie
made by movanto-edit, with an installation whose "install.cfg" names the test service
(tests/online/oxu_server.py over TLS) and its authority. The service asks movies as MP4 at
640x480, 25 frames per second:

- "Services" > "Charger dans l'album en ligne..." asks the access data in the single-service
  form (typed with xdotool), renders the movie and uploads it;
- the service receives the exported file byte for byte (sha256), and ffprobe finds H.264 at
  640x480 and 25 frames per second in it;
- "Charger le son dans l'album en ligne..." then sends the movie's sound as the service asks it
  (MP3, 192 kbit/s, stereo, 44100 Hz, read by python3-mutagen), logging in with the kept account.

With --wide the service asks 1280x720: the program tells that its version exports up to 768
pixels (text 9083, confirmed with Return) and sends the movie at 768x432.

Usage: online_album_xvfb.py MOVANTO MOVANTO_EDIT [--wide]   (exits 0 with "SKIP" when a tool is
missing)
"""

import glob
import hashlib
import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
TESTS = os.path.dirname(HERE)
sys.path.insert(0, os.path.join(TESTS, "road"))
sys.path.insert(0, os.path.join(TESTS, "tools"))

import road_screen as rs  # noqa: E402
import road_test as rt  # noqa: E402
from movanto_mainframe_xvfb import close_with_alt_f4, start, xdo  # noqa: E402
from online_access_xvfb import EMAIL, PASSWORD, program_folder  # noqa: E402
from xvfb_support import report, run_tool, start_display  # noqa: E402

TOOLS = ("Xvfb", "openbox", "xdotool", "xwininfo", "import", "tesseract", "openssl", "ffmpeg", "ffprobe")
PRODUCT = """<product>
  <menu caption1="Charger dans l'album en ligne..." caption2="Charger le son dans l'album en ligne..."/>
  <type code="1"/><type code="2"/><type code="4"/><type code="5"/><type code="6"/><type code="11"/>
  <request item="5" type="11" width="640" height="480" framerate="25" videobitrate="1000000"
           audiobitrate="128000" channels="2" samplerate="48000"/>
  <request item="6" type="2" audiobitrate="192000" channels="2" samplerate="44100"/>
</product>"""


def sha256(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


WIDE = PRODUCT.replace('width="640" height="480"', 'width="1280" height="720"')


def answer_wide_notice(env, root, frame, dialog, failures):
    """The notice of the 768-pixel limit (text 9083) while the export prepares: its window read for
    "768" and confirmed with Return. True when it came."""
    deadline = time.monotonic() + 120
    while time.monotonic() < deadline:
        for window in xdo(env, "search", "--onlyvisible", "--name", ".").stdout.split():
            if window in (frame, dialog):
                continue
            rect = rs.window_rect(env, window)
            if not rect or rect[2] - rect[0] < 150:
                continue
            word, read = rs.find_word(env, root, rect, "768", "notice", light=False)
            if word:
                xdo(env, "windowactivate", "--sync", window)
                xdo(env, "key", "Return")
                return True
            print("a window without 768:", rs.shown(read))
        time.sleep(0.5)
    failures.append("no notice of the 768-pixel limit came")
    return False


def main(program, edit, wide=False):
    for tool in TOOLS:
        if not shutil.which(tool):
            print("SKIP:", tool, "is not installed")
            return 0
    failures = []
    with tempfile.TemporaryDirectory() as root:
        service = os.path.join(root, "service")
        os.makedirs(service)
        with open(os.path.join(root, "product.xml"), "w") as f:
            f.write(WIDE if wide else PRODUCT)
        server = subprocess.Popen(["/usr/bin/python3", os.path.join(HERE, "oxu_server.py"), "--dir", service, "--tls",
                                   "--product", os.path.join(root, "product.xml"), "--account",
                                   f"{EMAIL}:{PASSWORD}"])
        deadline = time.monotonic() + 60
        while time.monotonic() < deadline and not os.path.exists(os.path.join(service, "port")):
            time.sleep(0.1)
        port = open(os.path.join(service, "port")).read().strip()
        clip = os.path.join(root, "clip.mp4")
        subprocess.run(["ffmpeg", "-nostdin", "-loglevel", "error", "-f", "lavfi", "-i",
                        "testsrc2=size=720x576:rate=25:duration=3", "-f", "lavfi", "-i",
                        "sine=frequency=440:sample_rate=48000:duration=3", "-c:v", "libx264", "-preset", "veryfast",
                        "-pix_fmt", "yuv420p", "-c:a", "aac", "-shortest", clip], check=True, timeout=120)
        films = os.path.join(root, "films")
        os.makedirs(films)
        film = os.path.join(films, "vacances.ovq")
        script = os.path.join(root, "script.txt")
        with open(script, "w") as f:
            f.write(f"place {clip} 0 0\n")
        _, problem = run_tool([edit, "--save", film, "new:2", script], dict(os.environ, MOVANTO_HEADLESS="1"))
        if problem or not os.path.exists(film):
            server.terminate()
            return report([f"movanto-edit made no movie: {problem}"])
        xvfb, env = start_display(screen="1280x1024x24")
        if not env:
            server.terminate()
            return 0
        for name in ("XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "MOVANTO_CAPTURE_DIR", "MOVANTO_AUDIO",
                     "MOVANTO_KEYRING", "MOVANTO_OXU_ACCOUNTS", "MOVANTO_COMPONENT_DIR"):
            env.pop(name, None)
        home = os.path.join(root, "home")
        env.update(HOME=home, MOVANTO_SHARED_DIR=os.path.join(root, "shared"),
                   XDG_RUNTIME_DIR=os.path.join(root, "run"),
                   MOVANTO_PROGRAM_DIR=program_folder(program, root, port, os.path.join(service, "ca.pem")))
        os.makedirs(env["XDG_RUNTIME_DIR"], 0o700)
        wm = subprocess.Popen(["openbox"], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        demo = None
        try:
            demo, frame = start(program, env, [film])
            if not frame:
                return report(["no main frame within 60 s"])
            time.sleep(3.0)
            xdo(env, "windowactivate", "--sync", frame)
            if not rs.choose(env, root, frame, "Services", "album", failures, "the album upload"):
                return report(failures)
            dialog = rs.new_window(env, "^Vos donn", timeout=60)
            if not dialog:
                shown = [xdo(env, "getwindowname", w).stdout.strip()
                         for w in xdo(env, "search", "--onlyvisible", "--name", ".").stdout.split()]
                return report(failures + [f"the upload asked no access data (windows: {shown})"])
            shot = rs.screen(env, root, "login.png")
            fields = rs.edit_fields(shot, rs.window_rect(env, dialog), width=100)
            if len(fields) < 2:
                return report(failures + [f"the access-data question shows {len(fields)} edit fields"])
            for field, text in ((fields[0], EMAIL), (fields[1], PASSWORD)):
                rs.click(env, *rs.centre(field))
                xdo(env, "key", "ctrl+a")
                xdo(env, "type", "--delay", "40", text)
            xdo(env, "key", "Return")
            if wide:
                answer_wide_notice(env, root, frame, dialog, failures)
            deadline = time.monotonic() + 300
            metas = []
            while time.monotonic() < deadline and not metas:
                time.sleep(1.0)
                metas = glob.glob(os.path.join(service, "uploads", "*.json"))
            if not metas:
                return report(failures + ["the service received no upload within 300 s"])
            meta = json.load(open(metas[0]))
            received = metas[0][:-len(".json")]
            print("received", meta)
            if meta.get("type") != "11":
                failures.append(f"the movie came as type {meta.get('type')}, not MP4 (11)")
            exported = [p for p in glob.glob(os.path.join(root, "**", "*.mp4"), recursive=True)
                        if not p.startswith(os.path.join(service, "")) and p != clip]
            if len(exported) != 1:
                failures.append(f"the export folder holds {exported}, not one movie")
            elif sha256(exported[0]) != sha256(received):
                failures.append("the received bytes differ from the exported file")
            probe = subprocess.run(["ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
                                    "stream=codec_name,width,height,r_frame_rate", "-of", "csv=p=0", received],
                                   capture_output=True, text=True).stdout.strip()
            print("ffprobe:", probe)
            wanted = "h264,768,432,25/1" if wide else "h264,640,480,25/1"
            if probe != wanted:
                failures.append(f"ffprobe finds {probe!r} in the upload, not {wanted}")
            if wide:
                close_with_alt_f4(env, demo, frame, failures, "Alt+F4")
                return report(failures)
            # The sound: the kept account logs in without a question.
            xdo(env, "windowactivate", "--sync", frame)
            if rs.choose(env, root, frame, "Services", "son", failures, "the sound upload"):
                deadline = time.monotonic() + 300
                sounds = []
                while time.monotonic() < deadline and not sounds:
                    time.sleep(1.0)
                    sounds = [m for m in glob.glob(os.path.join(service, "uploads", "*.json")) if m not in metas]
                if not sounds:
                    print("the program's standard error ends:", demo.err()[-3000:])
                    failures.append("the sound upload sent nothing within 300 s")
                else:
                    meta = json.load(open(sounds[0]))
                    print("received", meta)
                    mp3 = sounds[0][:-len(".json")]
                    read = subprocess.run(["/usr/bin/python3", "-c",
                                           "import sys; from mutagen.mp3 import MP3; i=MP3(sys.argv[1]).info;"
                                           "print(i.bitrate, i.channels, i.sample_rate)", mp3],
                                          capture_output=True, text=True)
                    print("mutagen:", read.stdout.strip(), read.stderr.strip()[-300:])
                    values = [int(v) for v in read.stdout.split()] if read.returncode == 0 else [0, 0, 0]
                    # mutagen estimates a short file's bit rate from its frames: within 1 %.
                    if (meta.get("type") != "2" or abs(values[0] - 192000) > 1920 or values[1:] != [2, 44100]):
                        failures.append(f"the sound came as type {meta.get('type')} with {read.stdout.strip()!r}, "
                                        "not MP3 at 192000 bit/s, 2 channels, 44100 Hz")
                logins = open(os.path.join(service, "logins.log")).read().split()
                if len(logins) != 2:
                    failures.append(f"the service saw {len(logins)} log-ins, not one per upload")
                if rs.new_window(env, "^Vos donn", timeout=1):
                    failures.append("the second upload asked the access data again")
            close_with_alt_f4(env, demo, frame, failures, "Alt+F4")
        finally:
            if demo:
                demo.stop()
            wm.terminate()
            wm.wait()
            xvfb.terminate()
            xvfb.wait()
            server.send_signal(signal.SIGINT)
            server.wait()
    return report(failures)


if __name__ == "__main__":
    if len(sys.argv) not in (3, 4) or (len(sys.argv) == 4 and sys.argv[3] != "--wide"):
        print(__doc__)
        sys.exit(2)
    sys.exit(main(sys.argv[1], sys.argv[2], len(sys.argv) == 4))
