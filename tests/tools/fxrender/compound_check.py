#!/usr/bin/python3
"""The cleaning compound "Denoiser/Dehisser/FFT Filter" as a person hears it, against numpy and sox.

A 1 kHz tone (sox synth 12 sine 1000 vol 0.25) under white noise (synth 14 whitenoise vol 0.05)
after a 2 s noise lead. The noise print is numpy's mean |rfft| of the lead's 2048-sample Hann frames
on the 16-bit scale, the window scaled to the engine's analysis sum of 2. sox's noiseprof profiles
the same lead for noisered 0.21. SNR = 10 log10(sum c^2 / sum (y - c)^2) against the clean tone c, y brought to the tone's level by
least squares (the program plays the object at half level):
- offline (the compound run by the fixture tool, its reported delay removed): the gain is at least
  15 dB and no less than noisered's gain - 1 dB; the tone's RMS within 1 dB;
- offline with the print the denoiser learns itself from the lead (as "Créer échantillon de bruit"
  has it learned): over bins 150..1000 the learned print lies within 15 % of numpy's (median
  ratio), and the gain again reaches 15 dB and noisered's - 1 dB, the tone's RMS within 1 dB;
- in the program (with --program MOVANTO): the movie of one object carrying the compound, written by
  the program's project writer (fx_arrangement compound), is loaded through File > "Charger film...",
  the arrangement window clicked, space pressed, and space again once 13 s have played; the capture
  (MOVANTO_AUDIO=capture:...) aligned on the offline output by correlation and scaled by least
  squares has an SNR gain within 0.5 dB of the offline run's, and at least 15 dB.
Usage: compound_check.py FX_ARRANGEMENT [--program MOVANTO]   (exits 0 with "SKIP" when a tool is
missing)
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time
import wave

import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, ".."))

RATE = 48000
STRENGTH, MIX = 50, 40
failures = []


def check(ok, what):
    print(("ok: " if ok else "FAIL: ") + what)
    if not ok:
        failures.append(what)


def read16(path):
    with wave.open(path, "rb") as w:
        data = np.frombuffer(w.readframes(w.getnframes()), dtype="<i2").astype(np.float64) / 32768
        return data.reshape(-1, w.getnchannels()), w.getframerate()


def sox(*args):
    subprocess.run(["sox", "-D", *map(str, args)], check=True, capture_output=True, timeout=120)


def material(work):
    tone, noise, mixed = (os.path.join(work, n) for n in ("tone.wav", "noise.wav", "mixed.wav"))
    sox("-n", "-r", RATE, "-c", 1, "-b", 16, tone, "synth", 12, "sine", 1000, "vol", 0.25, "pad", 2, 0)
    sox("-n", "-r", RATE, "-c", 1, "-b", 16, noise, "synth", 14, "whitenoise", "vol", 0.05)
    sox("-m", "-v", 1, tone, "-v", 1, noise, "-b", 16, mixed)
    x = read16(mixed)[0][:, 0]
    c = read16(tone)[0][:, 0]
    c = np.concatenate([c, np.zeros(len(x) - len(c))])
    lead = x[:2 * RATE]
    n = 2048
    hann = np.hanning(n + 1)[:n]
    hann *= 2 / hann.sum()
    frames = [np.abs(np.fft.rfft(lead[i:i + n] * 32768 * hann)) for i in range(0, len(lead) - n, n // 4)]
    prints = np.concatenate([np.mean(frames, axis=0), np.zeros(1025)]).astype("<f4")
    path = os.path.join(work, "print.f32")
    prints.tofile(path)
    return mixed, x, c, path


SPAN = slice(3 * RATE, 12 * RATE)  # inside the tone, away from its edges and the capture's end


def snr(y, c):
    return 10 * np.log10(np.sum(c[SPAN] ** 2) / np.sum((y[SPAN] - c[SPAN]) ** 2))


def scaled_snr(y, c):
    """The SNR of y brought to the tone's level by least squares (the program plays the object at
    half level into each channel; the same rule for the offline run keeps the two comparable)."""
    return snr(y * np.dot(y[SPAN], c[SPAN]) / np.dot(y[SPAN], y[SPAN]), c)


def offline(maker, work, mixed, x, c, prints, learned=None):
    """The offline run with the print file, or (learned given) with the print the denoiser learns
    from the lead, written to `learned`."""
    out = os.path.join(work, "offline.f32")
    source = f"learn:2:{learned}" if learned else prints
    r = subprocess.run([maker, mixed, out, "compound-offline", source, str(STRENGTH), str(MIX)], capture_output=True,
                       text=True, timeout=120)
    what = "with the print it learned itself" if learned else "with numpy's print"
    check(r.returncode == 0, f"the compound ran offline {what} ({r.stderr.strip()})")
    if r.returncode != 0:
        return None
    if learned:
        ours = np.fromfile(learned, "<f4")[:1024].astype(np.float64)
        theirs = np.fromfile(prints, "<f4")[:1024].astype(np.float64)
        ratio = float(np.median(ours[150:1000] / np.maximum(theirs[150:1000], 1e-9)))
        check(abs(ratio - 1) <= 0.15, f"the learned print is {ratio:.3f} times numpy's mean |rfft| of the lead")
    y = np.fromfile(out, "<f4").astype(np.float64)[:len(x)]
    latency = int(r.stdout.split("latency")[1].split()[0])
    gain = scaled_snr(y, c) - snr(x, c)
    prof, cleaned = os.path.join(work, "lead.prof"), os.path.join(work, "sox.wav")
    sox(mixed, "-n", "trim", 0, 2, "noiseprof", prof)
    sox(mixed, cleaned, "noisered", prof, 0.21)
    theirs = scaled_snr(read16(cleaned)[0][:, 0], c) - snr(x, c)
    level = 20 * np.log10(np.sqrt(np.mean(y[SPAN] ** 2)) / np.sqrt(np.mean(c[SPAN] ** 2)))
    print(f"{what}: SNR {snr(x, c):.2f} dB in, {scaled_snr(y, c):.2f} dB out: gain {gain:.2f} dB;"
          f" sox noisered 0.21: {theirs:.2f} dB;"
          f" tone level {level:+.2f} dB")
    check(gain >= 15, f"the offline gain {gain:.2f} dB reaches 15 dB")
    check(gain >= theirs - 1, f"the offline gain {gain:.2f} dB is no less than sox's {theirs:.2f} dB - 1")
    check(abs(level) <= 1, f"the tone's level {level:+.2f} dB stays within 1 dB")
    return y, gain, latency


def program_run(program, maker, work, mixed, x, c, prints, y, gain, latency):
    from movanto_layout_start_xvfb import program_folders
    from movanto_mainframe_xvfb import click_into_tracks, start_on_edit_screen, xdo
    from movanto_modified_close_xvfb import open_by_menu
    from xvfb_support import start_display
    movie = os.path.join(work, "nettoyage.OVQ")
    r = subprocess.run([maker, mixed, movie, "compound", prints, str(STRENGTH), str(MIX)], capture_output=True, text=True,
                       timeout=120)
    check(r.returncode == 0, f"the movie was written ({r.stderr.strip()})")
    if r.returncode != 0:
        return
    root = os.path.join(work, "program")
    os.mkdir(root)
    base, control = program_folders(root)
    xvfb, env = start_display(screen="1280x1024x24")
    if not env:
        return
    capture = os.path.join(work, "out.wav")
    env.update(base, MOVANTO_CAPTURE_DIR=control, MOVANTO_AUDIO="capture:" + capture)
    wm = subprocess.Popen(["openbox"], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    demo = None
    try:
        demo, frame = start_on_edit_screen(program, env)
        if not frame:
            check(False, "the program showed its editing screen")
            return
        time.sleep(1.0)
        check(open_by_menu(env, root, frame, movie) is not None, 'File > "Charger film..." took the movie')
        check(click_into_tracks(env, frame), "the arrangement window was clicked")
        xdo(env, "key", "space")
        # Until 13 s have been captured (or 60 s have passed).
        deadline = time.monotonic() + 60
        while time.monotonic() < deadline:
            if os.path.exists(capture) and os.path.getsize(capture) > 44 + 13 * RATE * 4:
                break
            time.sleep(0.1)
        xdo(env, "key", "space")
        time.sleep(1.0)
        if os.environ.get("COMPOUND_CHECK_KEEP"):
            print("the program's standard error ends:", demo.err()[-3000:])
    finally:
        if demo:
            demo.stop()
        wm.terminate()
        wm.wait()
        xvfb.terminate()
        xvfb.wait()
    if not os.path.exists(capture):
        check(False, "the program wrote its capture")
        return
    played, rate = read16(capture)
    keep = os.environ.get("COMPOUND_CHECK_KEEP")
    if keep:
        shutil.copy(capture, keep)
    check(rate == RATE, f"the capture runs at {rate} Hz")
    left = played[:, 0]
    # The program plays the compound's output its reported delay late (the capture starts with
    # the play); where the tone sets in confirms it within 10 ms.
    def onset(signal):
        level = np.sqrt(np.convolve(signal ** 2, np.ones(480) / 480, "same"))
        return int(np.argmax(level > 0.5 * np.max(level)))
    if len(left) < len(y) // 2:
        check(False, f"the capture holds {len(left) / rate:.2f} s")
        return
    rough = onset(left) - onset(y)
    check(abs(rough - latency) <= 480, f"the tone sets in {rough} samples late, the reported delay is {latency}")
    lag = latency
    heard = left[lag:lag + len(x)]
    heard = np.concatenate([heard, np.zeros(len(x) - len(heard))])
    scale = np.dot(heard[SPAN], c[SPAN]) / np.dot(heard[SPAN], heard[SPAN])
    theirs = scaled_snr(heard, c) - snr(x, c)
    print(f"the capture: the offline output {lag} samples late, scale {scale:.3f}; SNR gain {theirs:.2f} dB")
    check(abs(theirs - gain) <= 0.5, f"the program's gain {theirs:.2f} dB is within 0.5 dB of the offline {gain:.2f} dB")
    check(theirs >= 15, f"the program's gain {theirs:.2f} dB reaches 15 dB")


def main():
    maker = sys.argv[1]
    program = sys.argv[sys.argv.index("--program") + 1] if "--program" in sys.argv else None
    tools = ["sox"] + (["Xvfb", "openbox", "xdotool", "import", "tesseract"] if program else [])
    for tool in tools:
        if not shutil.which(tool):
            print("SKIP:", tool, "is not installed")
            return 0
    with tempfile.TemporaryDirectory() as work:
        mixed, x, c, prints = material(work)
        result = offline(maker, work, mixed, x, c, prints)
        offline(maker, work, mixed, x, c, prints, learned=os.path.join(work, "learned.f32"))
        if result and program:
            program_run(program, maker, work, mixed, x, c, prints, *result)
    print("FAILED:" if failures else "all checks passed", "; ".join(failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
