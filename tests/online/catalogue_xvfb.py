#!/usr/bin/python3
"""Runs movanto on an X server of its own, its installation naming the catalogue's test site on
loopback (tests/online/catalogue_site.py) as the catalogue's address, on a movie movanto-edit made
of a blue ImageMagick picture. As a person does it with xdotool: the picture clicked in the movie
window, the media pool's "Effets" tab and its "Décorer" button, then the page's catalogue entry
(the content button after the shipped decorations); the question of the catalogue answered with
"Ouvrir...". In the catalogue "Utiliser les médias après téléchargement" is ticked and the links
"Clip.mp3" (a whole file) and "Big.mp3" (streamed, 6 MB) clicked (found by tesseract): both files
in the download folder's "Musique" equal the served ones (ffmpeg's MP3s, compared byte for byte),
nothing else is written there, and once the catalogue is closed the movie saved with Ctrl+S holds
both as objects beside the picture (movanto-edit's dump, the long one by its length); the
explorer's online button (the face without caption right of the tabs) opens the catalogue again. The page's
task package "effects.mtp" runs after its question ("OK"): its script's file lands in the program's
folders; "foreign.mtp" of another site (another port of loopback) is stored and never run.

Usage: catalogue_xvfb.py MOVANTO MOVANTO_EDIT   (exits 0 with "SKIP" when a tool is missing)
"""

import filecmp
import glob
import os
import re
import signal
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
TESTS = os.path.dirname(HERE)
sys.path.insert(0, os.path.join(TESTS, "tools"))
sys.path.insert(0, os.path.join(TESTS, "road"))

from effect_pages_xvfb import (centre, click, find_by_text, object_bands, on_own_display,  # noqa: E402
                               open_effect_page, page_faces, save_with_ctrl_s, words)
from movanto_decoration_xvfb import edit  # noqa: E402
from movanto_layout_start_xvfb import layout_windows  # noqa: E402
from movanto_mainframe_xvfb import start_on_edit_screen, windows, xdo  # noqa: E402
from movanto_video_drop_xvfb import screen  # noqa: E402

TOOLS = ("Xvfb", "xdotool", "xwininfo", "crudini", "convert", "import", "tesseract", "ffmpeg")
EXPLORER, MOVIE = 0x4, 0x8


def wait_for(predicate, timeout):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if predicate():
            return True
        time.sleep(0.3)
    return predicate()


def geometry(env, window):
    out = xdo(env, "getwindowgeometry", "--shell", window).stdout
    values = dict(line.split("=", 1) for line in out.split() if "=" in line)
    return int(values.get("X", 0)), int(values.get("Y", 0)), int(values.get("WIDTH", 0)), int(values.get("HEIGHT", 0))


def find_on_screen(env, root, box, wanted, name, timeout=20):
    """The box of the first word tesseract reads in the screen's box that starts with wanted."""
    deadline = time.monotonic() + timeout
    read = []
    while time.monotonic() < deadline:
        read = words(screen(env, root, name), box, root, name, light_text=False)
        for text, face in read:
            if text.startswith(wanted):
                return face, read
        time.sleep(0.5)
    return None, read


def installed(root, folder):
    """The marker files a package's script took into a folder of that name, anywhere below root."""
    return [os.path.join(d, "marker.txt") for d, _, files in os.walk(root)
            if os.path.basename(d) == folder and "marker.txt" in files]


def packages(env, root, box, failures):
    """The catalogue's own package runs after its question; the other site's package is stored and
    not run, without a question."""
    link, read = find_on_screen(env, root, box, "effects", "catalogue-effects.png")
    if not link:
        failures.append(f"the catalogue's page shows no link effects.mtp: {read}")
        return
    click(env, *centre(link))
    asked = False
    deadline = time.monotonic() + 30
    while time.monotonic() < deadline and not installed(root, "ZarkelPackage"):
        shot = screen(env, root, "package-question.png")
        read = words(shot, (0, 0, shot.shape[1], shot.shape[0]), root, "package")
        found = [face for text, face in read if text.strip(".|_").upper().replace("0", "O") == "OK"]
        # "OK" stands left of "Annuler" (tesseract may miss a word that short).
        cancel = [face for text, face in read if text.startswith("Annuler")]
        if found or cancel:
            asked = True
            ok = max(found, key=lambda f: f[1]) if found else None
            x, y = centre(ok) if ok else (cancel[-1][0] - 70, centre(cancel[-1])[1])
            click(env, x, y)
        time.sleep(1.0)
    if not asked:
        failures.append("the catalogue's package was not asked about")
    if not installed(root, "ZarkelPackage"):
        failures.append("the catalogue's package did not run after its question")
    link, read = find_on_screen(env, root, box, "foreign", "catalogue-foreign.png")
    if not link:
        failures.append(f"the catalogue's page shows no link foreign.mtp: {read}")
        return
    click(env, *centre(link))
    backups = os.path.join(env["HOME"], "Documents", "Téléchargements ORVEL", "Sauvegarde")
    if not wait_for(lambda: os.path.exists(os.path.join(backups, "foreign.mtp")), 30):
        failures.append(f"the other site's package was not stored in {backups}")
    time.sleep(2.0)
    if installed(root, "ZarkelForeign"):
        failures.append(f"the other site's package ran: {installed(root, 'ZarkelForeign')}")


