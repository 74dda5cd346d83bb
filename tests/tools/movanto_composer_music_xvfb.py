#!/usr/bin/python3
"""Runs movanto on an X server of its own with one composable style ("Delta", made by
make_style.py: configparser, sox and movanto-edit) installed below the shared content folder, on a
movie of pictures made by movanto-edit, one cut of them between beats and two on beats. On the editing screen Shift+M opens "Cadenzo" with
the style chosen (tesseract reads the style and its emotion in the window's screenshot); the space key plays the movie and the time code under the position fader follows; Return (the default button « Créer une piste sonore ») places the emotion and
creates the music, a click on « Appliquer » keeps it; Ctrl+S saves the movie; Alt+F4 ends the program. Outside readers: movanto-edit reads the saved movie (the music on the fifth track,
no object left with the composer's mark, no emotion marker, the cut between beats moved onto one, the cuts on beats where they were, the pictures joined), soxi,
ffprobe, sox and aubio read the emotion's WAV file (the movie's rate and channels, the pictures'
length within one pattern, not silent, the style's tempo); its header lies beside it; no pattern
file is left; movanto-export's WAVE of the saved movie, read by Python's wave module, has no
20 ms window below -60 dBFS at the joins of the music and its pieces overlap by 100 samples at
most.

With --styles-late no style is installed at Shift+M: the composer's question to install them is
read by tesseract, the style installed, and « Continuer » (Return) finds it; the rest as above.
With --annuler the composer is left by « Annuler » (Escape) instead: the saved movie has its
pictures where they were, no music and no emotion marker, and the emotion files are gone.
With --shut-down the program is closed by Alt+F4 while the composer is open on its music, and
"Oui" answers the question to save the movie: the movie on disk is as with --annuler (the
composer's music and markers never reach the file) and the program ends with 0.

Usage: movanto_composer_music_xvfb.py MOVANTO MOVANTO_EDIT [--annuler] [--styles-late] [--shut-down]  (exits 0
with "SKIP" when a tool is missing)
"""

import array
import glob
import math
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import wave

from export_end_message import end_message_window, names_in, read_window
from movanto_mainframe_xvfb import close_with_alt_f4, focus, own_folders, start_on_edit_screen
from movanto_mainframe_xvfb import windows
from movanto_modified_close_xvfb import OUI, click_button, question as new_window
from xvfb_support import report, start_display

TOOLS = ("Xvfb", "xdotool", "xwininfo", "crudini", "sox", "soxi", "convert", "import", "ffprobe", "tesseract")
HERE = os.path.dirname(os.path.abspath(__file__))
RATE = 48000
PATTERN = 4.0  # seconds: 8 beats at 120 beats per minute


def composer_windows(env):
    out = subprocess.run(["xdotool", "search", "--name", "^Cadenzo$"], env=env, capture_output=True, text=True)
    return [w for w in out.stdout.split() if w]


def wait_for(env, count, timeout=15):
    end = time.time() + timeout
    while time.time() < end:
        if len(composer_windows(env)) == count:
            return True
        time.sleep(0.3)
    return False


def dump(edit, film, env):
    """movanto-edit's dump of the movie: per track its objects as (start, end)."""
    out = subprocess.run([edit, film, "-", "--save", film + ".dumped.OVQ"], input="dump\n", text=True,
                         capture_output=True, env=dict(env, MOVANTO_HEADLESS="1"), timeout=120)
    tracks = {}
    for line in out.stdout.splitlines():
        m = re.match(r"track (\d+): (\d+)-(\d+)", line)
        if m:
            tracks.setdefault(int(m.group(1)), []).append((int(m.group(2)), int(m.group(3))))
    return tracks


def geometry(env, window):
    """The window's absolute left, top, width and height by xwininfo."""
    out = subprocess.run(["xwininfo", "-id", window], env=env, capture_output=True, text=True).stdout
    value = lambda key: int(re.search(key + r":\s+(-?\d+)", out).group(1))
    return value("Absolute upper-left X"), value("Absolute upper-left Y"), value("Width"), value("Height")


def time_code_shot(env, window, path):
    """The pixels of the time code under the position fader (x 8..90, y 138..152 of the 300 x 230
    template), by ImageMagick's import of the root window."""
    x, y, width, height = geometry(env, window)
    left, top = x + width * 8 // 300, y + height * 138 // 230
    crop = f"{width * 82 // 300}x{height * 14 // 230}+{left}+{top}"
    if subprocess.run(["import", "-window", "root", "-crop", crop, "+repage", path], env=env).returncode:
        return None
    out = subprocess.run(["convert", path, "-depth", "8", "rgb:-"], capture_output=True)
    return out.stdout if out.returncode == 0 else None


