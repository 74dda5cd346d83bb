#!/usr/bin/env python3
"""Makes one composer style that can be composed with: "Delta" (120 beats per minute, one emotion
"Calm"/"Calme"), its "style.inf" written by configparser, its loops by sox and its style
arrangement by movanto-edit: four 8-beat patterns (groups of a piano tone on track "SO_Piano" and a
drum burst on every beat on "D_Drums") between the emotion markers (type 20) "e{Calme,4,4000}", "b1".."b3" and
"e{Calme}".

Usage: make_style.py ROOT MOVANTO_EDIT [LOOPS]   (LOOPS: where the loops go, a folder without
spaces, as movanto-edit's script reads words; by default the style's folder)
"""
import configparser
import pathlib
import subprocess
import sys

RATE = 48000
BEAT = 0.5  # seconds at 120 beats per minute


def main(root, movanto_edit, loops=None):
    folder = pathlib.Path(root) / "delta"
    folder.mkdir(parents=True, exist_ok=True)
    loops = pathlib.Path(loops) if loops else folder
    loops.mkdir(parents=True, exist_ok=True)
    ini = configparser.ConfigParser()
    ini.optionxform = str
    ini["Speed"] = {"BPM": "120"}
    ini["Names"] = {"Style": "Delta", "Emotion1": "Calm", "Emotion1_min": "4", "Emotion1_max": "4000"}
    ini["Names_F"] = {"Style": "Delta", "Emotion1": "Calme"}
    ini["Paths"] = {"VIPFile": "delta.OVQ", "Preview1": "calme.wav"}
    with open(folder / "style.inf", "w", encoding="latin-1") as f:
        ini.write(f, space_around_delimiters=False)
    pattern = 8 * BEAT
    script = ["track-name 0 SO_Piano", "track-name 1 D_Drums"]
    for g in range(4):
        piano = loops / f"piano{g + 1}.wav"
        drums = loops / f"drums{g + 1}.wav"
        subprocess.run(["sox", "-n", "-b", "16", "-r", str(RATE), "-c", "2", str(piano), "synth",
                        str(pattern), "sine", str(400 + 100 * g), "vol", "0.8"], check=True)
        # The drums strike every beat: a short burst of pink noise, then silence to the next.
        subprocess.run(["sox", "-n", "-b", "16", "-r", str(RATE), "-c", "2", str(drums), "synth", "0.08",
                        "pinknoise", "fade", "q", "0.002", "0.08", "0.07", "pad", "0", str(BEAT - 0.08),
                        "repeat", "7"], check=True)
        at = f"{g * pattern}s"
        script += [f"place {piano} 0 {at}", f"place {drums} 1 {at}", "deselect-all",
                   f"select 0 {g}", f"select 1 {g}", "group", "deselect-all"]
    subprocess.run(["sox", "-n", "-b", "16", "-r", str(RATE), "-c", "2", str(folder / "calme.wav"), "synth",
                    "2", "sine", "440", "vol", "0.5"], check=True)
    markers = ["e{Calme,4,4000}", "b1", "b2", "b3", "e{Calme}"]
    script += [f"marker 20 {i * pattern}s {name}" for i, name in enumerate(markers)]
    subprocess.run([movanto_edit, "--save", str(folder / "delta.OVQ"), "new:2:48000", "-"],
                   input="\n".join(script) + "\n", text=True, check=True)


if __name__ == "__main__":
    main(*sys.argv[1:4])
