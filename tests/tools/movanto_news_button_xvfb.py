#!/usr/bin/python3
"""Runs movanto on an X server of its own on a movie that movanto-edit made from an ffmpeg testsrc
picture, on the smallest screen it runs on (1024 x 768) with the main frame at its first size, its
installation naming the test service (tests/online/oxu_server.py over TLS) that serves a news feed
of three messages, the newest an offer without a label.
The editing screen's tool bar shows the news button where the bar's description puts it, inside
the frame; the feed's delivery (held some seconds by the service) flashes its light (three captures
in a row of the light's place, each differing from the one before) and it reads "Offres"
(tesseract); a click on it drops the skinned news centre down under the
button (xdotool finds its new window, kept on the screen). The row the news centre's description
places shows the newest message pixel for pixel as the same message drawn into a memory bitmap by
the news centre's row drawing (newsrow, ImageMagick's compare -metric AE 0), its title bold; some
seconds later the same row equals the drawing of the message read (title normal) and nothing but
the title band changed. « Supprimer » brings the next message, whose link reaches an xdg-open
shim; « Actualiser les actualités » asks the service once and answers that nothing is new. Escape
closes it; started again, the deleted message stays gone and the read one read, and « Masquer les
actualités » in the program settings (Services › Paramètres du programme, page « Options », OK)
hides the news button.
The program runs on Paris's clock faked (libfaketime) to half an hour from a whole number of days
after the installation date's local midnight, five days before the last change of the clock: the
messages it keeps at its exit are those that python's zoneinfo finds valid at that moment (two of
them, of dates counted in days from the installation, turn round with an hour's error).

Usage: movanto_news_button_xvfb.py MOVANTO MOVANTO_EDIT NEWSROW   (exits 0 with "SKIP" when a tool
is missing)
"""

import configparser
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

from movanto_mainframe_xvfb import (close_with_alt_f4, crudini, focus, own_folders, settings_file, start_on_edit_screen,
                                    testsrc_movie, windows, xdo)
from movanto_toolbar_buttons_xvfb import find_bar, skin_folder, text_pixels
from xvfb_support import report, start_display

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(os.path.dirname(HERE), "online"))
from online_access_xvfb import program_folder  # noqa: E402

# The news centre's list in its description (mainscreen/NewsFeedControlDlg.ini) and the list's
# colours (its template file).
LIST_NAME = "IDC_NFC_WOXTLC_ITEMLIST"
ROW = (355, 70)
TITLE_BAND = 8 + 22  # the row's top margin and the title's line
NEWEST = {"id": 11, "category": 1, "action": 1, "title": "Effets d'hiver : 30 % de remise",
          "text": "Des titres et transitions neufs pour vos films de vacances.", "link": "https://example.org/offre"}


OLDER = [{"id": 12, "category": 2, "action": 1, "title": "Astuce du jour", "label": "Astuce",
          "text": "Glissez un titre sur la piste.", "link": "https://example.org/astuce"},
         {"id": 13, "category": 3, "action": 1, "title": "Assistance", "label": "",
          "text": "Une mise à jour corrige la gravure.", "link": "https://example.org/maj"}]


# Added to the feed before « Actualiser les actualités »: the newest then.
ADDED = {"id": 14, "category": 2, "action": 1, "title": "Nouveau : les chapitres", "label": "",
         "text": "Des chapitres pour vos disques.", "link": "https://example.org/chapitres"}
PARIS = "Europe/Paris"
LIBFAKETIME = "/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1"


