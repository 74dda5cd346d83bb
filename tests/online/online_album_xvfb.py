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

With --windows-media the service asks the movie as WMV (640x480, the NTSC rate asked as 30 frames
per second, 1000 kbit/s) and its sound as WMA (128 kbit/s, stereo, 44100 Hz): ffprobe finds ASF with
WMV2 at 29.97 frames per second and WMA2 at 128 kbit/s in the movie, and WMA2 alone in the sound.

With --pictures the service asks pictures at size class 1 (inside 120x120) between 1500 and 5000
bytes: a folder of three photos is shown in the media explorer, all selected through its list menu
("Sélectionner tout") and sent with "Charger les médias sélectionnés dans le Média Pool...". A
4000x3000 photo arrives as a 120x90 JPEG, a 3000x4000 one inside the box with its width rounded to
a multiple of 4 (92x120), both within the byte limits (PIL and djpeg read them); a fitting unedited
100x75 JPEG arrives byte for byte.

Usage: online_album_xvfb.py MOVANTO MOVANTO_EDIT [--wide | --windows-media | --pictures]   (exits 0
with "SKIP" when a tool is missing)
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

TOOLS = ("Xvfb", "openbox", "xdotool", "xwininfo", "import", "tesseract", "openssl", "ffmpeg", "ffprobe", "djpeg")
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
WINDOWS_MEDIA = """<product>
  <menu caption1="Charger dans l'album en ligne..." caption2="Charger le son dans l'album en ligne..."/>
  <type code="1"/><type code="3"/><type code="4"/><type code="5"/><type code="6"/>
  <request item="5" type="4" width="640" height="480" framerate="30" videobitrate="1000000"
           audiobitrate="128000" channels="2" samplerate="48000"/>
  <request item="6" type="3" audiobitrate="128000" channels="2" samplerate="44100"/>
</product>"""


PICTURES = """<product>
  <menu caption1="Charger dans l'album en ligne..." caption2="Charger le son dans l'album en ligne..."/>
  <type code="1"/><type code="2"/><type code="11"/>
  <request item="1" type="1" sizeclass="1" minbytes="1500" maxbytes="5000"/>
</product>"""
# The photos of the folder: name, size, and the size it arrives at (None: the file as it is).
PHOTOS = (("paysage.jpg", (4000, 3000), (120, 90)), ("portrait.jpg", (3000, 4000), (92, 120)),
          ("vignette.jpg", (100, 75), None))


