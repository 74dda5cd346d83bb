#!/usr/bin/python3
"""Runs movanto as ./run.sh starts it, on an X server of its own with the sound captured
(MOVANTO_AUDIO=capture:...), on a movie that movanto-edit made of sox's tone-and-noise fixture (white
noise, a 1 kHz tone from 1 s on), and cleans the sound as a person does: a right click on the audio
object, "Optimisation du son..." from its menu (read by tesseract), and "Nettoyage audio" opens
(xdotool finds it). A click on the "Égaliseur" tab shows that page in the tab's area (the page's
pixels change, ImageMagick's shots). On "Réduction du bruit": "Avancé...", "Créer échantillon de
bruit" at the play cursor (the lead, noise alone); the search mode's "Suivant" finds a stretch of
the lead, the print is learned from it and kept with "Enregistrer échantillon de bruit sous..." as
"Bruit_User.WAV" (soxi) with its ".nsa" (configparser) in "NoisePrintSamples"; OK; the ".nsa" beside
the print holds the effect's values (configparser). Space plays the object before and after a drag of the denoiser's
slider: the captured tone's SNR (numpy, against the clean tone) is at least 15 dB better after.
Cancel then Ctrl+S leaves the movie as it was (the movie format's walker, its time of writing
and the objects' selection aside). The dialog again, the denoiser's slider to its end, OK, Ctrl+S:
the walker finds the new "mix" (40) among the effects' parameters of the object's chain; one Ctrl+Z
and Ctrl+S: the movie's "mix" values are those after Cancel again.

Usage: audio_cleaning_xvfb.py MOVANTO MOVANTO_EDIT   (exits 0 with "SKIP" when a tool is missing)
"""

import configparser
import glob
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import time

import numpy as np
from PIL import Image, ImageOps

HERE = os.path.dirname(os.path.abspath(__file__))
TESTS = os.path.dirname(os.path.dirname(os.path.dirname(HERE)))
sys.path.insert(0, os.path.join(TESTS, "road"))
sys.path.insert(0, os.path.join(TESTS, "tools"))

import road_screen as rs  # noqa: E402
from road_screen import centre, click  # noqa: E402
from movanto_mainframe_xvfb import close_with_alt_f4, focus, own_folders, start_on_edit_screen, windows, xdo  # noqa: E402
from movanto_modified_close_xvfb import click_button, question  # noqa: E402
from movanto_video_drop_xvfb import screen  # noqa: E402
from movie_chunks import movie_chunks  # noqa: E402
from xvfb_support import report, start_display  # noqa: E402

RATE = 48000
SECONDS = 4
TOOLS = ("sox", "tesseract", "import", "Xvfb", "xdotool")
DIALOG = "^Nettoyage audio$"
NAME_FIELD = (-214, -72)  # the file box's name field, from its bottom-right corner
ADVANCED = "^Denoiser - Param"


def fixture(root):
    """The clean tone and the tone with noise (mono, 16 bits, 48 kHz) as sox makes them."""
    noise, tone, mixed = (os.path.join(root, n) for n in ("noise.wav", "tone.wav", "mixed.wav"))
    fmt = ["-r", str(RATE), "-c", "1", "-b", "16", "-e", "signed"]
    subprocess.run(["sox", "-D", "-R", "-n", *fmt, noise, "synth", str(SECONDS), "whitenoise", "vol", "0.05"],
                   check=True, timeout=60)
    subprocess.run(["sox", "-D", "-R", "-n", *fmt, tone, "synth", str(SECONDS - 1), "sine", "1000", "vol", "0.25",
                    "pad", "1", "0"], check=True, timeout=60)
    subprocess.run(["sox", "-D", "-R", "-m", tone, noise, mixed], check=True, timeout=60)
    return tone, mixed


def samples(path, offset=0):
    """The first channel of a 16-bit wave file as floats (the capture is stereo)."""
    data = rs.read_wave(path, offset)
    return data


def menu_entry(env, root, box, wanted, name):
    """The entry of a skinned menu (light text on its dark face) that reads as wanted: tesseract
    reads those thin letters best with the dark face taken for ink; (rect, what was read)."""
    read = []
    for attempt in range(3):
        read = rs.find_words(env, root, box, f"{name}-{attempt}", False)
        for text, rect in read:
            if rs.loose(text) and rs.loose(text).endswith(rs.loose(wanted)):
                return rect, read
        time.sleep(0.7)
    return None, read