def install_and_moment(now):
    """An installation date five days before the last change of Paris's clock, its local midnight,
    a number of days after it and the moment to fake: half an hour from that many days after the
    midnight, on the side where counting local days instead of days of 86400 seconds would put
    that end on the other side of the moment (an hour off across the change)."""
    from datetime import datetime, timedelta
    from zoneinfo import ZoneInfo
    zone = ZoneInfo(PARIS)

    def offset(d):
        return datetime(d.year, d.month, d.day, 12, tzinfo=zone).utcoffset()
    day = datetime.fromtimestamp(now, zone).date()
    while offset(day) == offset(day - timedelta(days=1)):
        day -= timedelta(days=1)
    side = 1 if offset(day - timedelta(days=1)) > offset(day) else -1
    installed = day - timedelta(days=5)
    midnight = int(datetime(installed.year, installed.month, installed.day, tzinfo=zone).timestamp())
    days = -(-(now + 2100 - midnight) // 86400)
    return f"{installed.month}/{installed.day}/{installed.year}", midnight, days, midnight + days * 86400 + side * 1800


def feed(moment, days):
    """Three messages valid at the moment (absolute dates), the newest an offer without a label;
    two of relative dates, counted in days from the installation date, one starting and one ending
    half an hour from the moment (an hour's error across the clock change turns both round); one
    whose date mode is unknown."""
    messages = [dict(NEWEST, frommode=2, **{"from": moment - 600}, untilmode=2, until=moment + 86400)]
    for age, m in zip((1200, 86400), OLDER):
        messages.append(dict(m, frommode=2, **{"from": moment - age}, untilmode=2, until=moment + 86400))
    relative = {"category": 2, "action": 1, "label": "", "text": "Relatif.", "link": "https://example.org/r"}
    messages.append(dict(relative, id=21, title="Depuis l'installation", frommode=1, frombase=1, **{"from": days},
                         untilmode=1, untilbase=2, until=1))
    messages.append(dict(relative, id=22, title="Jusqu'au jour dit", frommode=1, frombase=1,
                         **{"from": days - 3}, untilmode=1, untilbase=1, until=days))
    messages.append(dict(relative, id=23, title="Mode inconnu", frommode=3, **{"from": moment - 60}, untilmode=2,
                         until=moment + 86400))
    return messages


def valid_ids(messages, midnight, moment):
    """The messages valid at the moment as the feed's rules give them (docs/OnlineService.md)."""
    shown = set()
    for m in messages:
        start = m["from"] if m.get("frommode") == 2 else \
            midnight + m["from"] * 86400 if m.get("frommode") == 1 and m.get("frombase") == 1 else None
        if m.get("untilmode") == 2:
            end = m["until"]
        elif m.get("untilmode") == 1 and m.get("untilbase") == 1:
            end = midnight + m["until"] * 86400
        elif m.get("untilmode") == 1 and m.get("untilbase") == 2 and start is not None:
            end = start + m["until"] * 86400
        else:
            end = None
        if start is not None and end is not None and start <= moment <= end:
            shown.add(m["id"])
    return shown


def colours(folder):
    ini = configparser.ConfigParser(interpolation=None)
    ini.read(os.path.join(folder, "NewsFeedControlDlgTemplates.ini"), encoding="latin-1")
    look = ini["treeListNewsCentre"]
    return look["textColor"], look["backgroundColor"]


def reference(newsrow, root, message, read, folder, link=True):
    out = os.path.join(root, f"row{message['id']}-{int(read)}-{int(link)}.ppm")
    text, back = colours(folder)
    subprocess.run([newsrow, out, message["title"], message["text"], message["link"] if link else "",
                    "1" if read else "0", text, back], check=True, capture_output=True, timeout=60)
    png = out[:-4] + ".png"
    subprocess.run(["convert", out, png], check=True, capture_output=True, timeout=60)
    return png


def find_row(shot, png, near, reach=6):
    """The screen place within reach pixels of near where the reference shows pixel for pixel."""
    from PIL import Image
    shown, row = Image.open(shot).convert("RGB"), Image.open(png).convert("RGB")
    wanted = row.tobytes()
    for dy in range(-reach, reach + 1):
        for dx in range(-reach, reach + 1):
            x, y = near[0] + dx, near[1] + dy
            if shown.crop((x, y, x + ROW[0], y + ROW[1])).tobytes() == wanted:
                return x, y
    return None


def compare_ae(shot, png, at, root):
    """ImageMagick's count of differing pixels between the screen's crop at `at` and the reference."""
    crop = os.path.join(root, "crop.png")
    subprocess.run(["convert", shot, "-crop", f"{ROW[0]}x{ROW[1]}+{at[0]}+{at[1]}", "+repage", crop], check=True,
                   capture_output=True, timeout=60)
    out = subprocess.run(["compare", "-metric", "AE", crop, png, os.path.join(root, "diff.png")], capture_output=True,
                         text=True, timeout=60)
    return int(float(out.stderr.split()[0])) if out.stderr.split() else -1


def light_frames(env, shot, bar, corner, folder, root, within=25.0):
    """The news button's light (its template's icon place, below the text) captured again and
    again until three captures in a row each differ from the one before (the crops of those
    three), or the time is over (the changes seen)."""
    from PIL import Image
    ini = configparser.ConfigParser(interpolation=None)
    ini.read(os.path.join(folder, "..", "woxgui_templates.ini"), encoding="latin-1")
    look = ini["btnNews"]
    dx, dy = (int(v) for v in look["iconOffset"].split(",")[:2])
    width = int(look["iconPlacement"].split(",")[2]) // int(look["iconCount"])
    height = int(look["iconPlacement"].split(",")[3])
    box = (bar[0] + corner[0] + dx, bar[1] + corner[1] + dy)
    box = (box[0], box[1], box[0] + width, box[1] + height)
    run = []
    deadline = time.monotonic() + within
    while time.monotonic() < deadline:
        subprocess.run(["import", "-window", "root", shot], env=env, check=True, capture_output=True, timeout=60)
        crop = Image.open(shot).convert("RGB").crop(box).tobytes()
        if run and crop == run[-1]:
            continue
        run.append(crop)
        if len(run) >= 3:
            return run[-3:]
    return run[1:]


def button_text(shot, bar, rect, root):
    """tesseract's reading of the news button, scaled up; None without tesseract."""
    if not shutil.which("tesseract"):
        return None
    crop = os.path.join(root, "button.png")
    left, top, right, bottom = rect
    subprocess.run(["convert", shot, "-crop", f"{right - left}x{bottom - top}+{bar[0] + left}+{bar[1] + top}",
                    "+repage", "-resize", "400%", crop], check=True, capture_output=True, timeout=60)
    out = subprocess.run(["tesseract", crop, "-", "--psm", "7"], capture_output=True, text=True, timeout=60)
    return out.stdout.strip()


def main():
    program, edit, newsrow = sys.argv[1], sys.argv[2], sys.argv[3]
    for tool in ("ffmpeg", "import", "xdotool", "convert", "compare", "openssl"):
        if not shutil.which(tool):
            print("SKIP:", tool, "is not installed")
            return 0
    failures = []
    with tempfile.TemporaryDirectory() as root:
        film, problem = testsrc_movie(edit, root, 2)
        if problem:
            failures.append(problem)
            return report(failures)
        # The smallest screen the program runs on, the main frame at its first size.
        service = os.path.join(root, "service")
        os.makedirs(service)
        news = os.path.join(root, "news.json")
        installed, midnight, days, moment = install_and_moment(int(time.time()))
        messages = feed(moment, days)
        with open(news, "w", encoding="utf-8") as f:
            json.dump(messages, f)
        # The first feed comes some seconds after the start, so that its light is seen from the
        # start on.
        server = subprocess.Popen(["/usr/bin/python3", os.path.join(os.path.dirname(HERE), "online", "oxu_server.py"),
                                   "--dir", service, "--tls", "--news", news, "--news-delay", "4"])
        deadline = time.monotonic() + 60
        while time.monotonic() < deadline and not os.path.exists(os.path.join(service, "port")):
            time.sleep(0.1)
        port = open(os.path.join(service, "port")).read().strip()
        programs = program_folder(program, root, port, os.path.join(service, "ca.pem"))
        with open(os.path.join(programs, "install.cfg"), "a") as cfg:
            cfg.write(f"[WEB]\nNewsFeedURL=news/feed.xml\n[Install]\ninstalldate={installed}\n")
        shim = os.path.join(root, "shim")
        os.makedirs(shim)
        opened = os.path.join(root, "opened.txt")
        with open(os.path.join(shim, "xdg-open"), "w") as f:
            f.write(f"#!/bin/sh\nprintf '%s\\n' \"$1\" >> '{opened}'\n")
        os.chmod(os.path.join(shim, "xdg-open"), 0o755)
        xvfb, env = start_display(screen="1024x768x24")
        if not env:
            server.terminate()
            return 0
        env["PATH"] = shim + os.pathsep + env.get("PATH", "")
        for name in ("MOVANTO_OXU_ACCOUNTS", "MOVANTO_COMPONENT_DIR"):
            env.pop(name, None)
        own_folders(env, root)
        env["MOVANTO_PROGRAM_DIR"] = programs
        # Paris's clock, faked to the chosen moment (and running from there).
        from datetime import datetime
        from zoneinfo import ZoneInfo
        env["TZ"] = PARIS
        if os.path.exists(LIBFAKETIME) and shutil.which("faketime"):
            env["LD_PRELOAD"] = LIBFAKETIME
            # The sanitizer's runtime comes after the preloaded clock, which it is told to accept.
            env["ASAN_OPTIONS"] = ":".join(filter(None, [env.get("ASAN_OPTIONS"), "verify_asan_link_order=0"]))
            env["FAKETIME"] = "@" + datetime.fromtimestamp(moment, ZoneInfo(PARIS)).strftime("%Y-%m-%d %H:%M:%S")
            env["FAKETIME_DONT_FAKE_MONOTONIC"] = "1"
        else:
            print("SKIP: faketime is not installed")
            return 0
        try:
            demo, frame = start_on_edit_screen(program, env, [film], frame=(0, 0, 1024, 740))
            if not frame:
                failures.append("xdotool found no main frame within 60 s")
                return report(failures)
            folder = skin_folder(program)
            shot = os.path.join(root, "screen.png")
            subprocess.run(["import", "-window", "root", shot], env=env, check=True, capture_output=True, timeout=60)
            bar = find_bar(shot, os.path.join(folder, "toolbar_background.bmp"))
            if not bar:
                failures.append("the screenshot shows no tool bar with the skin bitmap's left band")
                close_with_alt_f4(env, demo, frame, failures, "news button")
                return report(failures)
            ini = configparser.ConfigParser(interpolation=None)
            ini.read(os.path.join(folder, "TopToolbar.ini"), encoding="latin-1")
            left, top, right, bottom = (int(v) for v in ini["ID_MAIN_LED"]["rect"].split(","))
            if bar[0] + right > 1024:
                failures.append(f"the news button ends at x {bar[0] + right}, past the screen's edge")
            else:
                # The delivery flashes the light in the offer's two frames: three captures in a row
                # that change twice.
                seen = light_frames(env, shot, bar, (left, top), folder, root)
                if len(seen) < 3:
                    failures.append(f"the news button's light showed {len(seen)} frame changes, not the flashing of "
                                    "a delivery (three captures each differing from the one before)")
                # The feed arrives on the client's thread some moments after the start.
                label = button_text(shot, bar, (left, top, right, bottom), root)
                deadline = time.monotonic() + 15
                while label is not None and label != "Offres" and time.monotonic() < deadline:
                    time.sleep(1.0)
                    subprocess.run(["import", "-window", "root", shot], env=env, check=True, capture_output=True,
                                   timeout=60)
                    label = button_text(shot, bar, (left, top, right, bottom), root)
                if text_pixels(shot, bar, (left, top, right, bottom)) == 0:
                    failures.append("the news button shows no enabled text")
                if label is not None and label != "Offres":
                    log = os.path.join(service, "requests.log")
                    asked = open(log).read().splitlines() if os.path.exists(log) else []
                    failures.append(f"the news button reads {label!r}, not 'Offres' (the newest message is an offer);"
                                    f" the service was asked {asked}")
            row = None
            xdo(env, "mousemove", str(bar[0] + (left + right) // 2), str(bar[1] + (top + bottom) // 2))
            before = set(windows(env, "."))
            xdo(env, "click", "1")
            deadline = time.monotonic() + 10
            found = []
            while not found and time.monotonic() < deadline:
                time.sleep(0.3)
                found = [w for w in windows(env, ".") if w not in before]
            if not found:
                failures.append("a click on the news button dropped no news centre down")
            else:
                place = xdo(env, "getwindowgeometry", found[0]).stdout
                y = [int(w.split(",")[1]) for w in place.split() if "," in w and w.split(",")[0].isdigit()]
                size = [int(v) for w in place.split() if "x" in w and w.split("x")[0].isdigit() for v in w.split("x")]
                x = [int(w.split(",")[0]) for w in place.split() if "," in w and w.split(",")[0].isdigit()]
                if y and y[0] < bar[1] + bottom - 2:
                    failures.append(f"the news centre stands above the button's lower edge: {place!r}")
                if x and size and x[0] + size[0] > 1024:
                    failures.append(f"the news centre leaves the screen: {place!r}")
                if x and y:
                    row = check_rows(env, root, shot, folder, newsrow, (x[0], y[0]), service, (news, moment),
                                     failures)
                xdo(env, "key", "--window", found[0], "Escape")
                time.sleep(1.0)
                if found[0] in windows(env, "."):
                    failures.append("Escape left the news centre open")
            close_with_alt_f4(env, demo, frame, failures, "news button")
            if not failures:
                check_kept(env, messages, midnight, moment, failures)
            if not failures:
                check_restart(program, env, root, film, bar, (left, top, right, bottom), folder, newsrow, row, failures)
            if not failures:
                print("the news button reads Offres and drops the news centre down under it, its row drawn as the "
                      "message's markup, read after some seconds, deleted, its link opened; Escape closes it; "
                      "the marks stay after a restart")
        finally:
            xvfb.terminate()
            server.terminate()
    return report(failures)


def check_kept(env, messages, midnight, moment, failures):
    """The messages the program kept marks of at its exit (its whole collection) are those the
    feed's rules find valid at the faked moment, the added one with them; only the deleted offer
    is marked deleted."""
    ini = settings_file(env["MOVANTO_SHARED_DIR"])
    kept = crudini(ini, "NEWSFEED", "ItemStates") if ini else None
    marks = {}
    for pair in (kept or "").split(","):
        if ":" in pair:
            ident, flags = pair.split(":")
            marks[int(ident)] = int(flags)
    wanted = valid_ids(messages + [dict(ADDED, frommode=2, **{"from": moment - 60}, untilmode=2,
                                        until=moment + 86400)], midnight, moment)
    if set(marks) != wanted:
        failures.append(f"the program kept the messages {sorted(marks)}, where Paris's calendar at the faked moment "
                        f"finds {sorted(wanted)} valid")
    elif sorted(i for i, f in marks.items() if f & 2) != [NEWEST["id"]]:
        failures.append(f"the kept marks {kept!r} do not mark the deleted offer alone as deleted")


def open_centre(env, bar, rect):
    """Clicks the news button; the news centre's new window and its top-left corner, or None."""
    left, top, right, bottom = rect
    xdo(env, "mousemove", str(bar[0] + (left + right) // 2), str(bar[1] + (top + bottom) // 2))
    before = set(windows(env, "."))
    xdo(env, "click", "1")
    deadline = time.monotonic() + 10
    while time.monotonic() < deadline:
        time.sleep(0.3)
        found = [w for w in windows(env, ".") if w not in before]
        if found:
            place = xdo(env, "getwindowgeometry", found[0]).stdout
            corner = [w for w in place.split() if "," in w and w.split(",")[0].isdigit()]
            if corner:
                return found[0], tuple(int(v) for v in corner[0].split(","))
    return None


def check_restart(program, env, root, film, bar, rect, folder, newsrow, row, failures):
    """Started again, the deleted offer stays gone and the read tip keeps its normal title."""
    demo, frame = start_on_edit_screen(program, env, [film], frame=(0, 0, 1024, 740))
    if not frame:
        failures.append("started again, xdotool found no main frame within 60 s")
        return
    time.sleep(4.0)  # the feed's delivery
    shown = open_centre(env, bar, rect)
    if not shown or not row:
        failures.append("started again, a click on the news button dropped no news centre down")
    else:
        time.sleep(1.0)
        shot = os.path.join(root, "again.png")
        subprocess.run(["import", "-window", "root", shot], env=env, check=True, capture_output=True, timeout=60)
        at = (shown[1][0] + row[0], shown[1][1] + row[1])
        if compare_ae(shot, reference(newsrow, root, ADDED, True, folder), at, root) != 0:
            failures.append("started again, the first row is not the added message read (the deleted offer came "
                            "back, or the read mark was lost)")
        ini = configparser.ConfigParser(interpolation=None)
        ini.read(os.path.join(folder, "NewsFeedControlDlg.ini"), encoding="latin-1")
        n_left, n_top, n_right, n_bottom = (int(v) for v in ini["IDC_NFC_BUTTON_NEXT"]["rect"].split(","))
        xdo(env, "mousemove", str(shown[1][0] + (n_left + n_right) // 2), str(shown[1][1] + (n_top + n_bottom) // 2))
        xdo(env, "click", "1")
        time.sleep(1.0)
        subprocess.run(["import", "-window", "root", shot], env=env, check=True, capture_output=True, timeout=60)
        if compare_ae(shot, reference(newsrow, root, OLDER[0], True, folder), at, root) != 0:
            failures.append("started again, « > » does not show the read tip next (its read mark was lost)")
        # Alt+F4 closes the news centre the click made the active window, as it closes any
        # popup window; the next one the program.
        focus(env, frame)
        xdo(env, "key", "alt+F4")
        time.sleep(1.0)
        if shown[0] in windows(env, "."):
            failures.append("started again, Alt+F4 left the news centre open")
        else:
            check_hiding(env, root, frame, bar, rect, failures)
    close_with_alt_f4(env, demo, frame, failures, "news button, started again")


def words_at(image, root, light=True):
    """tesseract's words of a picture of light text on a dark face (or dark on light) with their
    boxes' centres: [(word, x, y)] in the picture's pixels."""
    big = os.path.join(root, "words.png")
    subprocess.run(["convert", image, "-colorspace", "Gray", "-resize", "400%"] + (["-negate"] if light else []) +
                   ["-threshold", "45%", big], check=True, capture_output=True, timeout=60)
    out = subprocess.run(["tesseract", big, "-", "--psm", "11", "tsv"], capture_output=True, text=True,
                         timeout=60).stdout
    found = []
    for line in out.splitlines()[1:]:
        cells = line.split("\t")
        if len(cells) == 12 and cells[11].strip():
            left, top, width, height = (int(v) for v in cells[6:10])
            found.append((cells[11].strip(), (left + width / 2) / 4, (top + height / 2) / 4))
    return found


def check_hiding(env, root, frame, bar, rect, failures):
    """Services › Paramètres du programme, its page « Options », « Masquer les actualités » and OK
    hide the news button."""
    if not shutil.which("tesseract"):
        return
    from movanto_screen_tabs_xvfb import new_window, open_menu, top_windows
    popup = open_menu(env, frame, 4)
    if not popup:
        failures.append("the services button opened no menu")
        return
    menu = os.path.join(root, "services.png")
    subprocess.run(["import", "-window", "root", "-crop", f"{popup[2]}x{popup[3]}+{popup[0]}+{popup[1]}", "+repage",
                    menu], env=env, check=True, capture_output=True, timeout=60)
    entry = [(x, y) for word, x, y in words_at(menu, root) if word.startswith("Param")]
    if not entry:
        failures.append("the services menu shows no « Paramètres du programme »")
        xdo(env, "key", "Escape")
        return
    before = top_windows(env)
    xdo(env, "mousemove", str(popup[0] + int(entry[0][0])), str(popup[1] + int(entry[0][1])), "click", "1")
    dialog = new_window(env, before, small=200)
    if not dialog:
        failures.append("Services › Paramètres du programme opened no dialog")
        return
    time.sleep(1.0)

    picture = os.path.join(root, "settings.png")

    def click_word(wanted, what, click=True):
        subprocess.run(["import", "-window", "root", "-crop", f"{dialog[2]}x{dialog[3]}+{dialog[0]}+{dialog[1]}",
                        "+repage", picture], env=env, check=True, capture_output=True, timeout=60)
        hits = [(int(x), int(y)) for light in (True, False) for word, x, y in words_at(picture, root, light)
                if re.fullmatch(wanted, word)]
        if not hits:
            failures.append(f"the settings dialog shows no {what} ({wanted!r})")
            return None
        if click:
            xdo(env, "mousemove", str(dialog[0] + hits[0][0]), str(dialog[1] + hits[0][1]), "click", "1")
            time.sleep(0.8)
        return hits[0]

    def ok_button():
        """OK, Annuler and Aide stand in a row of three light buttons at the dialog's foot: the
        first of them, found from the bottom up."""
        from PIL import Image
        grey = Image.open(picture).convert("L")
        for y in range(dialog[3] - 8, dialog[3] // 2, -1):
            row = list(grey.crop((0, y, dialog[2], y + 1)).getdata()) + [0]
            runs, start = [], None
            for x, v in enumerate(row):
                if v > 170 and start is None:
                    start = x
                elif v <= 170 and start is not None:
                    if x - start >= 40:
                        runs.append((start, x))
                    start = None
            if len(runs) == 3:
                return (runs[0][0] + runs[0][1]) // 2, y
        return None
    ok = None
    if click_word("Options", "page « Options »") and click_word("Masquer", "box « Masquer les actualités »"):
        ok = ok_button()
        if not ok:
            failures.append("the settings dialog shows no row of OK, « Annuler » and « Aide »")
    if not ok:
        xdo(env, "key", "Escape")
        return
    xdo(env, "mousemove", str(dialog[0] + ok[0]), str(dialog[1] + ok[1]), "click", "1")
    time.sleep(1.5)
    if dialog in top_windows(env).values():
        failures.append("OK left the settings dialog open")
        xdo(env, "key", "Escape")
        return
    shot = os.path.join(root, "hidden.png")
    subprocess.run(["import", "-window", "root", shot], env=env, check=True, capture_output=True, timeout=60)
    if text_pixels(shot, bar, rect) != 0:
        failures.append("after « Masquer les actualités » and OK the news button still shows")


def check_rows(env, root, shot, folder, newsrow, origin, service, added, failures):
    """The newest message's row where the description puts the list, unread then read; the next
    one after « Supprimer »; « Actualiser les actualités » asks the service once, says that news
    came and shows the message added to the feed before, read some seconds later."""
    ini = configparser.ConfigParser(interpolation=None)
    ini.read(os.path.join(folder, "NewsFeedControlDlg.ini"), encoding="latin-1")
    left, top = (int(v) for v in ini[LIST_NAME]["rect"].split(",")[:2])
    near = (origin[0] + left, origin[1] + top)
    # The fade-in is over well before the first read tick.
    time.sleep(1.0)
    subprocess.run(["import", "-window", "root", shot], env=env, check=True, capture_output=True, timeout=60)
    unread = reference(newsrow, root, NEWEST, False, folder)
    at = find_row(shot, unread, near)
    if not at:
        failures.append(f"the news centre shows no row equal to the newest message drawn unread near {near}")
        return None
    if compare_ae(shot, unread, at, root) != 0:
        failures.append("ImageMagick finds the unread row different from its drawing")
    before = shot[:-4] + "-unread.png"
    os.replace(shot, before)
    # Shown three ticks of a second, the message is marked read at the fourth.
    time.sleep(4.5)
    subprocess.run(["import", "-window", "root", shot], env=env, check=True, capture_output=True, timeout=60)
    read = reference(newsrow, root, NEWEST, True, folder)
    if compare_ae(shot, read, at, root) != 0:
        failures.append("some seconds later the row is not the newest message drawn read (title normal)")
    from PIL import Image, ImageChops
    box = (at[0], at[1], at[0] + ROW[0], at[1] + ROW[1])
    changed = ImageChops.difference(Image.open(before).convert("RGB").crop(box),
                                    Image.open(shot).convert("RGB").crop(box)).getbbox()
    if not changed:
        failures.append("the row did not change when its message was read")
    elif changed[3] > TITLE_BAND:
        failures.append(f"reading the message changed the row below its title band: {changed}")
    # « Supprimer »: the next message takes the row.
    d_left, d_top, d_right, d_bottom = (int(v) for v in ini["IDC_NFC_BUTTON_ITEM_DELETE"]["rect"].split(","))
    xdo(env, "mousemove", str(origin[0] + (d_left + d_right) // 2), str(origin[1] + (d_top + d_bottom) // 2))
    xdo(env, "click", "1")
    time.sleep(1.5)
    subprocess.run(["import", "-window", "root", shot], env=env, check=True, capture_output=True, timeout=60)
    following = reference(newsrow, root, OLDER[0], False, folder)
    if compare_ae(shot, following, at, root) != 0:
        failures.append("after « Supprimer » the row does not show the next message")
    # Its link: where the drawing with the link differs from the drawing without it.
    bare = reference(newsrow, root, OLDER[0], False, folder, link=False)
    place = ImageChops.difference(Image.open(following).convert("RGB"), Image.open(bare).convert("RGB")).getbbox()
    opened = os.path.join(root, "opened.txt")
    if not place:
        failures.append("the next message's row shows no link")
    else:
        xdo(env, "mousemove", str(at[0] + (place[0] + place[2]) // 2), str(at[1] + (place[1] + place[3]) // 2))
        time.sleep(0.3)
        xdo(env, "click", "1")
        deadline = time.monotonic() + 10
        while not os.path.exists(opened) and time.monotonic() < deadline:
            time.sleep(0.3)
        shown = open(opened).read().splitlines() if os.path.exists(opened) else []
        if shown != [OLDER[0]["link"]]:
            failures.append(f"a click on the row's link opened {shown}, not {OLDER[0]['link']}")
    log = os.path.join(service, "requests.log")

    def feed_requests():
        return sum(1 for line in open(log).read().splitlines() if line.startswith("GET /news/feed.xml"))
    asked = feed_requests()
    news, moment = added
    with open(news, encoding="utf-8") as f:
        messages = json.load(f)
    messages.append(dict(ADDED, frommode=2, **{"from": moment - 60}, untilmode=2, until=moment + 86400))
    with open(news, "w", encoding="utf-8") as f:
        json.dump(messages, f)
    before = set(windows(env, "."))
    u_left, u_top, u_right, u_bottom = (int(v) for v in ini["IDC_NFC_BUTTON_UPDATE"]["rect"].split(","))
    xdo(env, "mousemove", str(origin[0] + (u_left + u_right) // 2), str(origin[1] + (u_top + u_bottom) // 2))
    xdo(env, "click", "1")
    deadline = time.monotonic() + 10
    while feed_requests() == asked and time.monotonic() < deadline:
        time.sleep(0.3)
    time.sleep(0.5)
    if feed_requests() != asked + 1:
        failures.append(f"« Actualiser les actualités » asked the service {feed_requests() - asked} times, not once")
    # The answer to the user's request: news came.
    deadline = time.monotonic() + 10
    answer = []
    while not answer and time.monotonic() < deadline:
        time.sleep(0.3)
        answer = [w for w in windows(env, ".") if w not in before]
    if not answer:
        failures.append("« Actualiser les actualités » brought no answer to the request")
    else:
        time.sleep(0.5)
        said = ""
        if shutil.which("tesseract"):
            box = os.path.join(root, "answer.png")
            subprocess.run(["import", "-window", answer[0], box], env=env, check=True, capture_output=True,
                           timeout=60)
            # Light text on the box's dark face: grey, larger, dark on light.
            subprocess.run(["convert", box, "-colorspace", "Gray", "-resize", "400%", "-negate", "-threshold", "45%",
                            box], check=True, capture_output=True, timeout=60)
            said = subprocess.run(["tesseract", box, "-", "--psm", "6"], capture_output=True, text=True,
                                  timeout=60).stdout
            words = " ".join(said.split())
            if "nouveautés ont été mises" not in words or "informations" not in words:
                failures.append(f"the answer to « Actualiser » reads {said!r}, not that the news was brought up to date")
        xdo(env, "key", "--window", answer[0], "Return")
        time.sleep(0.8)
        if answer[0] in windows(env, "."):
            failures.append("Return left the answer to « Actualiser » open")
    # The news centre stays in front of the main window after the answer, and shows the added
    # message first, unread, then read some seconds later.
    time.sleep(0.5)
    subprocess.run(["import", "-window", "root", shot], env=env, check=True, capture_output=True, timeout=60)
    if compare_ae(shot, reference(newsrow, root, ADDED, False, folder), at, root) != 0:
        failures.append("after « Actualiser » the news centre does not show the message added to the feed first")
    time.sleep(4.5)
    subprocess.run(["import", "-window", "root", shot], env=env, check=True, capture_output=True, timeout=60)
    if compare_ae(shot, reference(newsrow, root, ADDED, True, folder), at, root) != 0:
        failures.append("some seconds after « Actualiser » the added message's row is not drawn read")
    return at[0] - origin[0], at[1] - origin[1]


if __name__ == "__main__":
    sys.exit(main())