def make_photos(folder):
    """The photos of PHOTOS, with fine detail (so that a JPEG's size follows its quality)."""
    import numpy as np
    from PIL import Image
    os.makedirs(folder)
    rng = np.random.default_rng(171)
    for name, (width, height), _ in PHOTOS:
        y, x = np.mgrid[0:height, 0:width]
        base = np.stack([(x * 255 // width), (y * 255 // height), ((x + y) * 128 // (width + height))], axis=2)
        noise = rng.integers(0, 64, (height, width, 3))
        Image.fromarray(np.clip(base + noise, 0, 255).astype(np.uint8)).save(os.path.join(folder, name),
                                                                              quality=92)


def check_pictures(folder, service, failures):
    """Each photo received once as the service asked it: PIL and djpeg read the rendered ones at
    their box sizes within the byte limits; the fitting one equals its file."""
    from PIL import Image
    received = {}
    for meta_path in glob.glob(os.path.join(service, "uploads", "*.json")):
        meta = json.load(open(meta_path))
        received[meta.get("title", "")] = (meta, meta_path[:-len(".json")])
    print("received", {k: v[0] for k, v in received.items()})
    for name, _, size in PHOTOS:
        if name not in received:
            failures.append(f"the service received no {name} (it holds {sorted(received)})")
            continue
        meta, path = received[name]
        if meta.get("type") != "1":
            failures.append(f"{name} came as type {meta.get('type')}, not a picture (1)")
        if size is None:
            if sha256(path) != sha256(os.path.join(folder, name)):
                failures.append(f"the fitting {name} did not arrive byte for byte")
            continue
        got = Image.open(path)
        length = os.path.getsize(path)
        decoded = subprocess.run(["djpeg", "-pnm", path], capture_output=True)
        header = decoded.stdout.split(b"\n", 3)[:2] if decoded.returncode == 0 else []
        djpeg_size = tuple(int(v) for v in header[1].split()) if len(header) == 2 else None
        print(name, got.format, got.size, length, "bytes; djpeg", djpeg_size)
        if got.format != "JPEG" or got.size != size or djpeg_size != size:
            failures.append(f"{name} arrived as {got.format} {got.size} (djpeg {djpeg_size}), not a {size} JPEG")
        if got.size[0] % 4 or got.size[0] > 120 or got.size[1] > 120:
            failures.append(f"{name} at {got.size} is not inside 120x120 with a width of a multiple of 4")
        if not 1500 <= length <= 5000:
            failures.append(f"{name} arrived with {length} bytes, outside 1500 to 5000")


def send_pictures(env, root, frame, folder, service, failures, count=len(PHOTOS), asked=True):
    """The folder in the explorer, all its lines selected and sent through the list menu; the
    access data typed when asked (with asked clear, no question may come); True once the service
    holds count uploads."""
    listing = rs.explorer_folder(env, root, frame, folder, failures, "the photos")
    if not listing:
        return False
    # The list's empty lower right corner: the menu of the list, not of a line.
    corner = (listing[2] - 30, listing[3] - 15)
    if not rs.choose_in_popup(env, root, corner, "Sélectionner", failures, "select all", button="3"):
        return False
    time.sleep(1.0)
    if not rs.choose_in_popup(env, root, corner, "Charger", failures, "the upload of the selection", button="3"):
        return False
    dialog = rs.new_window(env, "^Vos donn", timeout=60 if asked else 5)
    if asked and not dialog:
        failures.append("the upload of the photos asked no access data")
        return False
    if not asked and dialog:
        failures.append("the upload asked the access data although they are kept")
        return False
    if dialog and not type_access_data(env, root, dialog, failures):
        return False
    deadline = time.monotonic() + 120
    while time.monotonic() < deadline:
        if len(glob.glob(os.path.join(service, "uploads", "*.json"))) >= count:
            return True
        time.sleep(1.0)
    failures.append(f"the service did not receive {count} photos within 120 s")
    return False


def type_access_data(env, root, dialog, failures):
    """The e-mail address and password typed into the access-data question, confirmed with Return."""
    shot = rs.screen(env, root, "login.png")
    fields = rs.edit_fields(shot, rs.window_rect(env, dialog), width=100)
    if len(fields) < 2:
        failures.append(f"the access-data question shows {len(fields)} edit fields")
        return False
    for field, text in ((fields[0], EMAIL), (fields[1], PASSWORD)):
        rs.click(env, *rs.centre(field))
        xdo(env, "key", "ctrl+a")
        xdo(env, "type", "--delay", "40", text)
    xdo(env, "key", "Return")
    return True


def probe_streams(path):
    """ffprobe's container and streams of a file: (format name, [stream dicts])."""
    read = subprocess.run(["ffprobe", "-v", "error", "-show_entries",
                           "format=format_name:stream=codec_type,codec_name,width,height,r_frame_rate,"
                           "channels,sample_rate,bit_rate", "-of", "json", path], capture_output=True, text=True)
    try:
        found = json.loads(read.stdout)
    except ValueError:
        return "", []
    return found.get("format", {}).get("format_name", ""), found.get("streams", [])


def near(value, wanted, share):
    try:
        return abs(int(value) - wanted) <= wanted * share
    except (TypeError, ValueError):
        return False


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


def main(program, edit, mode=""):
    wide = mode == "--wide"
    windows_media = mode == "--windows-media"
    pictures = mode == "--pictures"
    for tool in TOOLS:
        if not shutil.which(tool):
            print("SKIP:", tool, "is not installed")
            return 0
    failures = []
    with tempfile.TemporaryDirectory() as root:
        service = os.path.join(root, "service")
        os.makedirs(service)
        with open(os.path.join(root, "product.xml"), "w") as f:
            f.write(WIDE if wide else WINDOWS_MEDIA if windows_media else PICTURES if pictures else PRODUCT)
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
            if pictures:
                photos = os.path.join(root, "photos")
                make_photos(photos)
                if send_pictures(env, root, frame, photos, service, failures):
                    check_pictures(photos, service, failures)
                close_with_alt_f4(env, demo, frame, failures, "Alt+F4")
                return report(failures)
            if not rs.choose(env, root, frame, "Services", "album", failures, "the album upload"):
                return report(failures)
            dialog = rs.new_window(env, "^Vos donn", timeout=60)
            if not dialog:
                shown = [xdo(env, "getwindowname", w).stdout.strip()
                         for w in xdo(env, "search", "--onlyvisible", "--name", ".").stdout.split()]
                return report(failures + [f"the upload asked no access data (windows: {shown})"])
            if not type_access_data(env, root, dialog, failures):
                return report(failures)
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
            movie_type, movie_extension = ("4", "*.wmv") if windows_media else ("11", "*.mp4")
            if meta.get("type") != movie_type:
                failures.append(f"the movie came as type {meta.get('type')}, not {movie_type}")
            exported = [p for p in glob.glob(os.path.join(root, "**", movie_extension), recursive=True)
                        if not p.startswith(os.path.join(service, "")) and p != clip]
            if len(exported) != 1:
                failures.append(f"the export folder holds {exported}, not one movie")
            elif sha256(exported[0]) != sha256(received):
                failures.append("the received bytes differ from the exported file")
            container, streams = probe_streams(received)
            print("ffprobe:", container, streams)
            video = [s for s in streams if s.get("codec_type") == "video"]
            audio = [s for s in streams if s.get("codec_type") == "audio"]
            probe = ",".join(str(video[0].get(k)) for k in ("codec_name", "width", "height", "r_frame_rate")) \
                if video else ""
            wanted = ("wmv2,640,480,30000/1001" if windows_media else "h264,768,432,25/1" if wide else "h264,640,480,25/1")
            if probe != wanted:
                failures.append(f"ffprobe finds {probe!r} in the upload, not {wanted}")
            if windows_media and (container != "asf" or [a.get("codec_name") for a in audio] != ["wmav2"] or
                                  audio[0].get("channels") != 2 or audio[0].get("sample_rate") != "48000" or
                                  not near(audio[0].get("bit_rate"), 128000, 0.05)):
                failures.append(f"the WMV holds {container} with sound {audio}, not ASF with WMA2 in stereo "
                                "at 48000 Hz and 128000 bit/s")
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
                if sounds and windows_media:
                    container, streams = probe_streams(mp3)
                    print("ffprobe:", container, streams)
                    kinds = [(s.get("codec_type"), s.get("codec_name"), s.get("channels"), s.get("sample_rate"))
                             for s in streams]
                    if (meta.get("type") != "3" or container != "asf" or kinds != [("audio", "wmav2", 2, "44100")]
                            or not near(streams[0].get("bit_rate"), 128000, 0.05)):
                        failures.append(f"the sound came as type {meta.get('type')} with {container} {streams}, "
                                        "not WMA2 alone at 128000 bit/s, 2 channels, 44100 Hz")
                elif sounds:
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
    if len(sys.argv) not in (3, 4) or (len(sys.argv) == 4 and sys.argv[3] not in ("--wide", "--windows-media", "--pictures")):
        print(__doc__)
        sys.exit(2)
    sys.exit(main(sys.argv[1], sys.argv[2], sys.argv[3] if len(sys.argv) == 4 else ""))
