#!/usr/bin/python3
"""Runs movanto on an X server of its own, as a person uses it with xdotool, on a movie movanto-edit
made of one ffmpeg test picture, with the effect content the build ships (the content folder's
"VideoEffects", "AudioEffects" and "Visuals", copied into the run's own machine-wide folder as an
installation has them).

The media pool's "Effets" tab, then the buttons of its bar: "Effets" lists the folders of the
video effects, whose "standard" (opened by a double click) lists every shipped video effect;
"Styles", "Effets Audio" and "Effets visuels" list every shipped style, audio effect and visual
(tesseract on the list; a name is found by one of its longer words). Then "Négatif" is dragged
from the list onto the picture in the movie window: the monitor's picture becomes ffmpeg's
`negate` of the picture (PSNR >= 20 dB; the untouched picture gives under 1 dB); the style "Ancien
film" dropped on it fades the monitor's colours (their saturation by more than a third). Then "Bulle" of
the visuals is dragged onto the second track: the movie saved by Ctrl+S holds its two-second video
there (the struct walker), and "Voix aiguë" of the audio effects dragged onto the tone on the third
track raises the saved movie's sound by five semitones (its mixdown's FFT peak).

Usage: movanto_effect_tabs_xvfb.py MOVANTO MOVANTO_EDIT CONTENT   (exits 0 with "SKIP" when a tool
is missing)
"""

import os
import shutil
import subprocess
import sys
import time
import wave

import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(os.path.dirname(HERE), "road"))

from effect_pages_xvfb import (bar_buttons, centre, click, find_by_text, folded, object_bands,  # noqa: E402
                               on_own_display, read_face, save_with_ctrl_s, words)
from movanto_layout_start_xvfb import layout_windows  # noqa: E402
from movanto_mainframe_xvfb import start_on_edit_screen, xdo  # noqa: E402
from movanto_video_drop_xvfb import screen  # noqa: E402
import road_screen as rs  # noqa: E402
import road_test as rt  # noqa: E402

TOOLS = ("Xvfb", "xdotool", "xwininfo", "crudini", "ffmpeg", "import", "tesseract")
EXPLORER, MONITOR = 0x4, 0x2  # the layout's windows
SIZE = (320, 240)
# The picture's noise squares scale differently in the monitor and in ffmpeg: a negated picture
# gives some 22 dB, the untouched one under 1 dB.
WANTED = 20.0
TONE, RAISED = 440, 440 * 2 ** (5 / 12)  # the sound, and "Voix aiguë" five semitones up
# The bar's buttons, the folder each lists below the content folder and the types it ships.
PAGES = [("Effets", "VideoEffects/standard", ".ifx"), ("Styles", "VideoEffects/Styles", ".cfx"),
         ("Effets Audio", "AudioEffects", ".afx"), ("Effets visuels", "Visuals", ".tak")]


def shipped(content, folder, extension):
    return sorted(os.path.splitext(n)[0] for n in os.listdir(os.path.join(content, folder))
                  if n.lower().endswith(extension))


def negated(picture, width, height):
    raw = subprocess.run(["ffmpeg", "-nostdin", "-loglevel", "error", "-i", picture, "-vf",
                          f"negate,scale={width}:{height}", "-f", "rawvideo", "-pix_fmt", "rgb24", "-"],
                         capture_output=True, check=True, timeout=60).stdout
    return np.frombuffer(raw, np.uint8).reshape(height, width, 3).astype(float)


def plain(picture, width, height):
    raw = subprocess.run(["ffmpeg", "-nostdin", "-loglevel", "error", "-i", picture, "-vf", f"scale={width}:{height}",
                          "-f", "rawvideo", "-pix_fmt", "rgb24", "-"], capture_output=True, check=True,
                         timeout=60).stdout
    return np.frombuffer(raw, np.uint8).reshape(height, width, 3).astype(float)


def list_words(env, root, explorer, bar, name):
    """The words of the file list right of the bar (dark text on the white list)."""
    box = (bar[2] + 8, explorer[1] + 50, explorer[2] - 16, explorer[3] - 20)
    return words(screen(env, root, name + ".png"), box, root, name, light_text=False)


def lists_all(env, root, explorer, bar, names, name):
    """Whether the list shows every name (by one of its longer words), tried while it is drawn;
    (missing names, what was read)."""
    missing, listed = names, []
    for _ in range(6):
        listed = list_words(env, root, explorer, bar, name)
        read = {folded(t) for t, _ in listed}
        missing = [n for n in names if not any(folded(w) in read for w in n.split() if len(w) > 3)]
        if not missing:
            break
        time.sleep(0.5)
    return missing, listed


def open_standard(env, root, explorer, button, failures):
    """The video effects' list: its "standard" folder opened by a double click; False with the
    failure told when the list shows no such folder."""
    row, listed = find_by_text(lambda: list_words(env, root, explorer, button, "folders"), "standard", 4)
    if not row:
        failures.append(f"the video effects' list shows no \"standard\" folder: {[t for t, _ in listed]}")
        return False
    xdo(env, "mousemove", *map(str, centre(row)))
    xdo(env, "click", "--repeat", "2", "--delay", "80", "1")
    time.sleep(1.5)
    return True


