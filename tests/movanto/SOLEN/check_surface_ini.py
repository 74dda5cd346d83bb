#!/usr/bin/python3
"""Generated "surface.ini" files read by the program beside Python's configparser with the legacy
skin's rules: up to four comma-separated integers (strtok skips empty fields, strtol reads each),
missing numbers 0, a missing or empty key 0, 0, 1, 1 and not found, "SectionOffset" moving a found
rectangle whose bottom is above 0, a colour kept unless red, green and blue lie in 0..255 and a
fourth number is absent or 0.

usage: check_surface_ini.py <test_SOLEN> [seed]"""
import configparser
import os
import random
import re
import subprocess
import sys
import tempfile

DEFAULT_COLOUR = 0x00ABCDEF


def strtol(text):
    m = re.match(r"\s*([+-]?\d+)", text)
    if not m:
        return 0
    v = int(m.group(1))
    # 64-bit long, then taken as a 32-bit int
    v = max(min(v, 2**63 - 1), -2**63)
    v &= 0xFFFFFFFF
    return v - 2**32 if v >= 2**31 else v


def numbers(value):
    tokens = [t for t in value[:127].split(",") if t != ""]
    out = [strtol(t) for t in tokens[:4]]
    return out + [0] * (4 - len(out))


def random_value(rng):
    kind = rng.randrange(8)
    if kind == 0:
        return ""
    if kind == 1:
        return "," * rng.randrange(1, 4)
    parts = []
    for _ in range(rng.randrange(1, 7)):
        r = rng.random()
        if r < 0.6:
            parts.append(str(rng.randrange(-300, 1000)))
        elif r < 0.7:
            parts.append("")
        elif r < 0.8:
            parts.append(str(rng.randrange(0, 256)) + "px")
        elif r < 0.9:
            parts.append(" " + str(rng.randrange(0, 256)))
        else:
            parts.append("x")
    return ",".join(parts)


def main():
    binary = sys.argv[1]
    seed = int(sys.argv[2]) if len(sys.argv) > 2 else 167
    rng = random.Random(seed)
    with tempfile.TemporaryDirectory() as program:
        folder = os.path.join(program, "Bitmaps", "Default")  # found whatever its letter case
        os.makedirs(folder)
        lines, sections = [], {}
        for s in range(6):
            name = f"SECTION{s}"
            keys = {}
            if rng.random() < 0.7:
                keys["SectionOffset"] = random_value(rng)
            for k in range(25):
                keys[f"Key{k}"] = random_value(rng)
            sections[name] = keys
            lines.append(f"[{name}]")
            lines += [f"{k}={v}" for k, v in keys.items()]
        with open(os.path.join(folder, "surface.ini"), "w", newline="\n") as f:
            f.write("\n".join(lines) + "\n")

        parser = configparser.ConfigParser(interpolation=None)
        parser.optionxform = str
        parser.read(os.path.join(folder, "surface.ini"))
        expected = []
        for name in sections:
            sec = parser[name]
            offset = sec.get("SectionOffset", "")
            dx, dy = (numbers(offset)[:2] if offset != "" else (0, 0))
            for key in list(sections[name]) + ["Absent"]:
                value = sec.get(key, "")
                found = 1 if value != "" else 0
                for flag in (0, 1):
                    if found:
                        l, t, r, b = numbers(value)
                        if flag and (dx or dy) and b > 0:
                            l, t, r, b = l + dx, t + dy, r + dx, b + dy
                    else:
                        l, t, r, b = 0, 0, 1, 1
                    expected.append(f"rect\t{name}\t{key}\t{flag}\t{found}\t{l}\t{t}\t{r}\t{b}")
                colour = DEFAULT_COLOUR
                if found:
                    red, green, blue, extra = numbers(value)
                    if all(0 <= c <= 255 for c in (red, green, blue)) and extra == 0:
                        colour = red | (green << 8) | (blue << 16)
                expected.append(f"colour\t{name}\t{key}\t{found}\t{colour}")
        answers = os.path.join(program, "expected.tsv")
        with open(answers, "w") as f:
            f.write("\n".join(expected) + "\n")
        env = dict(os.environ, MOVANTO_PROGRAM_DIR=program, SURFACE_INI_EXPECTED=answers, MOVANTO_HEADLESS="1")
        run = subprocess.run([binary, "--gtest_filter=SurfaceIniOutside.*"], env=env, capture_output=True, text=True)
        sys.stdout.write(run.stdout[-3000:])
        if run.returncode != 0 or "[  PASSED  ] 1 test" not in run.stdout:
            print("the program's answers differ from configparser's", file=sys.stderr)
            return 1
        print(f"{len(expected)} answers equal configparser's")
        return 0


if __name__ == "__main__":
    sys.exit(main())
