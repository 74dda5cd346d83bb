#!/usr/bin/env python3
"""Writes the style descriptions of the composer's library checks with configparser.

Usage: make_style_inf.py ROOT. Each folder below ROOT gets a "style.inf" (one in capitals),
covering the cases the library must read or skip.
"""
import configparser
import pathlib
import sys


def write(folder, sections, name="style.inf"):
    folder.mkdir(parents=True, exist_ok=True)
    ini = configparser.ConfigParser()
    ini.optionxform = str  # keep the keys as written
    for section, keys in sections.items():
        ini[section] = keys
    with open(folder / name, "w", encoding="latin-1") as f:
        ini.write(f, space_around_delimiters=False)


def main(root):
    root = pathlib.Path(root)
    write(root / "alpha", {
        "Speed": {"BPM": "100"},
        "Names": {"Style": "Alpha", "Emotion1": "Calm", "Emotion2": "Joy", "Emotion3": "Storm",
                  "Emotion1_min": "8", "Emotion1_max": "64"},
        "Names_F": {"Style": "Alpha F", "Emotion1": "Calme", "Emotion2": "Joie"},
        "Paths": {"VIPFile": "alpha.vip", "Preview1": "calm.wav", "Preview2": "joy.wav"},
    })
    # The French section has no name: name and emotion names come from "Names".
    write(root / "beta", {
        "Speed": {"BPM": "90"},
        "Names": {"Style": "Beta", "Emotion1": "Slow"},
        "Names_F": {"Emotion1": "Lent"},
        "Paths": {"VIPFile": "beta.vip"},
    }, name="STYLE.INF")
    # A gap after the second emotion; "_min" 0 leaves the limits unset; no "_max".
    write(root / "gamma", {
        "Speed": {"BPM": "128"},
        "Names": {"Style": "Gamma", "Emotion1": "A", "Emotion2": "B", "Emotion4": "D",
                  "Emotion1_min": "16", "Emotion2_min": "0", "Emotion2_max": "40"},
        "Names_F": {"Style": "Gamma F", "Emotion1": "Un", "Emotion2": "Deux"},
        "Paths": {"VIPFile": "gamma.vip"},
    })
    # A style inside another style's folder, with a name beyond 29 characters.
    write(root / "gamma" / "inner", {
        "Speed": {"BPM": "60"},
        "Names_F": {"Style": "Un style au nom bien trop long pour son champ"},
        "Names": {"Style": "Inner", "Emotion1": "X"},
        "Paths": {"VIPFile": "inner.vip"},
    })
    # Rejected: no tempo, no name, no arrangement.
    write(root / "no_speed", {"Names": {"Style": "NoSpeed"}, "Paths": {"VIPFile": "x.vip"}})
    write(root / "no_name", {"Speed": {"BPM": "100"}, "Names": {"Emotion1": "A"},
                             "Paths": {"VIPFile": "x.vip"}})
    write(root / "no_vip", {"Speed": {"BPM": "100"}, "Names": {"Style": "NoVip"}, "Paths": {}})
    # Not a description: another file name.
    write(root / "other", {"Speed": {"BPM": "100"}, "Names": {"Style": "Other"},
                           "Paths": {"VIPFile": "x.vip"}}, name="style.ini")


if __name__ == "__main__":
    main(sys.argv[1])
