#!/usr/bin/env python3
"""Grouped views and change messages of movanto-mediadb beside isql-fb: on the seeded catalogue
the rows of `view <group>` equal those isql-fb reads with the tool's select from the view, and the
view's counts, latest times and sizes equal isql-fb's GROUP BY over T_Files; the view exists only
while the tool holds it. While `watch` runs, isql-fb's inserts, updates and deletes inside and
outside the condition give messages of kind 1, 2 or 4 with the reader's address, and the
reader's DYN_SEL_ triggers exist only while it lives."""
import subprocess
import sys
import tempfile
import time

from outside_check import check, env_for, failures, login
from query_check import isql_list, seed_script

TOOL = sys.argv[1]
GROUPS = {"album": "C_RefAlbumID", "genre": "C_RefGenreID", "folder": "C_RefDirectoryID"}


def isql(env, db, sql):
    return subprocess.run(["isql-fb", "-q", "-ch", "UTF8", "-user", "ORVEL", db], input="SET BAIL ON;\n" + sql + "\n",
                          env=env, capture_output=True, text=True, timeout=120)


def count_named(env, db, table, column, prefix):
    rc, rows, err = isql_list(env, db, "SELECT COUNT(*) FROM %s WHERE %s STARTING WITH '%s'" % (table, column, prefix))
    return int(rows[0][0]) if rc == 0 and rows else -1


def check_view(env, db, group, grouping):
    p = subprocess.Popen([TOOL, "view", group, "--hold"], env=env, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                         stderr=subprocess.PIPE, text=True)
    out = []
    # The rows end where the tool waits: read until the select's rows stop coming.
    first = p.stdout.readline().split()
    check(len(first) == 2 and first[0] == "view", "view %s: %s" % (group, first))
    if len(first) != 2:
        p.kill()
        return
    name = first[1]
    select = p.stdout.readline().strip()
    rc, theirs, err = isql_list(env, db, select)
    check(rc == 0, "isql-fb runs %s: %s" % (select, err))
    for _ in theirs:
        out.append(p.stdout.readline().rstrip("\n").split("\t"))
    check(count_named(env, db, "RDB$RELATIONS", "RDB$RELATION_NAME", name) == 1, "%s listed while held" % name)
    check(sorted(out) == sorted(theirs), "view %s rows: ours %s, isql-fb %s" % (group, sorted(out), sorted(theirs)))
    rc, viewed, err = isql_list(env, db, "SELECT C_Count, C_Creationtime, C_Filesize, %s FROM %s" % (grouping, name))
    rc2, grouped, err2 = isql_list(env, db, "SELECT COUNT(C_RefDirectoryID), MAX(C_LastWriteTime), SUM(C_Filesize), "
                                   "%s FROM T_Files GROUP BY %s" % (grouping, grouping))
    check(rc == 0 and rc2 == 0 and sorted(viewed) == sorted(grouped),
          "view %s against GROUP BY: %s / %s %s %s" % (group, viewed, grouped, err, err2))
    p.communicate("\n", timeout=60)
    check(p.returncode == 0, "view %s ends: %s" % (group, p.stderr))
    check(count_named(env, db, "RDB$RELATIONS", "RDB$RELATION_NAME", name) == 0, "%s gone after the tool" % name)


def check_watch(env, db):
    # Files whose title is 'Keep' (exact): the reader shows their number and title.
    p = subprocess.Popen([TOOL, "watch", "--text", "C_Title", "0", "1", "Keep", "C_FileID", "C_Title"], env=env,
                         stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    head = p.stdout.readline().split()
    check(len(head) == 4 and head[0] == "watching", "watch starts: %s" % head)
    if len(head) != 4:
        p.kill()
        return
    name, reader = head[1], head[3]
    check(count_named(env, db, "RDB$TRIGGERS", "RDB$TRIGGER_NAME", name) == 3, "%s triggers while watching" % name)
    time.sleep(0.5)

    def insert(fid, title):
        return ("INSERT INTO T_Filename (C_FilenameID, C_Filename) VALUES (%d, 'w%d');\n"
                "INSERT INTO T_Files (C_FileID, C_RefFilenameID, C_RefDirectoryID, C_LastWriteTime, C_FileFlags, "
                "C_Title) VALUES (%d, %d, 1, 1, 0, %s);\nCOMMIT;" % (fid, fid, fid, fid, title))

    steps = [
        (insert(101, "'Other'"), []),               # outside the condition
        (insert(102, "'Keep'"), ["1"]),              # inside
        ("UPDATE T_Files SET C_Title=NULL WHERE C_FileID=102;\nCOMMIT;", ["2"]),    # to NULL
        ("UPDATE T_Files SET C_Title='Keep' WHERE C_FileID=102;\nCOMMIT;", ["2"]),  # from NULL
        ("UPDATE T_Files SET C_UsageCounter=3 WHERE C_FileID=101;\nCOMMIT;", []),   # a column nobody watches
        ("DELETE FROM T_Files WHERE C_FileID=101;\nCOMMIT;", []),
        ("DELETE FROM T_Files WHERE C_FileID=102;\nCOMMIT;", ["4"]),
    ]
    expected = []
    for sql, kinds in steps:
        r = isql(env, db, sql)
        check(r.returncode == 0 and not r.stderr, "isql-fb %s: %s" % (sql, r.stderr))
        expected += kinds
    time.sleep(2)
    out, err = p.communicate("\n", timeout=60)
    lines = out.splitlines()
    check(lines and lines[-1] == "stopped", "watch stops: %s %s" % (lines, err))
    got = [l.split() for l in lines if l.startswith("kind ")]
    check([g[1] for g in got] == expected, "watch kinds: ours %s, expected %s" % ([g[1] for g in got], expected))
    check(all(g[3] == reader for g in got), "messages carry the reader's address %s: %s" % (reader, got))
    check(count_named(env, db, "RDB$TRIGGERS", "RDB$TRIGGER_NAME", name) == 0, "%s triggers gone" % name)


def main():
    with tempfile.TemporaryDirectory() as home:
        env = env_for(home)
        env["TZ"] = "UTC"
        r = login(env)
        check(r.returncode == 0, "login: " + r.stderr)
        db = r.stdout.split("database ", 1)[-1].strip()
        s = isql(env, db, seed_script())
        check(s.returncode == 0 and not s.stderr, "seeding: " + s.stderr)
        for group, grouping in GROUPS.items():
            check_view(env, db, group, grouping)
        check_watch(env, db)
    if failures:
        sys.exit(1)
    print("grouped views and change messages agree with isql-fb")


if __name__ == "__main__":
    main()
