#!/usr/bin/python3
"""An outside model of the layout calculation: reads a layout's window sections from a surface
description with configparser and places every window by its main alignment rules, references
first, each rule moving the bound edges to the reference's edge minus the distance and keeping the
size unless the rule stretches, centring with integer halves toward zero. The screen is the work
area given on the command line. Prints "id left top right bottom" per window, by id.

usage: layout_model.py surface.ini LAYOUTNAME "l,t,r,b"
"""
import configparser
import sys

WINDOWS = {
    "LAYOUT_WINDOW_VISIBLE_MAINFRAME": 0x1, "LAYOUT_WINDOW_VISIBLE_VIDEO": 0x2,
    "LAYOUT_WINDOW_VISIBLE_EXPLORER": 0x4, "LAYOUT_WINDOW_VISIBLE_PROJECT": 0x8,
    "LAYOUT_WINDOW_VISIBLE_BURN": 0x10, "LAYOUT_WINDOW_VISIBLE_IMPORT": 0x80,
    "LAYOUT_WINDOW_VISIBLE_VIP_SELECT": 0x100, "LAYOUT_WINDOW_VISIBLE_MDICLIENT": 0x1000,
}
ALIGN = {"WOXGUI_SIZEX": 0x80, "WOXGUI_SIZEY": 0x100, "WOXGUI_LEFT": 0x1, "WOXGUI_TOP": 0x4,
         "WOXGUI_RIGHT": 0x2, "WOXGUI_BOTTOM": 0x8, "LAYOUT_CENTERX": 0x200, "LAYOUT_CENTERY": 0x400,
         "WOXGUI_CENTERX": 0x200, "WOXGUI_CENTERY": 0x400}


def names(text, table):
    value = 0
    for piece in text.replace(" ", "").split("|"):
        value |= table.get(piece.upper(), 0)
    return value


def rect(text):
    return [int(v) for v in text.replace(",", " ").split()]


def trunc_half(v):
    return int(v / 2)  # toward zero


def place(w, ref, rule):
    _, le, te, re_, be, flags, dl, dt, dr, db = rule
    w = list(w)
    for lo, hi, code_lo, code_hi, d_lo, d_hi, size_flag in (
            (0, 2, le, re_, dl, dr, 0x80), (1, 3, te, be, dt, db, 0x100)):
        width = w[hi] - w[lo]
        edge_of = {0x1: ref[0], 0x2: ref[2], 0x4: ref[1], 0x8: ref[3]}
        if code_lo:
            w[lo] = edge_of[code_lo] - d_lo
            if not code_hi and not flags & size_flag:
                w[hi] = w[lo] + width
        if code_hi:
            w[hi] = edge_of[code_hi] - d_hi
            if not code_lo and not flags & size_flag:
                w[lo] = w[hi] - width
    if flags & 0x400:
        h = w[3] - w[1]
        w[1] = ref[1] + trunc_half((ref[3] - ref[1]) - h)
        w[3] = w[1] + h
    if flags & 0x200:
        width = w[2] - w[0]
        w[0] = ref[0] + trunc_half((ref[2] - ref[0]) - width)
        w[2] = w[0] + width
    return w


def main():
    ini = configparser.RawConfigParser(strict=False)
    ini.optionxform = str
    ini.read(sys.argv[1])
    name = sys.argv[2].upper()
    screen = [int(v) for v in sys.argv[3].split(",")]
    windows = {}
    for wname, wid in WINDOWS.items():
        section = "LAYOUT:%s:%s" % (name, wname)
        if not ini.has_section(section):
            continue
        s = ini[section]
        rules = []
        for i in range(4):
            key = "align%03d" % i
            if key in s:
                parts = s[key].replace(" ", "").split(",")
                rules.append([names(parts[0], WINDOWS)] + [names(p, ALIGN) for p in parts[1:6]] +
                             [int(p) for p in parts[6:10]])
        windows[wid] = {"rect": rect(s.get("defaultPosition", "0 0 0 0")), "rules": rules}
    done = {}
    while len(done) < len(windows):
        for wid, w in sorted(windows.items()):
            if wid in done:
                continue
            refs = [r[0] for r in w["rules"] if r[0]]
            if any(ref not in done and ref in windows for ref in refs):
                continue
            cur = w["rect"]
            for r in w["rules"]:
                ref = screen if r[0] == 0 else done.get(r[0])
                if ref is None:
                    continue
                cur = place(cur, ref, r)
            done[wid] = cur
            break
    for wid in sorted(done):
        print(wid, *done[wid])


main()
