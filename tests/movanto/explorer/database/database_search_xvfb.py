#!/usr/bin/python3
"""Runs movanto on an X server of its own on the editing screen, the "Media Pool"'s first tab kept
on its database page ("db::"), over a media database that movanto-mediadb's scan filled from
pictures ImageMagick made. A right click on the pressed database button of the tab's bar opens its
menu; its first item opens the database search; the text typed into its quick search and Return
fill the list with what it found: as many lines as isql-fb's CONTAINING over the nine columns
finds (the lines counted in ImageMagick's captures, PIL), for two texts in turn; a text that reads
as SQL finds nothing and isql-fb still counts every file. The program ends with 0 (Alt+F4).

Usage: database_search_xvfb.py MOVANTO MOVANTO_MEDIADB   (exits 0 with "SKIP" when a tool is missing)
"""

import os
import shutil
import subprocess
import sys
import time

import numpy as np
from PIL import Image

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "..", "tools"))
sys.path.insert(0, os.path.join(HERE, "..", "..", "ExplorerV3"))
sys.path.insert(0, os.path.join(HERE, "..", "..", "woxdba"))

from explorer_browse_xvfb import lines_until  # noqa: E402
from explorer_folder_tree_xvfb import capture  # noqa: E402
from explorer_media_bar_scroll_xvfb import BUTTON_HEIGHT, bar_buttons  # noqa: E402
from explorer_window_xvfb import run_with_media_pool  # noqa: E402
from movanto_mainframe_xvfb import gone, settings_file, start, windows, xdo  # noqa: E402

MEDIADB = None
INJECTION = "x'; DELETE FROM T_Files; --"
# name: folder below the scanned one
PICTURES = {"strand1.jpg": "Urlaub", "Strandtag.jpg": "Urlaub", "berg.jpg": "Urlaub", "x.jpg": "Am Strand",
            "wald.jpg": "Wald"}
PRESSED = (83, 167, 173)  # the top border of a pressed button's face
COLUMNS = ["A.C_Artist", "F.C_Title", "B.C_Album", "G.C_Genre", "D.C_Directory", "N.C_Filename", "F.C_Comment",
           "E.C_Extension", "V.C_VolumeName"]
VISIBLE = ("FROM T_Files F JOIN T_Directory D ON D.C_DirectoryID=F.C_RefDirectoryID "
           "JOIN T_Volume V ON V.C_VolumeID=D.C_RefVolumeID JOIN T_Extension E ON E.C_ExtensionID=F.C_RefExtensionID "
           "JOIN T_Filename N ON N.C_FilenameID=F.C_RefFilenameID LEFT JOIN T_Artist A ON A.C_ArtistID=F.C_RefArtistID "
           "LEFT JOIN T_Album B ON B.C_AlbumID=F.C_RefAlbumID LEFT JOIN T_Genre G ON G.C_GenreID=F.C_RefGenreID "
           "WHERE F.C_RefUserID IS NULL AND bin_and(F.C_FileFlags,11)=0 AND D.C_DirectoryType=0 "
           "AND V.C_Location>0 AND V.C_Location<5")


def database_of(env):
    return os.path.join(env["XDG_DATA_HOME"], "ORVEL", "Common", "Database", "orvel.fdb")


def isql_names(env, sql):
    r = subprocess.run(["isql-fb", "-q", "-ch", "UTF8", "-user", "ORVEL", database_of(env)],
                       input="SET HEADING OFF;\n" + sql, env=env, capture_output=True, text=True, timeout=60)
    return r.returncode, [l.strip() for l in r.stdout.splitlines() if l.strip()], r.stderr


def start_on_filled_database(program, env, media):
    root = os.path.dirname(media)
    env["XDG_DATA_HOME"] = os.path.join(root, "data")
    env["FIREBIRD"] = os.path.join(env["XDG_DATA_HOME"], "ORVEL/Common/Firebird")
    pictures = os.path.join(root, "pictures")
    for name, folder in PICTURES.items():
        os.makedirs(os.path.join(pictures, folder), exist_ok=True)
        subprocess.run(["convert", "-size", "16x12", "gradient:red-blue", os.path.join(pictures, folder, name)],
                       check=True, timeout=60)
    for args in (["login"], ["scan", pictures]):
        r = subprocess.run([MEDIADB] + args, env=env, capture_output=True, text=True, timeout=120)
        if r.returncode != 0:
            print("movanto-mediadb", args, "failed:", r.stdout, r.stderr)
    # The pictures' kind, as the import's settings give it.
    rc, _out, err = isql_names(env, "UPDATE OR INSERT INTO T_Extension (C_ExtensionID, C_Extension, C_MediatypeFlags) "
                               "VALUES ((SELECT COALESCE(MAX(C_ExtensionID), 0) + 1 FROM T_Extension WHERE "
                               "C_Extension<>'jpg'), 'jpg', 4) MATCHING (C_Extension);\nCOMMIT;")
    if rc != 0:
        print("isql-fb could not set the pictures' kind:", err)
    # The settings a headless run wrote, the first tab kept on the database page.
    subprocess.run([program], env=dict(env, MOVANTO_HEADLESS="1"), capture_output=True, timeout=20)
    ini = settings_file(env["MOVANTO_SHARED_DIR"])
    if ini:
        for section, key, value in (("SaveLayout", "initialTab", "1"),
                                    ("ExplorerV3_Tab0", "lastActiveDirectory", "db::"),
                                    ("ExplorerV3_Tab0", "lastActiveTab", "IDC_BUTTON_DATABASE"),
                                    # Few files: the hint is answered as its ticked box leaves it.
                                    ("Hidden Dialogs", "TEXT_DONT_SHOW_TOO_LITTLE_DATABASE_ENTRIES", "9")):
            subprocess.run(["crudini", "--set", ini, section, key, value], check=True, timeout=20)
    return start(program, env)