def catalogue_after_question(env, root):
    """The catalogue's window once it opened, answering its question with "Ouvrir..." when one
    comes first; None when it did not open within 30 s."""
    deadline = time.monotonic() + 30
    while time.monotonic() < deadline:
        catalogue = next(iter(windows(env, "^Zarkel")), None)
        if catalogue:
            return catalogue
        shot = screen(env, root, "question.png")
        full = (0, 0, shot.shape[1], shot.shape[0])
        # The requester's light text on the skin; its button is the lowest "Ouvrir..." (the text
        # names it too).
        found = [face for text, face in words(shot, full, root, "question") if text.startswith("Ouvrir")]
        if found:
            click(env, *centre(max(found, key=lambda f: f[1])))
        time.sleep(1.0)
    return None


def close_catalogue(env, root, box, failures):
    close, read = find_on_screen(env, root, box, "Fermer", "catalogue-close.png")
    if close:
        click(env, *centre(close))
    if not wait_for(lambda: not windows(env, "^Zarkel"), 30):
        failures.append("the catalogue did not close with \"Fermer\"")
        return False
    return True


def online_button(env, root, explorer, failures):
    """The explorer's online button, right of its five tabs (a face without caption where the
    strip is otherwise empty): a click on it opens the catalogue."""
    left, top = explorer[0], explorer[1]
    shot = screen(env, root, "online-button.png")
    # The strip's row at mid-height right of the tabs: the face's edges stand out of the strip's
    # even background on both sides of it.
    row = shot[top + 15, left + 530:min(explorer[2], left + 640)].astype(int).sum(axis=1)
    background = row[-1]
    edges = [i for i in range(len(row)) if abs(row[i] - background) > 60]
    if not edges or edges[-1] - edges[0] < 30:
        failures.append(f"the explorer shows no button right of its tabs: {row.tolist()}")
        return
    click(env, left + 530 + (edges[0] + edges[-1]) // 2, top + 15)
    catalogue = catalogue_after_question(env, root)
    if not catalogue:
        failures.append("the explorer's online button did not open the catalogue")
        return
    x, y, w, h = geometry(env, catalogue)
    close_catalogue(env, root, (x, y, x + w, y + h), failures)


def run(program, edit_program, root, env, control, failures):
    site = os.path.join(root, "site")
    os.makedirs(site)
    # Real MP3s (ffmpeg): a short one sent whole, one above 4 MB streamed.
    for name, seconds, rate in (("Clip.mp3", 2, "128k"), ("Big.mp3", 160, "320k")):
        subprocess.run(["ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", f"sine=frequency=440:duration={seconds}",
                        "-c:a", "libmp3lame", "-b:a", rate, os.path.join(site, name)], check=True, timeout=120)
    if os.path.getsize(os.path.join(site, "Big.mp3")) <= 4 << 20:
        failures.append("the large MP3 is not above the browser's 4 MB limit")
    # Another site, whose package the catalogue's page links to.
    other = os.path.join(root, "other")
    os.makedirs(other)
    servers = [subprocess.Popen(["/usr/bin/python3", os.path.join(HERE, "catalogue_site.py"), other])]
    try:
        if not wait_for(lambda: os.path.exists(os.path.join(other, "port")), 60):
            failures.append("the other test site did not start")
            return None
        with open(os.path.join(site, "foreign"), "w") as f:
            f.write(f"http://127.0.0.1:{open(os.path.join(other, 'port')).read().strip()}/files/foreign.mtp")
        servers.append(subprocess.Popen(["/usr/bin/python3", os.path.join(HERE, "catalogue_site.py"), site]))
        if not wait_for(lambda: os.path.exists(os.path.join(site, "port")), 60):
            failures.append("the test site did not start")
            return None
        port = open(os.path.join(site, "port")).read().strip()
        # The installation: the program's shipped folder through links, its "install.cfg" naming the site.
        shipped = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(program))), "share", "movanto")
        folder = os.path.join(root, "program")
        os.makedirs(folder)
        for name in os.listdir(shipped):
            if name != "install.cfg":
                os.symlink(os.path.join(shipped, name), os.path.join(folder, name))
        with open(os.path.join(folder, "install.cfg"), "w") as cfg:
            cfg.write(f"[zarkel]\nurl=http://127.0.0.1:{port}/index.html\n")
        env["MOVANTO_PROGRAM_DIR"] = folder
        return drive(program, edit_program, root, env, control, site, failures)
    finally:
        for server in servers:
            server.send_signal(signal.SIGINT)
            server.wait()


