#!/usr/bin/env python3
"""Makes the shipped effect content of the media pool's effect pages, every file written by the
program's own writers (movanto-edit's "write-preset") from media ffmpeg generates:

- VideoEffects/standard/*.ifx: video-effect presets, one effect each, taken from a picture;
- VideoEffects/Styles/*.cfx: clip-effect files, a few effects together;
- AudioEffects/*.afx: audio-effect presets (a sound object transposed, its tempo kept);
- Visuals/*.tak: takes of animated pictures on black, keyed out by their "_black" names; their
  videos (.woxv) lie beside them, where the program looks for a take's media.

Usage: make_effect_content.py MOVANTO_EDIT MOVANTO_EXPORT FFMPEG CONTENT_FOLDER
"""

import os
import shutil
import subprocess
import sys
import tempfile

# Effect parameters (the program's numbering) and the values the effect pages show for them.
NEGATIVE, SATURATION, EMBOSS, MOSAIC, MIRROR, BRIGHTNESS, SOLARIZE, CONTRAST, BLUR = 29, 13, 23, 24, 46, 12, 25, 15, 19

# (file name, [(parameter, value)])
VIDEO_EFFECTS = [
    ("Négatif", [(NEGATIVE, 100)]),
    ("Noir et blanc", [(SATURATION, 0)]),
    ("Relief", [(EMBOSS, 60)]),
    ("Mosaïque", [(MOSAIC, 60)]),
    ("Miroir", [(MIRROR, 1)]),
    ("Lumineux", [(BRIGHTNESS, 70)]),
    ("Solarisation", [(SOLARIZE, 60)]),
]
STYLES = [
    ("Ancien film", [(SATURATION, 15), (CONTRAST, 70)]),
    ("Rêve", [(BRIGHTNESS, 62), (BLUR, 60)]),
]
# (file name, transposition in semitones)
AUDIO_EFFECTS = [("Voix aiguë", 5), ("Voix grave", -5)]
# (file name, medium base name, ffmpeg geq formula of the luma on black)
VISUALS = [
    ("Étincelles", "Etincelles_black",
     "if(lt(mod(abs(sin(X*12.9898+Y*78.233+N*0.37))*43758.5453,1),0.006),255,0)"),
    ("Bulle", "Bulle_black",
     "if(lt(abs(hypot(X-W/2-W/4*sin(N/6),Y-H+N*H/50)-14),2),230,0)"),
]
VISUAL_SIZE, VISUAL_SECONDS = (160, 120), 2


def run(*command, stdin=None):
    subprocess.run(command, check=True, timeout=300, input=stdin, text=True,
                   env=dict(os.environ, MOVANTO_HEADLESS="1"), stdout=subprocess.DEVNULL)


def edit(tool, script, save):
    run(tool, "--save", save, "new:2:48000", "-", stdin=script)


def write_preset(tool, work, lines, kind, path):
    """The script's placed object written as a preset of the kind, then moved to path (the
    script's words are split at blanks: the file is written under a plain name first)."""
    plain = os.path.join(work, "preset." + kind)
    edit(tool, "\n".join(lines + [f"write-preset {kind} {plain}"]) + "\n", os.path.join(work, "scratch.ovq"))
    shutil.move(plain, path)


def main(edit_tool, ffmpeg, content):
    with tempfile.TemporaryDirectory() as work:
        picture, tone = os.path.join(work, "picture.bmp"), os.path.join(work, "tone.wav")
        run(ffmpeg, "-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i", "testsrc=s=320x240:d=1",
            "-frames:v", "1", picture)
        run(ffmpeg, "-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i", "sine=f=440:d=1", "-ar",
            "48000", tone)

        for folder, kind, rows in (("VideoEffects/standard", "ifx", VIDEO_EFFECTS),
                                   ("VideoEffects/Styles", "cfx", STYLES)):
            target = os.path.join(content, folder)
            os.makedirs(target, exist_ok=True)
            for name, effects in rows:
                lines = [f"place-picture {picture} 0 0"]
                lines += [f"video-effect {p} {v}" for p, v in effects]
                write_preset(edit_tool, work, lines, kind, os.path.join(target, name + "." + kind))

        target = os.path.join(content, "AudioEffects")
        os.makedirs(target, exist_ok=True)
        for name, semitones in AUDIO_EFFECTS:
            write_preset(edit_tool, work, [f"place {tone} 0 0", f"pitch {semitones}"], "afx",
                         os.path.join(target, name + ".afx"))

        target = os.path.join(content, "Visuals")
        os.makedirs(target, exist_ok=True)
        for name, medium, luma in VISUALS:
            video = os.path.join(target, medium + ".avi")
            source = (f"color=c=black:s={VISUAL_SIZE[0]}x{VISUAL_SIZE[1]}:r=25:d={VISUAL_SECONDS},"
                      f"geq=lum='{luma}':cb=128:cr=128")
            run(ffmpeg, "-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i", source, "-c:v", "rawvideo",
                "-pix_fmt", "bgr24", video)
            write_preset(edit_tool, work, [f"place {video} 0 0"], "tak", os.path.join(target, name + ".tak"))
            # The video's description the reading left beside it: the program makes its own.
            for side in os.listdir(os.path.dirname(video)):
                if side.lower().endswith(".avd"):
                    os.remove(os.path.join(os.path.dirname(video), side))
        shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    if len(sys.argv) != 4:
        print(__doc__)
        sys.exit(2)
    sys.exit(main(*sys.argv[1:]))