def picture(env, window, root, name):
    shot = os.path.join(root, name + ".png")
    if not capture(env, window, shot):
        return None
    return np.asarray(Image.open(shot).convert("RGB")).astype(int)


def pressed_button(shot):
    for top, left, right in bar_buttons(shot):
        if np.abs(shot[top, left + 4] - PRESSED).sum() <= 12:
            return top, left, right
    return None


def search(env, window, button, text):
    """Right click on the database button, its menu's first item, the text typed into the quick
    search (the dialog keeps the last search's text: it is cleared first), Return."""
    top, left, right = button
    x, y = window[0] + (left + right) // 2, window[1] + top + BUTTON_HEIGHT // 2
    before = set(windows(env, ".*"))
    subprocess.run(["xdotool", "mousemove", str(x), str(y), "click", "3"], env=env, timeout=20)
    menu = new_window(env, before)
    if not menu:
        return "the right click on the database button opened no menu", None
    subprocess.run(["xdotool", "key", "--delay", "80", "Down", "Return"], env=env, timeout=20)
    # The dialog opens with its quick search focused and takes the keys once the X server gives
    # it the focus.
    dialog = new_window(env, before | {menu}, focused=True)
    if not dialog:
        return "the menu's first item opened no dialog with the keyboard focus", None
    subprocess.run(["xdotool", "key", "--delay", "20", "End"] + ["BackSpace"] * 40, env=env, timeout=20)
    subprocess.run(["xdotool", "type", "--delay", "60", text], env=env, timeout=20)
    subprocess.run(["xdotool", "key", "Return"], env=env, timeout=20)
    return None, dialog


def new_window(env, before, focused=False, timeout=20):
    """A window shown that was not among `before` (with the X keyboard focus, if asked): its id,
    or None after the time-out."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        for w in windows(env, ".*"):
            if w not in before and (not focused or xdo(env, "getwindowfocus").stdout.strip() == w):
                return w
        time.sleep(0.1)
    return None


def check_search(env, root, media, window, failures):
    button = None
    for _ in range(20):
        shot = picture(env, window, root, "page")
        button = pressed_button(shot) if shot is not None else None
        if button:
            break
        time.sleep(0.5)
    if not button:
        failures.append("the tab's bar shows no pressed database button")
        return None
    shown = lines_until(env, window, root, "page", lambda now: len(now) == 5)
    print("the database page's lines:", shown)
    rc, before, _ = isql_names(env, "SELECT COUNT(*) FROM T_Files;")
    # Each search finds another number of files than the list showed before it.
    for text in ("strand", "wald"):
        cond = " OR ".join("%s CONTAINING '%s'" % (c, text) for c in COLUMNS)
        rc, theirs, err = isql_names(env, "SELECT N.C_Filename %s AND bin_and(E.C_MediatypeFlags,7)!=0 AND (%s);"
                                     % (VISIBLE, cond))
        print(f"isql-fb finds for {text!r}:", theirs)
        if rc != 0 or not theirs or len(theirs) == len(shown):
            failures.append(f"isql-fb's {theirs} for {text!r} tell nothing beside the {len(shown)} lines: {err}")
            return None
        problem, _ = search(env, window, button, text)
        if problem:
            failures.append(problem)
            return None
        shown = lines_until(env, window, root, "found", lambda now: len(now) == len(theirs), limit=15)
        print(f"the list's lines after the search for {text!r}:", shown)
        if len(shown) != len(theirs):
            failures.append(f"the search for {text!r} shows {len(shown)} lines, isql-fb finds {len(theirs)}")
            return None
    # A text that reads as SQL finds nothing (its message answered) and changes nothing.
    on_screen = set(windows(env, ".*"))
    problem, dialog = search(env, window, button, INJECTION)
    message = None if problem else new_window(env, on_screen | {dialog}, focused=True)
    if problem or not message:
        failures.append(problem or "the search for a text that reads as SQL gave no message")
        return None
    subprocess.run(["xdotool", "key", "Return"], env=env, timeout=20)
    if not gone(env, message, timeout=10):
        failures.append("Return did not close the search's message")
    rc, after, _ = isql_names(env, "SELECT COUNT(*) FROM T_Files;")
    print("files before and after the searches:", before, after)
    if not before or before != after or before != [str(len(PICTURES))]:
        failures.append(f"the files are not all there after the searches: {before} {after}")
    return None


def main(program, mediadb):
    global MEDIADB
    for tool in ("isql-fb", "convert", "crudini"):
        if not shutil.which(tool):
            print("SKIP:", tool, "is not installed")
            return 0
    MEDIADB = mediadb
    return run_with_media_pool(program, start_on_filled_database, check_search)


if __name__ == "__main__":
    if len(sys.argv) != 3:
        print(__doc__)
        sys.exit(2)
    sys.exit(main(sys.argv[1], sys.argv[2]))