def drive(program, edit_program, root, env, control, site, failures):
    blue = os.path.join(root, "blue.bmp")
    subprocess.run(["convert", "-size", "720x576", "xc:blue", "-type", "TrueColor", "BMP3:" + blue], check=True,
                   timeout=60)
    film = os.path.join(root, "film.ovq")
    made = edit(edit_program, "new:3", f"place-picture {blue} 0 0\n", root, ("--save", film))
    if made.returncode:
        failures.append(f"movanto-edit did not make the movie: {made.stderr}")
        return None
    demo, frame = start_on_edit_screen(program, env, [film])
    if not frame:
        failures.append("xdotool found no main frame within 60 s")
        return demo
    time.sleep(1.0)
    answer = layout_windows(env, control, frame)
    if not answer or any(w not in answer[0] for w in (EXPLORER, MOVIE)) or len(answer[1]) != 1:
        failures.append(f"the program did not start with its media pool and one movie: {answer}")
        return demo
    explorer, movie = answer[0][EXPLORER][1], answer[1][0][1]
    deadline = time.monotonic() + 10
    while len(bands := object_bands(screen(env, root, "start.png"), movie)) != 1 and time.monotonic() < deadline:
        time.sleep(0.5)
    if len(bands) != 1:
        failures.append(f"the movie window does not show the picture's object alone: {bands}")
        return demo
    picture = bands[0]
    click(env, (picture[2] + picture[3]) // 2, (picture[0] + picture[1]) // 2)
    time.sleep(0.5)
    button = open_effect_page(env, root, explorer, "Décorer", failures)
    if not button:
        return demo
    tab, read = find_by_text(lambda: page_faces(env, root, explorer, button, tallest=48), "Textes", 6)
    if not tab:
        failures.append(f"the decoration page shows no \"Textes\" group: {[t for t, _ in read]}")
        return demo
    row = sorted(((f, t) for t, f in read if tab[3] <= f[1] <= tab[3] + 40 and f[3] - f[1] > 30), key=lambda e: e[0][0])
    if len(row) < 2:
        failures.append(f"the decoration page shows no row of content buttons: {read}")
        return demo
    # The catalogue's entry follows the shipped decorations: the face without a name at the start of
    # the next row (light again below the first entry's face after the gap between the rows).
    shot = screen(env, root, "decorations.png")
    x = row[0][0][0]
    y, dark = row[0][0][3], False
    while y < min(row[0][0][3] + 120, shot.shape[0] - 1):
        value = shot[y, x].min()
        dark = dark or value < 120
        if dark and value > 190:
            break
        y += 1
    else:
        failures.append("the decoration page shows no face below its first entry")
        return demo
    click(env, x, y + 12)
    catalogue = catalogue_after_question(env, root)
    if not catalogue:
        failures.append("the catalogue did not open after its question")
        return demo
    x, y, w, h = geometry(env, catalogue)
    box = (x, y, x + w, y + h)
    tick, read = find_on_screen(env, root, box, "Utiliser", "catalogue.png")
    if not tick:
        failures.append(f"the catalogue shows no \"Utiliser les médias après téléchargement\": {read}")
        return demo
    click(env, tick[0] - 12, (tick[1] + tick[3]) // 2)
    downloads = os.path.join(env["HOME"], "Documents", "Téléchargements ORVEL", "Musique")
    for name in ("Clip.mp3", "Big.mp3"):
        # (tesseract reads the link's first letters surely, not always its extension)
        link, read = find_on_screen(env, root, box, name.split(".")[0], "catalogue-" + name + ".png")
        if not link:
            failures.append(f"the catalogue's page shows no link {name}: {read}")
            return demo
        click(env, *centre(link))
        if not wait_for(lambda: os.path.exists(os.path.join(downloads, name)), 60):
            failures.append(f"{name} did not arrive in {downloads}: {glob.glob(env['HOME'] + '/Documents/**', recursive=True)}")
            continue
        if not filecmp.cmp(os.path.join(downloads, name), os.path.join(site, name), shallow=False):
            failures.append(f"the stored {name} differs from the served one")
    stored = sorted(os.listdir(downloads)) if os.path.isdir(downloads) else []
    if stored != ["Big.mp3", "Clip.mp3"]:
        failures.append(f"the music folder holds {stored}, not the two files alone")
    packages(env, root, box, failures)
    if not close_catalogue(env, root, box, failures):
        return demo
    time.sleep(1.0)
    online_button(env, root, explorer, failures)
    if not save_with_ctrl_s(env, film, picture, failures):
        return demo
    dump = edit(edit_program, film, "dump\n", root)
    objects = re.findall(r"^track (\d+): (-?\d+)-(-?\d+)", dump.stdout, re.M)
    print("the saved movie's objects (track, start, end):", objects)
    # The picture and the two downloads (their sound, 2 s and 160 s long).
    if len(objects) < 3 or not any(int(e) - int(s) > 100 * 48000 for _, s, e in objects):
        failures.append(f"the saved movie does not hold the two downloads beside the picture: {dump.stdout[-1500:]}")
    return demo


if __name__ == "__main__":
    if len(sys.argv) != 3:
        print(__doc__)
        sys.exit(2)
    sys.exit(on_own_display(TOOLS, run, sys.argv[1], sys.argv[2]))
