#!/usr/bin/python3
"""The export value dialogs of movanto-dialog, headless: typed values pass the two-step correction
(the first OK selects, the second corrects, a third accepts); and the shipped export presets are
the writers' state blocks that movanto-export --dump-status writes (cmp), each with the display
name crudini reads from its translation.ini. "ENREG." saves the writer's state block as it stands
(cmp with the block the accepted dialog prints), and the list then selects that preset.

A configured WAV export of a movie made with movanto-edit takes its preset (soxi reads the
preset's channels and rate); the same job again without the preset gets the remembered state and
writes the same bytes (cmp).

Usage: export_config_check.py MOVANTO_DIALOG MOVANTO_EXPORT PRESETS_FOLDER [MOVANTO_EDIT]
"""

import os
import struct
import subprocess
import sys
import tempfile

from export_checks import jpeg_export_settings

CASES = [
    # dialog, start value, typed (control id, text), OK presses, expected stdout lines, exit code
    ("framerate", "25", ("390", "abc"), 3, ["shown abc", "shown 0.00001", "accepted 0.00001"], 0),
    ("framerate", "25", ("390", "29,97"), 1, ["accepted 29.97"], 0),
    ("aspect", "4:3", ("390", "16:9"), 1, ["accepted 16:9"], 0),
    ("aspect", "4:3", ("390", "0.05"), 3, ["shown 0.05", "shown 1:10", "accepted 1:10"], 0),
    ("resolution", "720x576", ("3869", "721"), 1, ["shown 720x576", "cancelled"], 1),
    ("resolution", "720x576", ("3869", "721"), 2, ["shown 720x576", "accepted 720x576"], 0),
    ("resolution", "640x480", ("363", "9600"), 2, ["shown 640x480", "accepted 640x480"], 0),
    ("samplerate", "44100", ("390", "100000"), 3, ["shown 100000", "shown 96000", "accepted 96000"], 0),
]

KINDS = {"woxv": "Woxv", "dv": "DvAvi", "wav": "Wav", "still-bmp": "Still-BMP", "still-jpg": "Still-JPG",
         "mpeg-dvd": "CkMpeg2-DVD", "mpeg-vcd": "CkMpeg2-VCD", "mpeg-svcd": "CkMpeg2-SVCD"}


def configured_exports(export, edit):
    failures = []
    with tempfile.TemporaryDirectory() as work:
        env = dict(os.environ, MOVANTO_HEADLESS="1", HOME=work, XDG_CONFIG_HOME=os.path.join(work, "config"),
                   XDG_DATA_HOME=os.path.join(work, "data"))
        tone = os.path.join(work, "tone.wav")
        subprocess.run(["sox", "-n", "-b", "16", "-r", "44100", "-c", "2", tone, "synth", "1", "sine", "440"],
                       check=True)
        script = os.path.join(work, "s.txt")
        with open(script, "w") as f:
            f.write(f"place {tone} 0 0\n")
        movie = os.path.join(work, "film.ovq")
        subprocess.run([edit, "--save", movie, "new:1", script], check=True, capture_output=True, env=env,
                       timeout=180)
        preset = os.path.join(work, "mono.pru")
        with open(preset, "wb") as f:
            f.write(struct.pack("<III", 1, 22050, 0))  # channels, rate, split
        outs = [os.path.join(work, "first.wav"), os.path.join(work, "second.wav")]
        for out, extra in zip(outs, (["--preset", preset], [])):
            r = subprocess.run([export, "--configure", "--no-dialog"] + extra + [movie, out], capture_output=True,
                               text=True, env=env, timeout=180)
            if r.returncode != 0:
                failures.append(f"configured export {out}: {r.stderr}")
                return failures
        for flag, want in (("-c", "1"), ("-r", "22050")):
            got = subprocess.run(["soxi", flag, outs[0]], capture_output=True, text=True).stdout.strip()
            if got != want:
                failures.append(f"soxi {flag}: {got}, wanted {want}")
        if subprocess.run(["cmp", outs[0], outs[1]]).returncode != 0:
            failures.append("the remembered configuration wrote other bytes")
    return failures


