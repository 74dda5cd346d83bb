#!/usr/bin/python3
"""Checks the transport strip's control rectangles against the layout formula, computed here
from the skin ini alone.

Arguments: ini section skin screen_class extended main_mode client_w client_h rects_file
rects_file lines: name left top right bottom visible (host client coordinates).
Prints every difference; exit status 1 when there is one.
"""
import configparser
import sys

SENTINEL = object()

# The controls whose table flags hold 0x1 (shown only in extended mode).
EXTENDED_ONLY = {"ctrl_jogstatus", "ctrl_jog", "ctrl_shuttlestatus", "ctrl_shuttle", "ctrl_file2arr",
                 "ctrl_file2arr_append", "ctrl_file2arr_insert", "ctrl_file2arr_insert_track",
                 "ctrl_file2arr_insert_range", "ctrl_file2arr_replace", "ctrl_file2arr_overwrite"}


def main():
    ini, section, skin, screen, extended, main_mode, cw, ch, rects = sys.argv[1:10]
    skin, screen, extended, main_mode, cw, ch = map(int, (skin, screen, extended, main_mode, cw, ch))
    parser = configparser.RawConfigParser(strict=False, interpolation=None)
    parser.optionxform = str
    parser.read(ini, encoding="utf-8")

    def lookup(sec, key):
        if not parser.has_section(sec):
            return SENTINEL
        names = ([f"1280.{key}"] if screen == 2 else [f"800.{key}"] if screen == 1 else []) + [key]
        for n in names:
            if parser.has_option(sec, n):
                return parser.get(sec, n).strip()
        return SENTINEL

    def value(key, default):
        sections = ([f"{section}_skin{skin:02d}"] if skin > 0 else []) + [section]
        for sec in sections:
            v = lookup(sec, key)
            if v is not SENTINEL:
                return v
        return default

    def rect(key):
        t = value(key, "")
        if len(t) < 7:
            return None
        try:
            l, tp, w, h = (int(x) for x in t.split(","))
        except ValueError:
            return None
        return (l, tp, l + w + 1, tp + h + 1)

    def integer(key):
        t = value(key, "")
        digits = ""
        for c in t:
            if not c.isdigit():
                break
            digits += c
        return int(digits) if digits else 0

    def pair(key):
        t = value(key, "")
        try:
            a, b = (int(x) for x in t.split(","))
            return a, b
        except ValueError:
            return None

    def rnd(x):  # halves away from zero
        return int(x + 0.5) if x >= 0 else -int(-x + 0.5)

    is_ext = extended and main_mode != 0
    d = rect("zavir_rect_extended" if is_ext else "zavir_rect")
    c = (0, 0, cw, ch)
    sx = (c[2] - c[0]) / (d[2] - d[0])
    sy = (c[3] - c[1]) / (d[3] - d[1])
    narrower = (c[2] - c[0]) < (d[2] - d[0])
    failures = 0
    seen = 0
    for line in open(rects):
        name, l, t, r, b, vis = line.split()
        got = (int(l), int(t), int(r), int(b))
        seen += 1
        want_visible = not (name in EXTENDED_ONLY and not is_ext)
        if int(vis) != int(want_visible):
            print(f"{name}: visible {vis}, model {int(want_visible)}")
            failures += 1
        o = rect(name)
        if o is None or o[2] <= o[0] or o[3] <= o[1]:
            print(f"{name}: a window without a design rectangle")
            failures += 1
            continue
        off = pair(name + ".offset") or (0, 0)
        o = (o[0] + off[0], o[1] + off[1], o[2] + off[0], o[3] + off[1])
        out = [rnd(c[0] + sx * (o[0] - d[0])), rnd(c[1] + sy * (o[1] - d[1])),
               rnd(c[0] + sx * (o[2] - d[0])), rnd(c[1] + sy * (o[3] - d[1]))]
        width = o[2] - o[0]
        if integer(name + ".align_right") and not narrower:
            out[0] = o[0] + c[2] - d[2]
            out[2] = out[0] + width
        if integer(name + ".align_left") and not narrower:
            out[0] = c[0] + (o[0] - d[0])
            out[2] = out[0] + width
        full = None
        if main_mode == 0:
            full = pair(name + ".fullhoriz.import")
        if full is None:
            full = pair(name + ".fullhoriz")
        if full:
            a, bm = full
            if narrower:
                out[0] = rnd(c[0] + sx * a)
                out[2] = rnd(c[0] + sx * (d[2] - bm - d[0]))
            else:
                out[0] = c[0] + a
                out[2] = c[2] - bm
        if tuple(out) != got:
            print(f"{name}: window {got}, model {tuple(out)}")
            failures += 1
    if seen == 0:
        print("no control reported")
        failures += 1
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