def run(program, edit, content, root, env, control, failures):
    target = os.path.join(env["MOVANTO_SHARED_DIR"], "ORVEL", "movanto")
    for folder in ("VideoEffects", "AudioEffects", "Visuals"):
        shutil.copytree(os.path.join(content, folder), os.path.join(target, folder))
    picture = os.path.join(root, "pattern.bmp")
    subprocess.run(["ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                    f"testsrc2=s={SIZE[0]}x{SIZE[1]}:r=25", "-frames:v", "1", "-pix_fmt", "bgr24", picture],
                   check=True, timeout=60)
    tone = os.path.join(root, "tone.wav")
    subprocess.run(["ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                    f"sine=f={TONE}:d=3", "-ar", "48000", tone], check=True, timeout=60)
    film = os.path.join(root, "Film.ovq")
    made = subprocess.run([edit, "--save", film, "new:3", "-"], text=True, capture_output=True,
                          input=f"place-picture {picture} 0 0\nplace {tone} 2 0\n",
                          env=dict(os.environ, MOVANTO_HEADLESS="1"), timeout=120)
    if made.returncode:
        failures.append(f"movanto-edit did not make the movie: {made.stderr}")
        return None
    demo, frame = start_on_edit_screen(program, env, [film])
    if not frame:
        failures.append("xdotool found no main frame within 60 s")
        return demo
    time.sleep(1.5)
    answer = layout_windows(env, control, frame)
    if not answer or any(w not in answer[0] for w in (EXPLORER, MONITOR)) or len(answer[1]) != 1:
        failures.append(f"the program did not start with its media pool, monitor and one movie: {answer}")
        return demo
    explorer, monitor, movie = answer[0][EXPLORER][1], answer[0][MONITOR][1], answer[1][0][1]

    strip = (explorer[0], explorer[1], explorer[2], explorer[1] + 24)
    tab, read = find_by_text(lambda: words(screen(env, root, "tabs.png"), strip, root, "tabs"), "Effets", 3)
    if not tab:
        failures.append(f"tesseract finds no \"Effets\" tab in the media pool: {read}")
        return demo
    click(env, *centre(tab))
    time.sleep(1.5)
    rgb = screen(env, root, "bar.png")
    buttons = [(read_face(rgb, (b[0] + 2, b[1] + 2, b[2] - 2, b[3] - 2), True, root, f"button{i}"), b)
               for i, b in enumerate(bar_buttons(rgb, explorer))]
    shown = {folded(text): rect for text, rect in buttons}
    videos = styles = visuals = sounds = None  # the buttons of the pages once they list all they ship
    for caption, folder, extension in PAGES:
        names = shipped(content, folder, extension)
        if not names:
            failures.append(f"the build ships nothing in {folder}")
        button = shown.get(folded(caption))
        if not button:
            failures.append(f"the effects tab's bar shows no \"{caption}\": {[t for t, _ in buttons]}")
            continue
        click(env, *centre(button))
        time.sleep(1.0)
        if folder == "VideoEffects/standard" and not open_standard(env, root, explorer, button, failures):
            continue
        missing, listed = lists_all(env, root, explorer, button, names, "list")
        print(f"\"{caption}\" lists {[t for t, _ in listed]}; shipped {names}")
        if missing:
            failures.append(f"\"{caption}\" does not list the shipped {missing}: {[t for t, _ in listed]}")
        elif folder == "VideoEffects/standard":
            videos = button
        elif folder == "VideoEffects/Styles":
            styles = button
        elif folder == "Visuals":
            visuals = button
        elif folder == "AudioEffects":
            sounds = button
    if not videos:
        return demo

    # "Négatif" dragged onto the picture: the monitor shows it negated.
    click(env, *centre(videos))
    time.sleep(1.0)
    if not open_standard(env, root, explorer, videos, failures):
        return demo
    effect, listed = find_by_text(lambda: list_words(env, root, explorer, videos, "list"), "Négatif", 4)
    bands = object_bands(screen(env, root, "film.png"), movie)
    if not effect or len(bands) != 1:
        failures.append(f"no \"Négatif\" in the list ({[t for t, _ in listed]}) or not one object drawn ({bands})")
        return demo
    band = bands[0]
    road = rt.Road(program, root, env)
    rt.drag(road, centre(effect), ((band[2] + band[3]) // 2, (band[0] + band[1]) // 2))
    time.sleep(1.0)
    click(env, (band[2] + band[3]) // 2, (band[0] + band[1]) // 2)
    time.sleep(2.0)
    rgb = screen(env, root, "negated.png")
    rough = rs.saturated_box(rgb, monitor)
    if not rough:
        failures.append("no picture shows in the monitor")
        return demo
    value, place = rs.fit_picture(rgb, rough, lambda w, h: negated(picture, w, h), SIZE[0] / SIZE[1])
    before = rs.psnr(rgb[place[1]:place[3], place[0]:place[2]],
                     plain(picture, place[2] - place[0], place[3] - place[1]))
    print(f"the monitor's picture {place} against ffmpeg's negate: PSNR {value:.1f} dB "
          f"(against the untouched picture: {before:.1f} dB)")
    if value < WANTED:
        failures.append(f"the monitor does not show the picture negated: PSNR {value:.1f} dB")

    # The style "Ancien film" (colours faded, more contrast) dropped onto the same picture: the
    # monitor's colours lose more than a third of their saturation (the spread of a pixel's channels).
    if styles:
        click(env, *centre(styles))
        time.sleep(1.0)
        style, listed = find_by_text(lambda: list_words(env, root, explorer, styles, "styles"), "Ancien", 4)
        if not style:
            failures.append(f"no \"Ancien film\" in the styles' list to drag: {[t for t, _ in listed]}")
            return demo
        rt.drag(road, centre(style), ((band[2] + band[3]) // 2, (band[0] + band[1]) // 2))
        time.sleep(1.0)
        click(env, (band[2] + band[3]) // 2, (band[0] + band[1]) // 2)
        time.sleep(2.0)
        faded = screen(env, root, "faded.png")

        def saturation(shot):
            part = shot[place[1]:place[3], place[0]:place[2]].astype(float)
            return float((part.max(axis=2) - part.min(axis=2)).mean())
        print(f"the monitor's saturation: {saturation(rgb):.0f} negated, {saturation(faded):.0f} with the style")
        if saturation(faded) > 0.66 * saturation(rgb):
            failures.append(f"the style does not fade the monitor's colours: saturation {saturation(rgb):.0f} "
                            f"before, {saturation(faded):.0f} after")

    # "Bulle" of the visuals dragged onto the second track at the film's start: the saved movie holds
    # its two-second video there.
    if visuals:
        click(env, *centre(visuals))
        time.sleep(1.0)
        bubble, listed = find_by_text(lambda: list_words(env, root, explorer, visuals, "visuals"), "Bulle", 4)
        if not bubble:
            failures.append(f"no \"Bulle\" in the visuals' list to drag: {[t for t, _ in listed]}")
            return demo
        second = band[1] + (band[1] - band[0]) // 2 + 4  # the middle of the second track's row
        rt.drag(road, centre(bubble), (band[2] + 12, second))
        time.sleep(1.0)
    # "Voix aiguë" dragged onto the sound on the third track: the saved movie's sound, mixed down by
    # movanto-edit, is five semitones higher (its strongest frequency, numpy's FFT).
    if sounds:
        click(env, *centre(sounds))
        time.sleep(1.0)
        voice, listed = find_by_text(lambda: list_words(env, root, explorer, sounds, "sounds"), "aiguë", 4)
        if not voice:
            failures.append(f"no \"Voix aiguë\" in the audio effects' list to drag: {[t for t, _ in listed]}")
            return demo
        pitch = band[1] - band[0] + 3  # the tracks' rows, one under the other
        rt.drag(road, centre(voice), (band[2] + 40, band[0] + 2 * pitch + pitch // 2))
        time.sleep(1.0)
    if visuals or sounds:
        if not save_with_ctrl_s(env, film, band, failures):
            return demo
    if sounds:
        mixed = os.path.join(root, "mixed.wav")
        made = subprocess.run([edit, "--mixdown", mixed, film, "-"], text=True, capture_output=True, input="",
                              env=dict(os.environ, MOVANTO_HEADLESS="1"), timeout=120)
        if made.returncode:
            failures.append(f"movanto-edit did not mix the saved movie down: {made.stderr}")
        else:
            with wave.open(mixed) as w:
                rate = w.getframerate()
                samples = np.frombuffer(w.readframes(rate), np.int16).reshape(-1, w.getnchannels())[:, 0]
            peak = np.argmax(np.abs(np.fft.rfft(samples.astype(float)))) * rate / len(samples)
            print(f"the saved movie's sound peaks at {peak:.0f} Hz (the tone {TONE} Hz, raised {RAISED:.0f} Hz)")
            if abs(peak - RAISED) > 6:
                failures.append(f"the sound is not raised by \"Voix aiguë\": its peak is at {peak:.0f} Hz")
    if visuals:
        objects, _ = rt.walk_movie(film)
        print(f"the saved movie's objects: {objects}")
        # The take names its object; its length is its video's two seconds.
        if not any(o[0] == 1 and o[1] == "Bulle" and abs(o[3] - o[2] - 2.0) < 0.05 for o in objects):
            failures.append(f"the dropped visual is not on the second track of the saved movie: {objects}")
    if demo.process.poll() is not None:
        failures.append(f"the program ended during the check ({demo.process.returncode})")
    return demo


if __name__ == "__main__":
    if len(sys.argv) != 4:
        print(__doc__)
        sys.exit(2)
    sys.exit(on_own_display(TOOLS, run, sys.argv[1], sys.argv[2], sys.argv[3]))
