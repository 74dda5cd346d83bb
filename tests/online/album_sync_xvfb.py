#!/usr/bin/python3
"""Runs movanto as ./run.sh starts it (fresh home, openbox, an X server of its own) with an
installation whose "install.cfg" names the test service (tests/online/oxu_server.py over TLS,
serving an album fixture: folder 0 with the album "Vacances" of a PNG made by PIL and an MP3 made
by sox and ffmpeg, the folder "Voyages" with "Rome", and a folder and album of hostile names):

- "Services" > "ORVEL Album en ligne" asks the access data (typed with xdotool); while the tree
  loads the media list shows the waiting picture and text 5162 (screenshot); the tree then lists
  "Vacances" (folder 0's album) at its top;
- the waiting picture goes once the tree is filled;
- "Vacances" clicked, its two media checked ("Sélectionner tous les médias", pressed once the
  fill has ended: while a fill or a download runs the button reads "Annuler"), "Télécharger
  médias choisis": the files below the download folder equal the served ones (cmp); "photo.png"
  of kind 1 lands as "photo.jpg" with the served picture in it (identify);
- the pointer resting on "chant.mp3" shows its tool tip with its size;
- a second run over the same media asks question 6089 once; "Télécharger uniquement les nouveaux
  médias" keeps every file (same sha256 and mtime);
- the hostile album's media: every file and folder made lies below the download folder;
- while "Rome" fills (its thumbnail held 6 s) the select-all button reads "Annuler";
- a service that cuts the transfer leaves no file and shows 6436;
- the skin's title buttons maximise the dialog over the screen and restore it;
- a file placed in the cache root survives the dialog.

Usage: album_sync_xvfb.py MOVANTO   (exits 0 with "SKIP" when a tool is missing)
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
from movanto_mainframe_xvfb import close_with_alt_f4, print_stacks, start, xdo  # noqa: E402
from online_access_xvfb import EMAIL, PASSWORD, program_folder  # noqa: E402
from xvfb_support import report, start_display  # noqa: E402

TOOLS = ("Xvfb", "openbox", "xdotool", "xwininfo", "import", "tesseract", "openssl", "sox", "ffmpeg", "identify",
         "cmp")


def sha256(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


def make_fixture(root):
    media = os.path.join(root, "media")
    os.makedirs(media)
    photo, song, other = (os.path.join(media, n) for n in ("photo.png", "chant.mp3", "rome.jpg"))
    subprocess.run(["/usr/bin/python3", "-c",
                    "import sys; from PIL import Image, ImageDraw\n"
                    "im=Image.new('RGB',(320,240),(30,120,200)); ImageDraw.Draw(im).ellipse((60,40,260,200),"
                    "fill=(250,200,40)); im.save(sys.argv[1])\n"
                    "Image.new('RGB',(640,480),(90,160,60)).save(sys.argv[2], quality=90)\n"
                    "for p in sys.argv[3:]: Image.new('RGB',(70,52),(200,40,40)).save(p)",
                    photo, other] + [os.path.join(media, f"thumb{i}.jpg") for i in range(4)], check=True)
    subprocess.run(f"sox -n -r 44100 -c 2 -t wav - synth 2 sine 440 | ffmpeg -v error -i - -b:a 128k '{song}'",
                   shell=True, check=True)
    thumbs = [os.path.join(media, f"thumb{i}.jpg") for i in range(4)]
    album = {"webpage": "https://127.0.0.1/ana", "folders": [
        {"id": 0, "name": "", "albums": [{"id": 11, "name": "Vacances", "media": [
            {"id": 101, "name": "photo.png", "kind": 1, "file": photo, "thumbnail": thumbs[0]},
            {"id": 102, "name": "chant.mp3", "kind": 2, "file": song, "thumbnail": thumbs[1]}]}]},
        {"id": 5, "name": "Voyages", "albums": [{"id": 12, "name": "Rome", "media": [
            {"id": 103, "name": "rome.jpg", "kind": 1, "file": other, "thumbnail": thumbs[2],
             "thumbnail_delay": 6}]}]},
        {"id": 7, "name": "../../x", "albums": [{"id": 13, "name": "a/b Paris", "media": [
            {"id": 104, "name": "c:d", "kind": 1, "file": other, "thumbnail": thumbs[3]},
            {"id": 105, "name": ".", "kind": 1, "file": other},
            {"id": 106, "name": "", "kind": 1, "file": other},
            {"id": 107, "name": "../../../evil.jpg", "kind": 1, "file": other},
            {"id": 108, "name": "notes", "kind": 3, "file": other}]}]},
    ]}
    path = os.path.join(root, "album.json")
    with open(path, "w") as f:
        json.dump(album, f)
    return path, photo, song, other


def find_in(env, root, box, word, what, timeout):
    deadline = time.monotonic() + timeout
    read = []
    while time.monotonic() < deadline:
        found, read = rs.find_word(env, root, box, word, what, attempts=1, light=False)
        if found:
            return found, read
        time.sleep(0.5)
    return None, read


BUTTONS = {}


def press_button(env, root, dialog, word, failures, what):
    """The dialog's button reading the word clicked (where it was read the first time: the dialog
    stays where it is)."""
    if word not in BUTTONS:
        rect = rs.window_rect(env, dialog)
        found, read = find_in(env, root, rect, word, what, 20)
        if not found:
            failures.append(f"{what}: the dialog shows no \"{word}\" ({rs.shown(read)})")
            return False
        BUTTONS[word] = rs.centre(found)
    rs.click(env, *BUTTONS[word])
    return True


def answer_question(env, root, known, word, timeout=30, key=None):
    """A new window reading the word: the lowest word read so (its button, below the text)
    clicked, or the key pressed; the window, or None."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        for window in xdo(env, "search", "--onlyvisible", "--name", ".").stdout.split():
            if window in known:
                continue
            rect = rs.window_rect(env, window)
            if not rect or rect[2] - rect[0] < 120:
                continue
            read = rs.find_words(env, root, rect, "question", False) + rs.find_words(env, root, rect, "question-light",
                                                                                      True)
            hits = [r for t, r in read if rs.loose(t).startswith(rs.loose(word))]
            if hits:
                print("question read:", rs.shown(read))
                if key:
                    xdo(env, "windowactivate", "--sync", window)
                    xdo(env, "key", key)
                else:
                    rs.click(env, *rs.centre(max(hits, key=lambda r: r[1])))
                return window
        time.sleep(0.5)
    return None


