#!/usr/bin/python3
"""Runs movanto on an X server of its own on a movie that movanto-edit made from an ffmpeg testsrc
picture, and makes a title as a person does: a click into the movie's tracks, Ctrl+A, then Ctrl+T
(the movie document's title command 33289) on the picture, which has no title over it: the title
editor "Éditeur de titres" opens on a new title made from the standard "title.tfx". Ctrl+A and
typing "Bonjour" replace its text, Return (OK) closes the editor, Ctrl+S writes the movie. The
saved movie, walked chunk by chunk with struct, holds a title object ("titl" and "ttxt" in its
"objs" list) whose RTF text unrtf reads as "Bonjour", over a "file" record that names the title
template with the title media kind 5. The editor's preset group shows the shipped templates on the
list's dark face. Alt+F4 ends the program with 0.

Usage: movanto_title_command_xvfb.py MOVANTO MOVANTO_EDIT   (exits 0 with "SKIP" when a tool is
missing)
"""

import os
import shutil
import struct
import subprocess
import sys
import tempfile
import time

from movanto_mainframe_xvfb import (close_with_alt_f4, focus, own_folders, select_all_in_tracks, start_on_edit_screen,
                                    testsrc_movie, wait_windows, xdo)
from xvfb_support import report, start_display

# xdotool matches the title's bytes: the accented letter is left out.
EDITOR = "diteur de titres$"


def walk(data, start, end, out):
    """Every chunk in [start, end) and below as (id, list type, payload start, payload size)."""
    at = start
    while at + 8 <= end:
        ckid, size = struct.unpack_from("<4sI", data, at)
        payload = at + 8
        if payload + size > end:
            raise ValueError("chunk %r at %d runs past its parent" % (ckid, at))
        if ckid in (b"RIFF", b"LIST"):
            kind = data[payload:payload + 4]
            out.append((ckid, kind, payload, size))
            walk(data, payload + 4, payload + size, out)
        else:
            out.append((ckid, None, payload, size))
        at = payload + size + (size & 1)
    return out


def saved_titles(path):
    """(texts of the title objects as unrtf reads them, names and media kinds of the "file" records)."""
    data = open(path, "rb").read()
    chunks = walk(data, 0, len(data), [])
    texts, files = [], []
    for ckid, kind, payload, size in chunks:
        if ckid == b"LIST" and kind == b"objs":
            inner = walk(data, payload + 4, payload + size, [])
            ids = [c[0] for c in inner]
            if b"titl" in ids and b"ttxt" in ids:
                _, _, at, n = inner[ids.index(b"ttxt")]
                with tempfile.NamedTemporaryFile(suffix=".rtf") as f:
                    f.write(data[at:at + n])
                    f.flush()
                    shown = subprocess.run(["unrtf", "--text", f.name], capture_output=True, check=True).stdout
                # unrtf passes an RTF's \'xx characters on as the document's code page bytes.
                try:
                    shown = shown.decode("utf-8")
                except UnicodeDecodeError:
                    shown = shown.decode("cp1252")
                lines = [l for l in shown.splitlines()
                         if l.strip() and not l.startswith(("###", "---"))]
                texts.append(" ".join(l.strip() for l in lines))
        elif ckid == b"file" and size >= 2296:
            name = data[payload + 1780:payload + 2036].split(b"\0", 1)[0].decode("cp1252")
            (media,) = struct.unpack_from("<h", data, payload + 258)
            files.append((name, media))
    return texts, files


# The preset list's dark face and the colour of its templates' rows (the skin's CVideoTitle.ini).
PRESET_FACE = (30, 34, 44)
PRESET_ROW_TEXT = (160, 170, 184)


def presets_shown(env, editor, root, failures):
    """The editor's group "Préréglages" (the lowest fifth of its window, as the editor lays it out)
    shows the shipped templates: the list's dark face covers most of it and the templates' row
    text shows there; a bare group is grey."""
    import numpy as np
    from PIL import Image
    from movanto_mainframe_xvfb import shoot_window
    shot = os.path.join(root, "editor.png")
    if not shoot_window(env, editor, shot):
        failures.append("the title editor could not be shot")
        return
    rgb = np.asarray(Image.open(shot).convert("RGB")).astype(int)
    band = rgb[int(rgb.shape[0] * 0.8):-8, 8:-8]
    face = (np.abs(band - PRESET_FACE).sum(axis=2) <= 6).mean()
    rows = int((np.abs(band - PRESET_ROW_TEXT).sum(axis=2) <= 6).sum())
    if face < 0.3 or rows < 20:
        failures.append(f"the editor's preset group shows no templates: {face:.0%} of its face dark, "
                        f"{rows} pixels of row text ({shot})")
    else:
        print(f"the editor's preset group lists the templates ({face:.0%} dark face, {rows} pixels of row text)")


def main():
    program, edit = sys.argv[1], sys.argv[2]
    for tool in ("ffmpeg", "unrtf"):
        if not shutil.which(tool):
            print(f"SKIP: {tool} is not installed")
            return 0
    failures = []
    with tempfile.TemporaryDirectory() as root:
        film, problem = testsrc_movie(edit, root, 4)
        if problem:
            failures.append(problem)
            return report(failures)
        before, _ = saved_titles(film)
        if before:
            failures.append(f"the movie had titles before: {before}")
        xvfb, env = start_display(screen="1280x1024x24")
        if not env:
            return 0
        own_folders(env, root)
        try:
            demo, frame = start_on_edit_screen(program, env, [film])
            if not frame:
                failures.append("xdotool found no main frame within 60 s")
                return report(failures)
            time.sleep(2.0)
            select_all_in_tracks(env, frame, failures)
            xdo(env, "key", "ctrl+t")
            found = wait_windows(env, EDITOR, timeout=15)
            if not found:
                failures.append("Ctrl+T on the picture opened no title editor within 15 s")
                close_with_alt_f4(env, demo, frame, failures, "title command")
                return report(failures)
            print(f"Ctrl+T opened the title editor (window {found[0]}) on a new title")
            xdo(env, "windowfocus", found[0])
            time.sleep(0.5)
            presets_shown(env, found[0], root, failures)
            xdo(env, "key", "ctrl+a")
            xdo(env, "type", "--delay", "30", "Bonjour")
            time.sleep(0.5)
            xdo(env, "key", "Return")
            deadline = time.monotonic() + 10
            while time.monotonic() < deadline and wait_windows(env, EDITOR, timeout=0.1):
                time.sleep(0.1)
            if wait_windows(env, EDITOR, timeout=0.1):
                failures.append("Return (OK) did not close the title editor")
            stamp = os.stat(film).st_mtime_ns
            focus(env, frame)
            xdo(env, "key", "ctrl+s")
            deadline = time.monotonic() + 15
            while os.stat(film).st_mtime_ns == stamp and time.monotonic() < deadline:
                time.sleep(0.2)
            if os.stat(film).st_mtime_ns == stamp:
                failures.append("Ctrl+S did not write the movie file")
            else:
                time.sleep(1.0)
                texts, files = saved_titles(film)
                if texts != ["Bonjour"]:
                    failures.append(f"the saved movie's titles read {texts}, not one 'Bonjour'")
                if not any(name.lower() == "title.tfx" and media == 5 for name, media in files):
                    failures.append(f"no title media record for title.tfx among {files}")
                if not failures:
                    print("the saved movie holds the title 'Bonjour' over the title template's media")
            close_with_alt_f4(env, demo, frame, failures, "title command")
        finally:
            xvfb.terminate()
    return report(failures)


if __name__ == "__main__":
    sys.exit(main())
