#!/usr/bin/python3
"""The disc encoder dialogs through movanto-dialog: burnmpeg and burnwm open over the MPEG and the
H.264 modules; Cancel after edits leaves the encoder's state block as it was at the start (cmp of
the block printed by a plain Cancel); OK over the H.264 encoder with 5192 kbit/s (the sound's 192
included) writes a video bitrate of 5000000 into its block. The fader moved to 2192 kbit/s gives a
block with which movanto-export --type 58 exports a 10 s movie (made with movanto-edit) whose
video ffprobe reads at 2000 kbit/s within 10 %. On an X server of its own xdotool finds the burnwm
dialog by the caption the disc host gives the H.264 encoder, "Exportation vidéo H.264".

Usage: burn_dialog_check.py MOVANTO_DIALOG MOVANTO_EXPORT MOVANTO_EDIT
"""

import os
import struct
import subprocess
import sys
import tempfile
import time

from xvfb_support import start_display

failures = []


def status(args, env):
    r = subprocess.run(args, capture_output=True, text=True, env=env, timeout=120)
    lines = r.stdout.splitlines()
    if r.returncode != 0 or len(lines) != 2 or not lines[1].startswith("status "):
        failures.append(f"{' '.join(args[1:])}: rc {r.returncode} {lines}\n{r.stderr}")
        return None, None
    return lines[0], bytes.fromhex(lines[1][7:])


def exported_bitrate(dialog, export, edit, work, env):
    """The video bit rate ffprobe reads in the 10 s H.264 export made with the block that the
    fader at 2192 kbit/s gave; None after noting what failed."""
    answer, block = status([dialog, "burnwm", "--fader", "5747=2192", "--ok"], env)
    if block is None:
        return None
    if answer != "accepted" or struct.unpack("<I", block[28:32])[0] != 2000000:
        failures.append(f"burnwm fader: {answer} {struct.unpack('<12I', block[:48])}")
        return None
    preset = os.path.join(work, "fader.prs")
    with open(preset, "wb") as f:
        f.write(block)
    clip, tone = os.path.join(work, "clip.avi"), os.path.join(work, "tone.wav")
    # Noise over the test picture, so that the encoder needs the whole bitrate.
    subprocess.run(["ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                    "testsrc2=d=10:r=25:s=720x576,noise=alls=15:allf=t+u", "-c:v", "rawvideo", "-pix_fmt", "bgr24",
                    clip], check=True)
    subprocess.run(["sox", "-n", "-b", "16", "-r", "48000", "-c", "2", tone, "synth", "10", "sine", "440", "vol",
                    "0.5"], check=True)
    script, movie = os.path.join(work, "s.txt"), os.path.join(work, "film.ovq")
    with open(script, "w") as f:
        f.write(f"place {clip} 0 0\nplace {tone} 1 0\n")
    subprocess.run([edit, "--save", movie, "new:2:48000", script], check=True, capture_output=True, env=env,
                   timeout=300)
    r = subprocess.run([export, "--type", "58", "--preset", preset, "--start", "0", "--length", "10s", movie,
                        os.path.join(work, "fader.mp4")], capture_output=True, text=True, env=env, timeout=600)
    if r.returncode != 0:
        failures.append(f"type 58 with the fader's block: rc {r.returncode}\n{r.stderr}")
        return None
    p = subprocess.run(["ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries", "stream=bit_rate",
                        "-of", "csv=p=0", r.stdout.strip().splitlines()[-1]], capture_output=True, text=True)
    try:
        return int(p.stdout.strip())
    except ValueError:
        failures.append(f"ffprobe gave no video bit rate: {p.stdout!r} {p.stderr}")
        return None


def caption_on_display(dialog, work):
    """xdotool finds the interactive burnwm dialog by the H.264 encoder's caption."""
    xvfb, env = start_display()
    if not env:
        return
    env["HOME"] = work
    proc = subprocess.Popen([dialog, "burnwm"], env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    try:
        names, end = [], time.monotonic() + 30
        while "Exportation vidéo H.264" not in names and time.monotonic() < end:
            # xdotool's patterns take no accented letters: the name itself is compared.
            r = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^Exportation vid"], env=env,
                               capture_output=True, text=True, timeout=20)
            names = [subprocess.run(["xdotool", "getwindowname", w], env=env, capture_output=True, text=True,
                                    timeout=20).stdout.strip() for w in r.stdout.split()]
            time.sleep(0.2)
        if "Exportation vidéo H.264" not in names:
            failures.append("no burnwm window named \"Exportation vidéo H.264\" on the X server")
    finally:
        proc.kill()
        proc.communicate()
        xvfb.terminate()
        xvfb.wait()


def main():
    dialog, export, edit = sys.argv[1:4]
    with tempfile.TemporaryDirectory() as work:
        env = dict(os.environ, MOVANTO_HEADLESS="1", HOME=work)
        for verb, field, value in (("burnmpeg", "1232", "8000"), ("burnwm", "5750", "9000")):
            _, plain = status([dialog, verb, "--cancel"], env)
            answer, edited = status([dialog, verb, "--set", f"{field}={value}", "--press", "387", "--cancel"], env)
            if plain is not None and edited is not None:
                if answer != "cancelled" or plain != edited:
                    failures.append(f"{verb}: Cancel after edits changed the block")
        png = os.path.join(work, "wm.png")
        answer, block = status([dialog, "burnwm", "--set", "5750=5192", "--capture", png, "--ok"], env)
        if block is not None:
            # The kit's status block: size, type, width, height, rate, wide, video bitrate, ...
            fields = struct.unpack("<12I", block[:48])
            if answer != "accepted" or fields[1] != 0x7000000 or fields[7] != 5000000:
                failures.append(f"burnwm OK: {answer} {fields}")
        if not os.path.exists(png):
            failures.append("burnwm: no capture")
        rate = exported_bitrate(dialog, export, edit, work, env)
        print("the fader's 2000 kbit/s of video gave", rate, "bit/s")
        if rate is not None and abs(rate - 2000000) > 200000:
            failures.append(f"the fader's 2000 kbit/s gave {rate} bit/s")
        caption_on_display(dialog, work)
    for f in failures:
        print(f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