def button_box(rect):
    """The inside of the select-all button's face (the left of the dialog's bottom row): its
    text alone, without the dark frame around the face."""
    left, top, right, bottom = rect
    w, h = right - left, bottom - top
    return left + int(w * 0.025), top + int(h * 0.941), left + int(w * 0.30), top + int(h * 0.969)


def button_words(env, root, dialog, name):
    """The words read on the select-all button (dark text on its light face)."""
    rect = rs.window_rect(env, dialog)
    if not rect:
        return []
    return rs.find_words(env, root, button_box(rect), name, False)


def reads(read, word):
    """The rectangle of the first word read that ends as the word does (accents and case aside)."""
    for text, rect in read:
        if rs.loose(text).endswith(rs.loose(word)):
            return rect
    return None


def wait_for_button(env, root, dialog, word, what, timeout=120):
    """Waits until the dialog's select-all button reads the word: "Sélectionner" (nothing runs and
    nothing is checked) or "sélection" ("Annuler la sélection": nothing runs, all is checked);
    while a fill or a download runs the button reads "Annuler" alone. The word's rectangle."""
    deadline = time.monotonic() + timeout
    read = []
    while time.monotonic() < deadline:
        read = button_words(env, root, dialog, what)
        found = reads(read, word)
        if found:
            return found, read
        time.sleep(0.3)
    return None, read