def saved_preset(dialog):
    """"ENREG." in the quick configuration over the .woxv writer, after a resolution and a frame rate
    were chosen: the saved preset is the writer's state block that the accepted dialog prints (cmp),
    its fields (read by the writer's settings table) the chosen values, and the preset list shows it
    selected once it is saved."""
    failures = []
    with tempfile.TemporaryDirectory() as work:
        env = dict(os.environ, MOVANTO_HEADLESS="1", HOME=work, XDG_CONFIG_HOME=os.path.join(work, "config"),
                   XDG_DATA_HOME=os.path.join(work, "data"), MOVANTO_SHARED_DIR=os.path.join(work, "shared"))
        settings = os.path.join(work, "settings.ini")
        with open(settings, "w") as f:
            f.write(f"[Paths]\nExportDirectory={work}/\n")
        controls = os.path.join(work, "controls")
        chosen = ["--select", "1007=2", "--select", "1006=2", "--press", "5541", "--save-as", "Mine.pru"]
        r = subprocess.run([dialog, "--settings", settings, "quickconf", "woxv", *chosen, "--control-dir", controls,
                            "--ok"],
                           capture_output=True, text=True, env=env, timeout=60)
        status = [line[7:] for line in r.stdout.splitlines() if line.startswith("status ")]
        saved = [os.path.join(d, "Mine.pru") for d, _, files in os.walk(work) if "Mine.pru" in files]
        if r.returncode != 0 or len(status) != 1 or len(saved) != 1:
            return [f"ENREG.: {r.stdout} {r.stderr} saved {saved}"]
        dump = os.path.join(work, "status.bin")
        with open(dump, "wb") as f:
            f.write(bytes.fromhex(status[0]))
        if subprocess.run(["cmp", saved[0], dump]).returncode != 0:
            failures.append("the saved preset is not the writer's state block")
        with open(saved[0], "rb") as f:
            block = f.read()
        fields = jpeg_export_settings(block)
        if fields is None:
            return failures + [f"the saved preset holds {len(block)} bytes"]
        got = (fields["kind"], fields["size"], fields["width"], fields["height"])
        if got != (1024, 136, 320, 240) or abs(fields["rate"] - 15.0) > 1e-9:
            failures.append(f"the saved preset holds {got} at {fields['rate']}, wanted 320x240 at 15")
        try:
            with open(os.path.join(controls, "controls")) as f:
                line = next(line.split() for line in f if line.startswith("control 5713 "))
            with open(os.path.join(controls, "combo-5713"), encoding="utf-8") as f:
                names = f.read().split("\n")
            shown = names[int(line[7])]
        except (OSError, StopIteration, IndexError, ValueError):
            shown = None
        if shown != "Mine":
            failures.append(f"after the save the preset list shows {shown!r}, wanted 'Mine'")
    return failures


def main():
    dialog, export, presets = sys.argv[1:4]
    failures = []
    env = dict(os.environ, MOVANTO_HEADLESS="1")
    for name, start, (control, text), oks, expected, code in CASES:
        args = [dialog, name, start, "--set", f"{control}={text}"] + ["--ok"] * oks
        r = subprocess.run(args, capture_output=True, text=True, env=env, timeout=60)
        lines = r.stdout.split("\n")[:-1]
        if lines != expected or r.returncode != code:
            failures.append(f"{name} {text} x{oks}: {lines} rc {r.returncode}, wanted {expected} rc {code}"
                            f"\n{r.stderr}")
    # The JPEG-frame writer's dialog: "no sound" and the first sample rate reach the settings.
    r = subprocess.run([dialog, "jpegconf", "--check", "1013=1", "--select", "1008=0", "--ok"], capture_output=True,
                       text=True, env=env, timeout=60)
    words = r.stdout.split()
    if r.returncode != 0 or words[:1] != ["settings"] or words[words.index("content") + 1] != "1" \
            or words[words.index("rate") + 1] != "11025":
        failures.append(f"jpegconf: {r.stdout} {r.stderr}")
    # The quick configuration over the .woxv writer: the first resolution offered reaches the
    # writer's state block (width and height at bytes 8 and 12), the target gets ".woxv".
    with tempfile.TemporaryDirectory() as home:
        qenv = dict(env, HOME=home, XDG_CONFIG_HOME=os.path.join(home, "config"),
                    XDG_DATA_HOME=os.path.join(home, "data"))
        r = subprocess.run([dialog, "quickconf", "woxv", "--select", "1007=0", "--ok"], capture_output=True,
                           text=True, env=qenv, timeout=60)
        lines = dict(line.split(" ", 1) for line in r.stdout.splitlines() if " " in line)
        fields = jpeg_export_settings(bytes.fromhex(lines.get("status", "")))
        if r.returncode != 0 or not lines.get("accepted", "").endswith(".woxv") or fields is None:
            failures.append(f"quickconf: {r.stdout} {r.stderr}")
        else:
            width, height = fields["width"], fields["height"]
            if (width, height) == (640, 480) or width <= 0 or height <= 0:
                failures.append(f"quickconf: the chosen resolution did not reach the writer ({width}x{height})")
    failures += saved_preset(dialog)
    with tempfile.TemporaryDirectory() as tmp:
        for kind, folder in KINDS.items():
            out = os.path.join(tmp, kind + ".prs")
            subprocess.run([export, "--dump-status", kind, out], check=True, env=env, timeout=60)
            shipped = os.path.join(presets, folder, "Standard.prs")
            if subprocess.run(["cmp", out, shipped]).returncode != 0:
                failures.append(f"{shipped} differs from the {kind} writer's block")
            name = subprocess.run(["crudini", "--get", os.path.join(presets, folder, "translation.ini"),
                                   "Standard", "name"], capture_output=True, text=True)
            if name.returncode != 0 or not name.stdout.strip():
                failures.append(f"{folder}: no display name")
        bad = subprocess.run([export, "--dump-status", "nothing", os.path.join(tmp, "x")],
                             capture_output=True, text=True, env=env)
        if bad.returncode != 2 or os.path.exists(os.path.join(tmp, "x")):
            failures.append("an unknown kind was not refused")
    if len(sys.argv) > 4:
        failures += configured_exports(export, sys.argv[4])
    for f in failures:
        print(f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