def captured_frames(path):
    try:
        return max(0, (os.path.getsize(path) - 44) // 4)
    except OSError:
        return 0


def play_capture(env, dialog, played, seconds):
    """Space in the dialog plays the object, space again stops it once the capture holds the
    seconds; the captured samples of that play (mono mix)."""
    before = rs.wave_data_size(played)
    focus(env, dialog)
    xdo(env, "key", "space")
    deadline = time.monotonic() + 90
    while rs.wave_data_size(played) < before + int(seconds * RATE) * 4 and time.monotonic() < deadline:
        time.sleep(0.2)
    focus(env, dialog)
    xdo(env, "key", "space")
    time.sleep(1.5)
    x, _ = rs.read_wave(played, before)
    return x


def tone_snr(x):
    """The SNR (dB) of the 1 kHz tone in the capture: in blocks of 0.1 s a least-squares fit of the
    tone (any phase) against what is left; over the blocks where the tone plays (its amplitude at
    least half the largest), the power of the fit over that of the rest. None without a tone."""
    block = RATE // 10
    t = np.arange(block) / RATE
    basis = np.stack([np.sin(2 * np.pi * 1000 * t), np.cos(2 * np.pi * 1000 * t)], axis=1)
    fits = []
    for start in range(0, len(x) - block, block):
        y = x[start:start + block]
        coef, *_ = np.linalg.lstsq(basis, y, rcond=None)
        fitted = basis @ coef
        fits.append((np.hypot(*coef), float(np.sum(fitted ** 2)), float(np.sum((y - fitted) ** 2))))
    if not fits:
        return None
    top = max(f[0] for f in fits)
    if top < 100:
        return None
    used = [f for f in fits if f[0] >= top / 2]
    # The first and last blocks of the tone hold its edges.
    used = used[1:-1] if len(used) > 4 else used
    return 10 * np.log10(sum(f[1] for f in used) / max(sum(f[2] for f in used), 1e-9))


def slider_value(env, root, box, name):
    """The number tesseract reads in a value field (inside its border), or None."""
    left, top, right, bottom = box
    grey = screen(env, root, name + ".png")[top:bottom, left:right].mean(axis=2)
    picture = Image.fromarray(np.where(grey < 110, 0, 255).astype(np.uint8))
    picture = ImageOps.expand(picture.resize((picture.width * 3, picture.height * 3), Image.LANCZOS), 30, fill=255)
    path = os.path.join(root, name + "-digits.png")
    picture.save(path)
    done = subprocess.run(["tesseract", path, "-", "--psm", "7", "-c", "tessedit_char_whitelist=0123456789.-"],
                          capture_output=True, text=True, timeout=60)
    try:
        return float(done.stdout.strip())
    except ValueError:
        return None


def find(env, root, box, word, name, failures, what, light=None):
    """The rectangle of the word in the box (tesseract), or None with the failure told."""
    rect, read = rs.find_word(env, root, box, word, name, light=light)
    if not rect:
        failures.append(f"{what}: no \"{word}\" ({rs.shown(read)})")
    return rect


def drag_denoiser_to_end(env, root, box, failures, name):
    """Drags the denoiser's slider, 14 dialog units below its check box, to its end; False when the
    check box is not found."""
    check = find(env, root, box, "Denoiser", name, failures, "the noise page", light=False)
    if not check:
        return False
    y = (check[1] + check[3]) // 2 + round(14 * 13 / 8)
    left, right = check[0] - 16, check[0] - 16 + round(190 * 6 / 4)
    thumb = left + round(0.3 * (right - left))
    xdo(env, "mousemove", str(thumb), str(y), "mousedown", "1")
    for x in range(thumb, right + 30, 20):
        xdo(env, "mousemove", str(x), str(y))
    xdo(env, "mouseup", "1")
    # Where the thumb stands when the page comes up follows the print just made; clicks on the
    # track's right end page it there whether or not the drag caught it, until the value field
    # beside the check box (160 dialog units from the page's left) shows the top of the range.
    field = (check[0] + 219, check[1] - 2, check[0] + 269, check[3] + 2)
    shown = None
    for attempt in range(8):
        shown = slider_value(env, root, field, f"{name}-value-{attempt}")
        if shown == 40.0:
            break
        for _ in range(10):
            xdo(env, "mousemove", str(right - 2), str(y), "click", "1")
        time.sleep(0.3)
    print(f"the denoiser's value field after the drag: {shown}")
    if shown != 40.0:
        failures.append(f"after the drag to its end the denoiser's value field reads {shown}, not 40.00")
    return True


def mix_values(film):
    """The "mix" parameters of the effects kept in the movie, as the movie format's walker finds
    their "AFXP" records (id, name of up to 18 characters at 4, the value as a float at 36)."""
    data, chunks, faults = movie_chunks(film)
    if faults:
        return None
    return sorted(round(struct.unpack_from("<f", body, 36)[0], 2) for cid, body in chunks
                  if cid == b"AFXP" and len(body) >= 44 and body[4:22].split(b"\0")[0] == b"mix")


def save(env, frame, film):
    """Ctrl+S on the main frame; waits for the write (a save that finds nothing changed may write
    nothing: the wait ends after 10 s)."""
    focus(env, frame)
    written = os.stat(film).st_mtime_ns
    xdo(env, "key", "ctrl+s")
    deadline = time.monotonic() + 10
    while time.monotonic() < deadline and os.stat(film).st_mtime_ns == written:
        time.sleep(0.2)
    time.sleep(0.5)


def ok_keeps_and_undo_restores(env, root, frame, point, film, failures):
    """The dialog again: the denoiser's slider to its end, OK, Ctrl+S: the movie keeps the new
    "mix" (40) in the object's chain; one Ctrl+Z and Ctrl+S: the movie's mixes are the old ones."""
    old = mix_values(film)
    menu = rs.open_popup(env, root, point, "menu-again", "3")
    entry, read = menu_entry(env, root, menu, "ptimisation", "menuitems-again") if menu else (None, [])
    if not entry:
        failures.append(f"the second opening found no \"Optimisation du son...\" ({rs.shown(read)})")
        return
    click(env, *centre(entry))
    dialog = rs.new_window(env, DIALOG, 20)
    if not dialog:
        failures.append("the second \"Optimisation du son...\" opened no \"Nettoyage audio\"")
        return
    box = rs.window_rect(env, dialog)
    time.sleep(1.0)
    # The page and the buttons are read in the dialog's right half above the hints, whose text
    # names the denoiser too.
    right = (box[0] + (box[2] - box[0]) // 2, box[1], box[2], box[1] + (box[3] - box[1]) * 4 // 5)
    if not drag_denoiser_to_end(env, root, right, failures, "denoiser-again"):
        return
    ok = find(env, root, right, "OK", "ok", failures, "the dialog's buttons", light=False)
    if not ok:
        return
    click(env, *centre(ok))
    deadline = time.monotonic() + 10
    while time.monotonic() < deadline and rs.new_window(env, DIALOG, 0.2):
        time.sleep(0.2)
    if rs.new_window(env, DIALOG, 0.2):
        failures.append("\"OK\" did not close the dialog")
        return
    save(env, frame, film)
    kept = mix_values(film)
    focus(env, frame)
    xdo(env, "key", "ctrl+z")
    time.sleep(1.0)
    save(env, frame, film)
    undone = mix_values(film)
    print(f"the movie's \"mix\" values: {old} after Cancel, {kept} after OK, {undone} after Ctrl+Z")
    if kept is None or 40.0 not in kept or kept == old:
        failures.append(f"after OK and Ctrl+S the movie holds no new \"mix\" of 40 in the chain: {old} -> {kept}")
    if undone != old:
        failures.append(f"one Ctrl+Z after OK did not bring the old \"mix\" values back: {old} -> {undone}")


def steps(env, root, demo, frame, dialog, film, played, failures):
    box = rs.window_rect(env, dialog)
    time.sleep(1.0)
    # The equaliser's tab shows its page: the page's option read where its template puts it below
    # the page's check box (148 dialog units, 13/8 pixels each).
    tab = find(env, root, box, "Egaliseur", "tabs", failures, "the dialog's tabs")
    if not tab:
        return
    before = screen(env, root, "page-before.png")
    click(env, *centre(tab))
    time.sleep(1.0)
    after = screen(env, root, "page-after.png")
    changed = rs.changed_box(before, after)
    page = (tab[0] - 150, tab[3], box[2], box[3] - 60)
    check = find(env, root, page, "Egaliseur", "eq-check", failures, "the equaliser page", light=False)
    link = find(env, root, page, "Associer", "eq-link", failures, "the equaliser page", light=False)
    if not changed or not (changed[0] <= tab[2] and changed[3] > tab[3] + 100):
        failures.append(f"the click on \"Égaliseur\" changed no page below the tabs ({changed})")
    if check and link:
        offset = link[1] - check[1]
        print(f"the equaliser page: its check box at {check}, \"Associer\" {offset} pixels below it")
        if abs(offset - 148 * 13 / 8) > 6:
            failures.append(f"the equaliser page's controls are not at the template's places: {offset} pixels "
                            f"between the check box and the link option (template {148 * 13 / 8:.0f})")
    # Back on the noise page: the advanced denoiser takes the print at the play cursor (the lead).
    # Its text is wider than its tab: the tab left of the equaliser's is clicked.
    click(env, tab[0] - 50, (tab[1] + tab[3]) // 2)
    time.sleep(1.0)
    nsa_before = set(glob.glob(os.path.join(root, "**", "*.nsa"), recursive=True))
    advanced = find(env, root, box, "Avance", "advanced", failures, "the noise page", light=False)
    if not advanced:
        return
    click(env, *centre(advanced))
    denoiser = rs.new_window(env, ADVANCED, 15)
    if not denoiser:
        failures.append("\"Avancé...\" opened no \"Denoiser - Paramètres avancés\" within 15 s")
        return
    abox = rs.window_rect(env, denoiser)
    create = find(env, root, abox, "Creer", "create", failures, "the advanced denoiser", light=False)
    if create:
        click(env, *centre(create))
        time.sleep(2.0)
    # The fixture's noise is broadband and its wanted sound a tone: the options for the camera's
    # noise alone and for voices (both on for a new denoiser) are switched off.
    for word in ("uniquement", "Optimise"):
        option = find(env, root, abox, word, "option-" + word, failures, "the advanced denoiser", light=False)
        if option:
            click(env, option[0] - 8, (option[1] + option[3]) // 2)
            time.sleep(0.3)
    nsa_before |= search_and_keep_print(env, root, abox, failures)
    ok = find(env, root, (abox[0] + (abox[2] - abox[0]) // 2, abox[3] - 60, abox[2], abox[3]), "OK", "advanced-ok",
              failures, "the advanced denoiser's buttons", light=False)
    if ok:
        click(env, *centre(ok))
    deadline = time.monotonic() + 10
    while time.monotonic() < deadline and rs.new_window(env, ADVANCED, 0.2):
        time.sleep(0.2)
    nsa = sorted(set(glob.glob(os.path.join(root, "**", "*.nsa"), recursive=True)) - nsa_before)
    if not nsa:
        failures.append("OK in the advanced denoiser kept no \".nsa\" beside the print")
    else:
        c = configparser.ConfigParser()
        c.optionxform = str
        c.read(nsa[0])
        values = dict(c["NoiseSampleAdditions"]) if "NoiseSampleAdditions" in c else {}
        print(f"{os.path.basename(nsa[0])}: {values}")
        if values.get("NoiseReduction") != "12.0" or values.get("NoiseLevel") != "50.0" or \
                values.get("CamcorderNoiseFlag") != "0" or values.get("LanguageOptimizedFlag") != "0":
            failures.append(f"the \".nsa\" does not hold the denoiser's values: {values}")
    # Before the drag: the sound with every effect off (the bypass check box).
    bypass = find(env, root, box, "Desactiver", "bypass", failures, "the dialog's bypass", light=False)
    if not bypass:
        return
    click(env, bypass[0] - 8, (bypass[1] + bypass[3]) // 2)
    time.sleep(0.5)
    plain = tone_snr(play_capture(env, dialog, played, SECONDS))
    click(env, bypass[0] - 8, (bypass[1] + bypass[3]) // 2)
    time.sleep(0.5)
    if not drag_denoiser_to_end(env, root, box, failures, "denoiser"):
        return
    cleaned = tone_snr(play_capture(env, dialog, played, SECONDS))
    print(f"the tone's SNR in the capture: {plain} dB with the effects off, {cleaned} dB after the drag")
    if plain is not None and cleaned is not None:
        print(f"denoise heard in the program: +{cleaned - plain:.1f} dB (goal +15 dB)")
    if plain is None or cleaned is None or cleaned < plain + 15:
        failures.append(f"the drag of the denoiser's slider did not clean the sound by 15 dB: {plain} -> {cleaned}")
    # Cancel, then Ctrl+S: the movie is as it was.
    digest = without_selection(movie_chunks(film)[1])
    shutil.copy(film, film + ".before")
    cancel = find(env, root, box, "Annuler", "cancel", failures, "the dialog's buttons", light=False)
    if not cancel:
        return
    click(env, *centre(cancel))
    deadline = time.monotonic() + 10
    while time.monotonic() < deadline and rs.new_window(env, DIALOG, 0.2):
        time.sleep(0.2)
    if rs.new_window(env, DIALOG, 0.2):
        failures.append("\"Annuler\" did not close the dialog")
        return
    focus(env, frame)
    written = os.stat(film).st_mtime_ns
    xdo(env, "key", "ctrl+s")
    # A save that finds nothing changed may write nothing: the wait ends at a write or after 10 s.
    deadline = time.monotonic() + 10
    while time.monotonic() < deadline and os.stat(film).st_mtime_ns == written:
        time.sleep(0.2)
    if without_selection(movie_chunks(film)[1]) != digest:
        failures.append("Cancel, then Ctrl+S changed the movie's file")


OBJECT_FLAGS = 48  # the object record's flag word (selected 0x1)
OBJECT_WORD3 = 172  # its third mark word (0x400: the object whose menu was opened last)


def search_and_keep_print(env, root, abox, failures):
    """The search mode: "Rechercher la position..." and "Suivant" find a stretch of noise alone (the
    lead), "Créer échantillon de bruit" learns the print from it, and "Enregistrer échantillon de
    bruit sous..." keeps it under the name typed into the file box: its ".WAV" (soxi: half a second
    at 48 kHz) and its ".nsa" (configparser) appear in "NoisePrintSamples". The ".nsa" files it
    made, for the caller to leave aside."""
    search = find(env, root, abox, "Rechercher", "search", failures, "the advanced denoiser", light=False)
    if not search:
        return set()
    click(env, search[0] - 8, (search[1] + search[3]) // 2)
    time.sleep(0.5)
    following = find(env, root, abox, "Suivant", "next", failures, "the advanced denoiser", light=False)
    if not following:
        return set()
    click(env, *centre(following))
    time.sleep(2.0)
    create = find(env, root, abox, "Creer", "create-found", failures, "the advanced denoiser", light=False)
    if not create:
        return set()
    click(env, *centre(create))
    time.sleep(1.0)
    # Enabled once a sample was taken. Its long label is read cut ("...istrer échantillon de bruit
    # so..."): it stands beside "Créer échantillon de bruit", 98 of the template's 330 units on.
    scale = (abox[2] - abox[0]) / 330.0
    x, y = centre(create)
    keep = (int(x + 98 * scale) - 5, y - 5, int(x + 98 * scale) + 5, y + 5)
    shown = windows(env, ".")
    click(env, *centre(keep))
    box = question(env, shown, timeout=10)
    if not box:
        failures.append("\"Enregistrer échantillon de bruit sous...\" opened no file box")
        return set()
    time.sleep(0.5)
    click_button(env, box, NAME_FIELD)
    time.sleep(0.3)
    xdo(env, "key", "ctrl+a")
    xdo(env, "type", "--delay", "20", "Bruit_User")
    xdo(env, "key", "Return")
    found = []
    deadline = time.monotonic() + 15
    while time.monotonic() < deadline and not found:
        found = glob.glob(os.path.join(root, "**", "NoisePrintSamples", "Bruit_User.WAV"), recursive=True)
        time.sleep(0.2)
    if not found:
        failures.append("no \"Bruit_User.WAV\" appeared in \"NoisePrintSamples\"")
        return set()
    wave = found[0]
    length = subprocess.run(["soxi", "-s", wave], capture_output=True, text=True, timeout=30).stdout.strip()
    rate = subprocess.run(["soxi", "-r", wave], capture_output=True, text=True, timeout=30).stdout.strip()
    print(f"the kept print: {wave}, {length} samples at {rate} Hz")
    if length != str(RATE // 2) or rate != str(RATE):
        failures.append(f"the kept print is not half a second at {RATE} Hz: {length} samples at {rate} Hz")
    # The program writes the print, then its settings: both are waited for.
    settings = wave[:-4] + ".nsa"
    c = configparser.ConfigParser()
    c.optionxform = str
    deadline = time.monotonic() + 15
    while True:
        c.clear()
        c.read(settings)
        if "NoiseSampleAdditions" in c and "NoiseLevel" in c["NoiseSampleAdditions"]:
            break
        if time.monotonic() >= deadline:
            failures.append(f"no settings beside the kept print ({settings})")
            break
        time.sleep(0.2)
    return {settings}


def without_selection(chunks):
    """The movie's chunks with the objects' selection bits and menu marks cleared: which object is
    selected or had its menu opened is the screen's state, not the movie's."""
    out = []
    for cid, body in chunks:
        if cid == b"objc" and len(body) >= OBJECT_WORD3 + 4:
            body = bytearray(body)
            for offset, bits in ((OBJECT_FLAGS, 0x1), (OBJECT_WORD3, 0x400)):
                word = struct.unpack_from("<I", body, offset)[0] & ~bits
                struct.pack_into("<I", body, offset, word)
            body = bytes(body)
        out.append((cid, body))
    return out


def main():
    program, edit = sys.argv[1], sys.argv[2]
    for tool in TOOLS:
        if not shutil.which(tool):
            print("SKIP:", tool, "is not installed")
            return 0
    failures = []
    keep = os.environ.get("AUDIO_CLEANING_KEEP")
    root = keep or tempfile.mkdtemp()
    try:
        tone, mixed = fixture(root)
        film = os.path.join(root, "Film.OVQ")
        made = subprocess.run([edit, "new:2", "-", "--save", film], input=f"place {mixed} 0 0\n", text=True,
                              capture_output=True, env=dict(os.environ, MOVANTO_HEADLESS="1"), timeout=120)
        if made.returncode:
            failures.append(f"movanto-edit: {made.stderr[-300:]}")
            return report(failures)
        xvfb, env = start_display(screen="1280x1024x24")
        if not env:
            return 0
        own_folders(env, root)
        played = os.path.join(root, "played.wav")
        env["MOVANTO_AUDIO"] = "capture:" + played
        try:
            demo, frame = start_on_edit_screen(program, env, [film])
            if not frame:
                failures.append("xdotool found no main frame within 60 s")
                return report(failures)
            time.sleep(2.0)
            box = rs.frame_rect(env, frame)
            rgb = screen(env, root, "frame.png")
            arranger = rs.find_arranger(rgb, box)
            if not arranger:
                failures.append("no arranger on the screen")
                return report(failures)
            objects = rs.track_objects(rgb, arranger, 0)
            print("objects of track 0:", objects)
            if not objects:
                failures.append("the audio object is not drawn")
                return report(failures)
            top, bottom = arranger.row(0)
            point = ((objects[0][0] + objects[0][1]) // 2, (top + bottom) // 2)
            click(env, *point)
            time.sleep(2.0)
            # The movie as the program itself saves it, for the comparison after Cancel.
            written = os.path.getmtime(film)
            focus(env, frame)
            xdo(env, "key", "ctrl+s")
            time.sleep(3.0)
            print("Ctrl+S before the dialog", "wrote the movie" if os.path.getmtime(film) != written else
                  "left the movie as movanto-edit wrote it")
            menu = rs.open_popup(env, root, point, "menu", "3")
            # The menu opens at the pointer, below and right of it: its light items are read there.
            items = menu
            entry, read = menu_entry(env, root, items, "ptimisation", "menuitems") if menu else (None, [])
            if not entry:
                failures.append(f"the audio object's menu at {menu} has no \"Optimisation du son...\" "
                                f"({rs.shown(read)})")
                return report(failures)
            click(env, *centre(entry))
            dialog = rs.new_window(env, DIALOG, 20)
            if not dialog:
                failures.append("\"Optimisation du son...\" opened no \"Nettoyage audio\" within 20 s")
                return report(failures)
            print("the audio cleaning dialog:", dialog, rs.window_rect(env, dialog))
            steps(env, root, demo, frame, dialog, film, played, failures)
            if not failures:
                ok_keeps_and_undo_restores(env, root, frame, point, film, failures)
            close_with_alt_f4(env, demo, frame, failures, "audio cleaning")
        finally:
            xvfb.terminate()
    finally:
        if not keep:
            shutil.rmtree(root, ignore_errors=True)
    return report(failures)


if __name__ == "__main__":
    sys.exit(main())