def type20_markers(edit, film, env):
    """The emotion markers (type 20) movanto-edit finds in the saved movie."""
    out = subprocess.run([edit, film, "-", "--save", film + ".markers.OVQ"], input="markers\n", text=True,
                         capture_output=True, env=dict(env, MOVANTO_HEADLESS="1"), timeout=120)
    return [line for line in out.stdout.splitlines() if line.startswith("marker 20 ")]


def marked_objects(edit, film, env):
    """The objects movanto-edit reads from the saved movie with the composer's mark (bit 0x100000 of
    the second flag word) still on."""
    out = subprocess.run([edit, film, "-", "--save", film + ".flags.OVQ"], input="flags\n", text=True,
                         capture_output=True, env=dict(env, MOVANTO_HEADLESS="1"), timeout=120)
    objects = [m.groups() for m in re.finditer(r"track (\d+): (\d+)-(\d+) flags 0x([0-9a-f]+) 0x([0-9a-f]+)",
                                                out.stdout)]
    if not objects:
        return [f"movanto-edit read no object flags: {out.stdout[-300:]!r} {out.stderr[-300:]!r}"]
    return [f"track {t}: {a}-{b} flags2 0x{f2}" for t, a, b, _, f2 in objects if int(f2, 16) & 0x100000]


def quiet_joins(export, film, music, env, root):
    """movanto-export writes the saved movie's sound as WAVE; Python's wave module reads it: the
    20 ms windows around each join of the music's pieces (every pattern from each music object's
    start, and where one object meets the next) that lie below -60 dBFS, and the overlaps of the music
    objects beyond 100 samples. Two lists of texts, empty when all is well."""
    out = os.path.join(root, "mix.wav")
    made = subprocess.run([export, film, out], capture_output=True, text=True, env=dict(env, MOVANTO_HEADLESS="1"),
                          timeout=300)
    if made.returncode != 0 or not os.path.exists(out):
        return [f"movanto-export wrote no WAVE: {made.stderr[-300:]}"], []
    with wave.open(out, "rb") as w:
        channels, width, rate = w.getnchannels(), w.getsampwidth(), w.getframerate()
        frames = w.readframes(w.getnframes())
    if width != 2:
        return [f"the export is {8 * width}-bit, not 16"], []
    samples = array.array("h", frames)
    count = len(samples) // channels
    window = rate // 50  # 20 ms

    def level(start):
        """The window's RMS over its channels in dBFS."""
        part = samples[start * channels:(start + window) * channels]
        if not part:
            return -200.0
        mean = sum(v * v for v in part) / len(part)
        return 10 * math.log10(mean / 32768.0 ** 2) if mean > 0 else -200.0

    joins = []
    for n, (start, end) in enumerate(music):
        at = start + int(PATTERN * rate)
        while at < end - rate // 10:
            joins.append(at)
            at += int(PATTERN * rate)
        if n + 1 < len(music):
            joins.append(end)
    quiet = []
    for at in joins:
        # Windows from 50 ms before the join to 50 ms after it, every 5 ms.
        for start in range(max(0, at - rate // 20), min(count - window, at + rate // 20 - window) + 1, rate // 200):
            if start + window > music[-1][1]:
                break  # past the end of the music
            if level(start) < -60.0:
                quiet.append(f"{start / rate:.3f} s ({level(start):.1f} dBFS)")
                break
    overlaps = [f"{a[1] - b[0]} samples at {b[0]}" for a, b in zip(music, music[1:]) if a[1] - b[0] > 100]
    print(f"{len(joins)} joins of the music heard in movanto-export's WAVE, {len(music)} pieces")
    return quiet, overlaps


def combo_text(shot, work):
    """What tesseract reads in the style list's closed box (its chosen entry, light on the
    selection's dark ground) of the dialog's screenshot: x 14..225, y 52..70 of its 456 x 398."""
    from PIL import Image
    picture = Image.open(shot).convert("L")
    width, height = picture.size
    box = picture.crop((width * 14 // 456, height * 52 // 398, width * 205 // 456, height * 70 // 398))
    page = os.path.join(work, "combo.png")
    box.resize((box.width * 4, box.height * 4), Image.BICUBIC).point(lambda v: 0 if v > 150 else 255).save(page)
    out = subprocess.run(["tesseract", page, "-", "--psm", "7"], capture_output=True, text=True,
                         env=dict(os.environ, OMP_THREAD_LIMIT="1"))
    return [out.stdout]


def soxi(flag, path):
    return subprocess.run(["soxi", flag, path], capture_output=True, text=True).stdout.strip()


def main(program, edit, keep=True, late=False, shut_down=False):
    for tool in TOOLS:
        if not shutil.which(tool):
            print("SKIP:", tool, "is not installed")
            return 0
    failures = []
    with tempfile.TemporaryDirectory() as root:
        xvfb, env = start_display(screen="1280x1024x24")
        if not env:
            return 0
        own_folders(env, root)
        styles = os.path.join(root, "shared", "ORVEL", "movanto", "Cadenzo Styles")

        def install_style():
            subprocess.run([sys.executable, os.path.join(HERE, "..", "movanto", "wizards", "composer",
                                                         "make_style.py"),
                            styles, edit, os.path.join(root, "loops")], check=True,
                           env=dict(env, MOVANTO_HEADLESS="1"), timeout=180)

        if not late:
            install_style()
        picture = os.path.join(root, "picture.bmp")
        subprocess.run(["convert", "-size", "64x48", "gradient:red-blue", "BMP3:" + picture], check=True)
        film = os.path.join(root, "Souvenir.OVQ")
        # Three pictures, the first split at 3.3 s: one cut between the music's beats (every 0.5 s).
        script = "".join(f"place-picture {picture} 0 {at}s\n" for at in (0, 10, 20))
        script += "cursor 3.3s\ndeselect-all\nselect 0 0\nsplit\ndeselect-all\n"
        made = subprocess.run([edit, "--save", film, "new:5:48000", "-"], input=script, text=True,
                              capture_output=True, env=dict(env, MOVANTO_HEADLESS="1"), timeout=120)
        before = dump(edit, film, env)
        if made.returncode != 0 or len(before.get(0, [])) != 4:
            return report([f"movanto-edit made no movie of four pictures: {made.stderr} {before}"])
        pictures_end = max(e for _, e in before[0])
        demo = None
        try:
            demo, frame = start_on_edit_screen(program, env, [film])
            if not frame:
                return report(["xdotool found no main frame within 60 s"])
            focus(env, frame)
            if shut_down:
                # A change of the movie's own before the composer opens: the close asks to save.
                subprocess.run(["xdotool", "key", "ctrl+a"], env=env)
                time.sleep(0.5)
            subprocess.run(["xdotool", "key", "shift+m"], env=env)
            if late:
                # No style yet: the composer asks to install them; installed now, « Continuer »
                # (the requester's first button, Return) finds the style.
                question = end_message_window(env, 30)
                if not question:
                    failures.append("Shift+M without styles asked nothing")
                else:
                    if not names_in(read_window(env, question, root, "question"), "Styles", "Melvora"):
                        failures.append("the question does not ask for the styles module")
                    install_style()
                    subprocess.run(["xdotool", "windowactivate", "--sync", question], env=env)
                    subprocess.run(["xdotool", "key", "Return"], env=env)
            if not wait_for(env, 1):
                failures.append("Shift+M opened no window Cadenzo")
            else:
                dialog = composer_windows(env)[0]
                subprocess.run(["xdotool", "windowactivate", "--sync", dialog], env=env)
                # The dialog's screenshot shows the style list with the style and its emotion
                # (tesseract reads them, on the skin's ground whichever is the lighter).
                time.sleep(1)
                shown = read_window(env, dialog, root, "composer") + \
                    read_window(env, dialog, root, "composer-dark", light_text=False)
                shown += combo_text(os.path.join(root, "composer.png"), root)
                if not names_in(shown, "Delta") or not names_in(shown, "Calme"):
                    failures.append(f"the composer's window shows no style Delta with its emotion Calme: {shown}")
                # The space key plays the movie in the arranger; the time code under the position
                # fader follows the play position (the screenshot of its place changes).
                before_play = time_code_shot(env, dialog, os.path.join(root, "timecode0.png"))
                subprocess.run(["xdotool", "key", "space"], env=env)
                time.sleep(2.5)
                playing = time_code_shot(env, dialog, os.path.join(root, "timecode1.png"))
                subprocess.run(["xdotool", "key", "space"], env=env)
                time.sleep(1)
                if before_play is None or before_play == playing:
                    failures.append("space in the composer did not move the play position's time code")
                # Return: the default button « Créer une piste sonore ».
                subprocess.run(["xdotool", "key", "Return"], env=env)
                time.sleep(8)
                if shut_down:
                    # Alt+F4 to the frame with the composer open on its music; "Oui" to the
                    # question to save the movie.
                    if len(composer_windows(env)) != 1:
                        failures.append("the composer was not open when the program was closed")
                    shown = windows(env, ".")
                    # A click on the frame's status bar makes it the active window (the composer,
                    # owned by it, stays above); then Alt+F4.
                    focus(env, frame)
                    _, _, frame_width, frame_height = geometry(env, frame)
                    subprocess.run(["xdotool", "mousemove", "--window", frame, "200", str(frame_height - 4), "click", "1"],
                                   env=env)
                    time.sleep(0.5)
                    subprocess.run(["xdotool", "key", "alt+F4"], env=env)
                    asked = new_window(env, shown, timeout=20)
                    if len(composer_windows(env)) != 0:
                        failures.append("the composer stayed open after the program was asked to close")
                    if not asked:
                        failures.append("Alt+F4 on the changed movie asked nothing")
                    else:
                        print("asked:", subprocess.run(["xdotool", "getwindowname", asked], env=env,
                                                       capture_output=True, text=True).stdout.strip())
                        click_button(env, asked, OUI)
                    try:
                        code = demo.wait(timeout=60)
                    except subprocess.TimeoutExpired:
                        code = None
                    if code != 0:
                        failures.append(f"Alt+F4 with the composer open: the program ended with {code}")
                elif keep:
                    # « Appliquer »: the template's button (x 128..178 of 300, 14 high at the bottom).
                    x, y, width, height = geometry(env, dialog)
                    subprocess.run(["xdotool", "mousemove", str(x + width * 153 // 300), str(y + height - 24),
                                    "click", "1"], env=env)
                else:
                    subprocess.run(["xdotool", "windowactivate", "--sync", dialog], env=env)
                    subprocess.run(["xdotool", "key", "Escape"], env=env)  # « Annuler »
                if not shut_down and not wait_for(env, 0, timeout=120):
                    failures.append(("Appliquer" if keep else "Annuler") + " left the composer open")
                if not keep and not shut_down:
                    # The movie saved as it stands: touch it so that Ctrl+S has something to write.
                    focus(env, frame)
                    subprocess.run(["xdotool", "key", "ctrl+a"], env=env)
                    time.sleep(0.5)
                if not shut_down:
                    focus(env, frame)
                    stamp = os.stat(film).st_mtime_ns
                    subprocess.run(["xdotool", "key", "ctrl+s"], env=env)
                    end = time.time() + 20
                    while time.time() < end and os.stat(film).st_mtime_ns == stamp:
                        time.sleep(0.3)
                    if os.stat(film).st_mtime_ns == stamp:
                        failures.append("Ctrl+S did not write the movie")
            if not shut_down:
                close_with_alt_f4(env, demo, frame, failures, "the program")
        finally:
            if demo and demo.poll() is None:
                demo.stop()
            xvfb.terminate()
            xvfb.wait()
        # After the shut-down the movie on disk is read whatever failed on the screen.
        if failures and not shut_down:
            return report(failures)
        after = dump(edit, film, env)
        markers = type20_markers(edit, film, env)
        if markers:
            failures.append(f"emotion markers left in the saved movie: {markers}")
        marked = marked_objects(edit, film, env)
        if marked:
            failures.append(f"objects of the saved movie still carry the composer's mark: {marked}")
        if not keep:
            # « Annuler » or the program's end: the pictures where they were, no music, the
            # emotion files gone.
            how = "the shut-down" if shut_down else "Annuler"
            if after.get(0) != before.get(0) or after.get(4):
                failures.append(f"{how} left the movie changed: {before} -> {after}")
            left = glob.glob(os.path.join(root, "**", "Emotion *.*"), recursive=True) + \
                glob.glob(os.path.join(root, "**", "PatternNr*.wav"), recursive=True)
            if left:
                failures.append(f"{how} left the composer's files: {left}")
            if not failures:
                print(f"{how}: the pictures {after.get(0)} as they were, no music, no emotion marker or file")
            return report(failures)
        # The cut between beats is on one now (the cuts-to-beats adjustment ran on « Appliquer »);
        # the cuts that stood on beats (10 s, 20 s) stay, and the pictures stay joined.
        pictures = after.get(0, [])
        cuts = [start for start, _ in pictures[1:]]
        if len(cuts) != 3 or cuts[0] % (RATE // 2) or cuts[0] == before[0][1][0]:
            failures.append(f"the picture cut at {before[0][1][0]} did not move onto a beat: cuts {cuts}")
        if cuts[1:] != [10 * RATE, 20 * RATE]:
            failures.append(f"the cuts on beats moved: {cuts[1:]} for {[10 * RATE, 20 * RATE]}")
        joins = [(e, s) for (_, e), (s, _) in zip(pictures, pictures[1:]) if e != s]
        if joins or (pictures and pictures[-1][1] != pictures_end):
            failures.append(f"the pictures no longer join or end at {pictures_end}: {pictures}")
        music = after.get(4, [])
        if len(music) != 1:
            failures.append(f"the fifth track holds {music}, not one piece of music")
        emotions = glob.glob(os.path.join(root, "**", "Emotion *.wav"), recursive=True)
        patterns = glob.glob(os.path.join(root, "**", "PatternNr*.wav"), recursive=True)
        if patterns:
            failures.append(f"pattern files were left: {patterns}")
        if len(emotions) != 1:
            failures.append(f"emotion files: {emotions}, not one")
        else:
            wav = emotions[0]
            seconds = float(soxi("-D", wav))
            if soxi("-r", wav) != str(RATE) or soxi("-c", wav) != "2":
                failures.append(f"{wav}: {soxi('-r', wav)} Hz, {soxi('-c', wav)} channels, not the movie's")
            if abs(seconds - pictures_end / RATE) > PATTERN:
                failures.append(f"{wav} lasts {seconds} s for {pictures_end / RATE} s of pictures")
            # The beat markers' header went beside the file: ffprobe reads the same WAVE as soxi.
            probe = subprocess.run(["ffprobe", "-v", "error", "-show_entries", "stream=sample_rate,channels,codec_name",
                                    "-show_entries", "format=format_name,duration", "-of", "default=nw=1", wav],
                                   capture_output=True, text=True).stdout
            fields = dict(line.split("=", 1) for line in probe.splitlines() if "=" in line)
            if (fields.get("format_name") != "wav" or fields.get("sample_rate") != str(RATE) or
                    fields.get("channels") != "2" or abs(float(fields.get("duration", "0")) - seconds) > 0.01):
                failures.append(f"ffprobe reads {wav} as {fields}, soxi {seconds} s")
            if not os.path.exists(os.path.splitext(wav)[0] + ".HDP"):
                failures.append(f"{wav}: no header beside it")
            # aubio finds the style's tempo (120 beats per minute) in the music within 2 %.
            if shutil.which("aubio"):
                tempo = subprocess.run(["aubio", "tempo", wav], capture_output=True, text=True).stdout
                bpm = re.search(r"([0-9.]+)\s*bpm", tempo)
                if not bpm or abs(float(bpm.group(1)) - 120) > 2.4:
                    failures.append(f"aubio tempo of {wav}: {tempo.strip()!r}, not 120 bpm")
            stat = subprocess.run(["sox", wav, "-n", "stat"], capture_output=True, text=True).stderr
            rms = float(re.search(r"RMS\s+amplitude:\s+([0-9.]+)", stat).group(1))
            if rms < 0.1:
                failures.append(f"{wav} is silent (RMS {rms})")
            if music and abs((music[0][1] - music[0][0]) - int(seconds * RATE)) > RATE // 10:
                failures.append(f"the music object {music[0]} does not play the file's {seconds} s")
            # The pieces join: no quiet window where patterns or pieces meet, no long overlap.
            if music:
                export = os.path.join(os.path.dirname(os.path.dirname(edit)), "movanto-export", "movanto-export")
                quiet, overlaps = quiet_joins(export, film, music, env, root)
                if quiet:
                    failures.append(f"quiet at the joins of the music: {quiet}")
                if overlaps:
                    failures.append(f"the music's pieces overlap: {overlaps}")
            if not failures:
                print(f"the fifth track holds the music {music[0]}; {os.path.basename(wav)}: {seconds} s at "
                      f"{RATE} Hz stereo, RMS {rms}, for {pictures_end / RATE} s of pictures")
    return report(failures)


if __name__ == "__main__":
    options = sys.argv[3:]
    sys.exit(main(sys.argv[1], sys.argv[2], keep="--annuler" not in options and "--shut-down" not in options,
                  late="--styles-late" in options, shut_down="--shut-down" in options))
