#!/usr/bin/python3
"""Runs movanto on an X server of its own, the "Media Pool"'s first tab kept on its database page
("db::") in a home that has no media database yet: opening the page is the database's first use.
The program makes "orvel.fdb" in the user's data folder, the folder 0700 and the file 0600
(stat), and isql-fb then finds the whole table layout in it (21 tables, the view) and the first
category id drawn (GEN_ID(G_CategoryID, 0) is 1). The main frame is found by its title while the
page shows (the log-in leaves the process's locale, which the titles are written in, alone). The
program ends with 0 (Alt+F4).

Usage: program_first_use_xvfb.py MOVANTO   (exits 0 with "SKIP" when a tool is missing)
"""

import os
import shutil
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tools"))
sys.path.insert(0, os.path.join(HERE, "..", "ExplorerV3"))

from movanto_mainframe_xvfb import settings_file, start  # noqa: E402
from explorer_window_xvfb import run_with_media_pool  # noqa: E402


def start_on_database_page(program, env, media):
    """The editing screen at start with the first tab kept on the database page, in settings a
    headless run wrote (which does not open the page)."""
    subprocess.run([program], env=dict(env, MOVANTO_HEADLESS="1"), capture_output=True, timeout=20)
    ini = settings_file(env["MOVANTO_SHARED_DIR"])
    if ini:
        for section, key, value in (("SaveLayout", "initialTab", "1"),
                                    ("ExplorerV3_Tab0", "lastActiveDirectory", "db::"),
                                    ("ExplorerV3_Tab0", "lastActiveTab", "IDC_BUTTON_DATABASE"),
                                    # The new database is empty: its hint on few entries is
                                    # answered as its "do not show again" box leaves it (its
                                    # button 1, ticked: 9).
                                    ("Hidden Dialogs", "TEXT_DONT_SHOW_TOO_LITTLE_DATABASE_ENTRIES", "9")):
            subprocess.run(["crudini", "--set", ini, section, key, value], check=True, timeout=20)
    return start(program, env)


def isql(env, db, sql):
    r = subprocess.run(["isql-fb", "-q", "-ch", "UTF8", "-user", "ORVEL", db], input=sql, env=env,
                       capture_output=True, text=True, timeout=60)
    return r.returncode, r.stdout + r.stderr


def check_first_use(env, root, media, window, failures):
    data = os.path.join(env["HOME"], ".local", "share")
    folder = os.path.join(data, "ORVEL", "Common", "Database")
    db = os.path.join(folder, "orvel.fdb")
    deadline = time.monotonic() + 60
    while time.monotonic() < deadline and not os.path.exists(db):
        time.sleep(0.5)
    if not os.path.exists(db):
        failures.append(f"the database page made no {db}")
        return None
    modes = (oct(os.stat(folder).st_mode & 0o777), oct(os.stat(db).st_mode & 0o777))
    print("database folder and file modes:", modes)
    if modes != ("0o700", "0o600"):
        failures.append(f"the database folder and file are {modes}, not 0o700 and 0o600")

    def after(_ini):
        # Read once the program has ended: the engine root the program made is the one isql-fb uses.
        outside = dict(env, FIREBIRD=os.path.join(data, "ORVEL", "Common", "Firebird"))
        rc, out = isql(outside, db, "SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$SYSTEM_FLAG = 0 AND "
                                    "RDB$VIEW_BLR IS NULL;\nSELECT COUNT(*) FROM RDB$RELATIONS WHERE "
                                    "RDB$SYSTEM_FLAG = 0 AND RDB$VIEW_BLR IS NOT NULL;\n"
                                    "SELECT GEN_ID(G_CategoryID, 0) FROM RDB$DATABASE;\n")
        numbers = [line.split()[0] for line in out.splitlines() if line.strip().isdigit()]
        print("isql-fb: tables, views, category generator:", numbers)
        if rc != 0 or numbers != ["21", "1", "1"]:
            failures.append(f"isql-fb on the program's database: {rc} {out}")
    return after


def main(program):
    if not shutil.which("isql-fb"):
        print("SKIP: isql-fb is not installed")
        return 0
    return run_with_media_pool(program, start_on_database_page, check_first_use)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