def orange_pixels(shot, rect):
    """The pixels of the waiting picture's ring (orange over white at any of its opacities)."""
    region = shot[rect[1]:rect[3], rect[0]:rect[2]]
    r, g, b = region[..., 0], region[..., 1], region[..., 2]
    return int(((r > 235) & (g > 140) & (g < 215) & (b < 150)).sum())


def media_box(rect):
    """The inside of the media list (right of the tree, above the download folder's row)."""
    left, top, right, bottom = rect
    w, h = right - left, bottom - top
    return left + int(w * 0.43), top + int(h * 0.10), left + int(w * 0.92), top + int(h * 0.72)


def files_below(folder):
    out = {}
    for base, dirs, files in os.walk(folder):
        for name in files:
            path = os.path.join(base, name)
            out[os.path.relpath(path, folder)] = path
    return out


def wait_for(predicate, timeout):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if predicate():
            return True
        time.sleep(0.5)
    return predicate()


def main(program):
    for tool in TOOLS:
        if not shutil.which(tool):
            print("SKIP:", tool, "is not installed")
            return 0
    failures = []
    with tempfile.TemporaryDirectory() as root:
        fixture, photo, song, other = make_fixture(root)
        service = os.path.join(root, "service")
        os.makedirs(service)
        server = subprocess.Popen(["/usr/bin/python3", os.path.join(HERE, "oxu_server.py"), "--dir", service, "--tls",
                                   "--account", f"{EMAIL}:{PASSWORD}", "--album", fixture, "--delay", "2"])
        deadline = time.monotonic() + 60
        while time.monotonic() < deadline and not os.path.exists(os.path.join(service, "port")):
            time.sleep(0.1)
        port = open(os.path.join(service, "port")).read().strip()
        xvfb, env = start_display(screen="1280x1024x24")
        if not env:
            server.terminate()
            return 0
        for name in ("XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "MOVANTO_CAPTURE_DIR", "MOVANTO_AUDIO",
                     "MOVANTO_KEYRING", "MOVANTO_OXU_ACCOUNTS", "MOVANTO_COMPONENT_DIR"):
            env.pop(name, None)
        home = os.path.join(root, "home")
        cache = os.path.join(home, ".cache")
        os.makedirs(cache)
        placed = os.path.join(cache, "placed-by-the-user.txt")
        with open(placed, "w") as f:
            f.write("mine\n")
        env.update(HOME=home, MOVANTO_SHARED_DIR=os.path.join(root, "shared"),
                   XDG_RUNTIME_DIR=os.path.join(root, "run"),
                   MOVANTO_PROGRAM_DIR=program_folder(program, root, port, os.path.join(service, "ca.pem")))
        os.makedirs(env["XDG_RUNTIME_DIR"], 0o700)
        wm = subprocess.Popen(["openbox"], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        demo = None
        try:
            demo, frame = start(program, env)
            if not frame:
                return report(["no main frame within 60 s"])
            time.sleep(2.0)
            xdo(env, "windowactivate", "--sync", frame)
            if not rs.choose(env, root, frame, "Services", "ORVEL", failures, "the online album"):
                return report(failures)
            login = rs.new_window(env, "^Vos donn", timeout=60)
            if not login:
                return report(failures + ["the album asked no access data"])
            fields = rs.edit_fields(rs.screen(env, root, "login.png"), rs.window_rect(env, login), width=100)
            if len(fields) < 2:
                return report(failures + [f"the access-data question shows {len(fields)} edit fields"])
            for field, text in ((fields[0], EMAIL), (fields[1], PASSWORD)):
                rs.click(env, *rs.centre(field))
                xdo(env, "key", "ctrl+a")
                xdo(env, "type", "--delay", "40", text)
            xdo(env, "key", "Return")
            dialog = rs.new_window(env, "^ORVEL Album en ligne", timeout=60)
            if not dialog:
                print("the program's standard error ends:", demo.err()[-3000:])
                log = os.path.join(service, "requests.log")
                print("the service saw:", open(log).read()[-3000:] if os.path.exists(log) else "nothing")
                print("windows:", [xdo(env, "getwindowname", w).stdout.strip()
                                   for w in xdo(env, "search", "--onlyvisible", "--name", ".").stdout.split()])
                print_stacks(demo, "no album dialog")
                return report(failures + ["no album dialog opened"])
            rect = rs.window_rect(env, dialog)
            print("album dialog at", rect)
            # While the service answers slowly: the waiting picture and its text.
            # While the service answers slowly (each listing held 2 s): the waiting picture, which
            # fades in and then pulses, and its text 5162 ("Veuillez patienter. Chargement ...").
            # The text is read on a shot that shows the picture (both come and go together).
            waiting, read, ring = None, [], 0
            deadline = time.monotonic() + 30
            while time.monotonic() < deadline and not (waiting and ring >= 100):
                # Where the dialog is now (the window manager may still place it).
                rect = rs.window_rect(env, dialog) or rect
                shot = rs.screen(env, root, "waiting.png")
                shown = orange_pixels(shot, rect)
                ring = max(ring, shown)
                if shown >= 100 and not waiting:
                    # The text fades with the picture: at half opacity it is mid grey on white.
                    read = rs.words(shot, rect, root, "waiting-text", False, 180)
                    waiting = any(rs.loose(t).endswith(w) for t, _ in read for w in ("patienter", "chargement"))
            print("waiting picture's ring pixels:", ring)
            if not waiting:
                failures.append(f"no waiting text while loading ({rs.shown(read)})")
            if ring < 100:
                failures.append(f"the waiting picture is not shown ({ring} pixels of its ring)")
            vacances, read = find_in(env, root, rect, "Vacances", "tree", 60)
            voyages, _ = find_in(env, root, rect, "Voyages", "tree", 20)
            if not vacances or not voyages:
                return report(failures + [f"the tree does not list the fixture ({rs.shown(read)})"])
            if vacances[1] > voyages[1]:
                failures.append("folder 0's album is not at the top of the tree")
            # The tree is filled when the waiting picture has gone (its pulse never fades below half).
            def picture_gone():
                return all(orange_pixels(rs.screen(env, root, f"gone{i}.png"), rect) < 30 for i in range(2))
            if not wait_for(picture_gone, 120):
                failures.append("the waiting picture stays after the tree was filled")
            documents = glob.glob(os.path.join(home, "**", "Mon Album en ligne"), recursive=True)
            if len(documents) != 1:
                return report(failures + [f"no download folder was made ({documents})"])
            target = documents[0]
            print("download folder", target)

            def download(album, what, slow=False):
                """The album clicked; once its media fill the list (the button reads "Sélectionner"
                again, not "Annuler"), all checked ("Annuler la sélection"), then downloaded."""
                word, read = find_in(env, root, rs.window_rect(env, dialog), album, what, 20)
                if not word:
                    failures.append(f"{what}: no \"{album}\" in the tree ({rs.shown(read)})")
                    return False
                box = media_box(rs.window_rect(env, dialog))
                cut = lambda shot: shot[box[1]:box[3], box[0]:box[2]]
                before = cut(rs.screen(env, root, "before-fill.png"))
                rs.click(env, *rs.centre(word))
                # The list changes once the click is handled; the fill has ended when the button
                # then reads "Sélectionner".
                if not wait_for(lambda: rs.changed_box(before, cut(rs.screen(env, root, "fill.png"))), 60):
                    failures.append(f"{what}: the media list did not change after \"{album}\" was clicked")
                    return False
                if slow:
                    # Its thumbnail is held: while the list fills the button says it cancels.
                    deadline, running = time.monotonic() + 6, False
                    while time.monotonic() < deadline and not running:
                        read = button_words(env, root, dialog, what)
                        running = reads(read, "Annuler") and not reads(read, "sélection") and \
                            not reads(read, "Sélectionner")
                    if not running:
                        failures.append(f"{what}: while the list filled the button did not read \"Annuler\" "
                                        f"({rs.shown(read)})")
                select, read = wait_for_button(env, root, dialog, "Sélectionner", what)
                if not select:
                    failures.append(f"{what}: the button never read \"Sélectionner\" ({rs.shown(read)})")
                    return False
                rs.click(env, *rs.centre(select))
                checked, read = wait_for_button(env, root, dialog, "sélection", what, 30)
                if not checked:
                    failures.append(f"{what}: select-all did not check the media ({rs.shown(read)})")
                    return False
                return press_button(env, root, dialog, "Télécharger", failures, what)

            def run_ended(what):
                """The download run has ended: the button reads "Annuler la sélection" again."""
                if not wait_for_button(env, root, dialog, "sélection", what)[0]:
                    failures.append(f"{what}: the run did not end (the button still reads \"Annuler\")")
                    return False
                return True

            if download("Vacances", "the first run"):
                got = lambda: files_below(target)
                wait_for(lambda: {"Vacances/photo.jpg", "Vacances/chant.mp3"} <= set(got()), 60)
                # Both files are there, so the run has run: its end shows on the button.
                run_ended("the first run")
                files = got()
                print("files", sorted(files))
                for name, served in (("Vacances/photo.jpg", photo), ("Vacances/chant.mp3", song)):
                    if name not in files:
                        failures.append(f"the first run made no {name}")
                    elif subprocess.run(["cmp", "-s", files[name], served]).returncode != 0:
                        failures.append(f"{name} differs from the served file")
                if "Vacances/photo.jpg" in files:
                    shown = subprocess.run(["identify", "-format", "%m %w %h", files["Vacances/photo.jpg"]],
                                           capture_output=True, text=True).stdout.strip()
                    if shown != "PNG 320 240":
                        failures.append(f"identify reads {shown!r} in photo.jpg, not the served PNG")
                before = {n: (sha256(p), os.stat(p).st_mtime_ns) for n, p in files.items()}
                # The pointer resting on a media shows its tool tip: name, description, size.
                name, read = find_in(env, root, media_box(rs.window_rect(env, dialog)), "chant.mp3", "media", 20)
                if not name:
                    failures.append(f"the media list shows no \"chant.mp3\" ({rs.shown(read)})")
                else:
                    xdo(env, "mousemove", str(rs.centre(name)[0]), str(rs.centre(name)[1] - 30))
                    size = os.path.getsize(song) / 1024.0
                    # The tip's window carries its text as its name; the screen shows it too.
                    tips = lambda: [w for w in xdo(env, "search", "--onlyvisible", "--name", "chant").stdout.split()
                                    if w not in (dialog, frame)]
                    wait_for(tips, 30)
                    told = [xdo(env, "getwindowname", w).stdout.strip() for w in tips()]
                    print("tool tip:", told)
                    if not told or not told[0].startswith("chant.mp3\n") or not told[0].endswith(f"{size:.2f} KB"):
                        failures.append(f"no tool tip telling chant.mp3 and {size:.2f} KB ({told})")
                    else:
                        box = rs.window_rect(env, tips()[0])
                        print("tool tip at", box)
                        read = rs.find_words(env, root, (box[0] + 2, box[1] + 2, box[2] - 2, box[3] - 2), "tip", False)
                        lines = sorted({r[1] for t, r in read})
                        if not any(rs.loose(t).startswith("chantmp") for t, _ in read) or len(lines) < 2:
                            failures.append(f"the tool tip's window does not show its text in lines ({rs.shown(read)})")
                    xdo(env, "mousemove", "5", "5")
                # Again: question 6089 once, "new media only" keeps every file.
                press_button(env, root, dialog, "Télécharger", failures, "the second run")
                # Its first button, the default, is "Télécharger uniquement les nouveaux médias".
                asked = answer_question(env, root, {dialog, frame}, "nouveaux", key="Return")
                if not asked:
                    failures.append("the second run asked no question 6089")
                else:
                    wait_for(lambda: not rs.window_rect(env, asked), 10)
                    if answer_question(env, root, {dialog, frame}, "nouveaux", timeout=4, key="Return"):
                        failures.append("question 6089 came twice in one run")
                    run_ended("the second run")
                after = {n: (sha256(p), os.stat(p).st_mtime_ns) for n, p in files_below(target).items()}
                if after != before:
                    failures.append(f"\"new media only\" changed the files: {before} -> {after}")
            # The hostile names: everything stays below the download folder.
            # Of its five media two have names that make a file ("c:d" and "../../../evil.jpg").
            made = lambda: len({os.path.realpath(p) for p in files_below(os.path.dirname(target)).values()} |
                               {os.path.realpath(p) for p in glob.glob(os.path.join(root, "**", "evil*"), recursive=True)})
            made_before = made()
            if download("Paris", "the hostile album"):
                if not wait_for(lambda: made() >= made_before + 2, 60):
                    failures.append(f"the hostile album made {made() - made_before} files, not 2")
                run_ended("the hostile album")
                real = os.path.realpath(target)
                for base, dirs, files in os.walk(os.path.dirname(real)):
                    for name in dirs + files:
                        path = os.path.realpath(os.path.join(base, name))
                        if not path.startswith(real + os.sep) and path != real:
                            failures.append(f"{path} lies outside the download folder")
                for leaked in glob.glob(os.path.join(root, "**", "evil*"), recursive=True):
                    if not os.path.realpath(leaked).startswith(real + os.sep):
                        failures.append(f"{leaked} was written outside the download folder")
                print("after the hostile album:", sorted(files_below(target)))
            # A cut transfer: no file, message 6436.
            open(os.path.join(service, "cut"), "w").close()
            if download("Rome", "the cut transfer", slow=True):
                told = answer_question(env, root, {dialog, frame}, "Erreur", timeout=60, key="Return")
                if not told:
                    failures.append("a cut transfer showed no message 6436")
                leftovers = [n for n in files_below(target) if n.startswith("Voyages")]
                if leftovers:
                    failures.append(f"a cut transfer left {leftovers}")
            os.unlink(os.path.join(service, "cut"))
            # The skin's title buttons: "+" maximises the dialog over the work area (the whole
            # screen under openbox) and gives way to "-", which restores it.
            before = rs.window_rect(env, dialog)
            title_button = lambda r: (r[0] + 578, r[1] + 38)  # the skin's rectangle 566,8 - 584,24
            rs.click(env, *title_button(before))
            if not wait_for(lambda: (rs.window_rect(env, dialog) or before)[2:] == (1280, 1024)
                            and (rs.window_rect(env, dialog) or before)[:2] == (0, 0), 20):
                failures.append(f"the title's \"+\" did not maximise the dialog ({rs.window_rect(env, dialog)})")
            else:
                rs.click(env, *title_button(rs.window_rect(env, dialog)))
                if not wait_for(lambda: rs.window_rect(env, dialog) == before, 20):
                    failures.append(f"the title's \"-\" did not restore the dialog ({rs.window_rect(env, dialog)})")
            press_button(env, root, dialog, "Fermer", failures, "closing")
            wait_for(lambda: not rs.window_rect(env, dialog), 20)
            if not os.path.exists(placed):
                failures.append("the file placed in the cache root is gone")
            close_with_alt_f4(env, demo, frame, failures, "Alt+F4")
        finally:
            keep = os.environ.get("ALBUM_CHECK_KEEP")
            log = os.path.join(service, "requests.log")
            if failures and demo:
                print("the program's standard error:", demo.err()[-3000:])
            if failures and os.path.exists(log):
                print("the service saw:", open(log).read()[-2000:])
            if keep:
                for shot in glob.glob(os.path.join(root, "*.png")):
                    shutil.copy(shot, keep)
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
    if len(sys.argv) != 2:
        print(__doc__)
        sys.exit(2)
    sys.exit(main(sys.argv[1]))
