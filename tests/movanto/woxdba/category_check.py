#!/usr/bin/env python3
"""movanto-mediadb category and categories beside isql-fb: after each command T_Category,
T_CatAssign and T_CatAssignDesc hold what it did; an icon read back is cmp-equal to the file and
identify reads it; the tree's use (0, 1, 3 along the ancestors under a condition) equals what
isql-fb's rows give; refusals (a sibling's name, an over-long name cut, a cycle, an icon over one
segment, a region with NULL columns, a second assignment) leave the rows as they were; while
`categories --watch` runs, isql-fb's inserts, updates and deletes of categories and assignments
are told with kind 1, 2 or 4 and the list's address."""
import filecmp
import os
import subprocess
import sys
import tempfile
import time

from outside_check import check, env_for, failures, login
from query_check import isql_list

TOOL = sys.argv[1]


def main():
    with tempfile.TemporaryDirectory() as home, tempfile.TemporaryDirectory(dir=os.getcwd()) as tree:
        env = env_for(home)
        r = login(env)
        check(r.returncode == 0, "login: " + r.stderr)
        db = r.stdout.split("database ", 1)[-1].strip()

        def tool(*args):
            return subprocess.run([TOOL] + list(args), env=env, capture_output=True, text=True, timeout=300)

        def rows(sql):
            rc, out, err = isql_list(env, db, sql)
            check(rc == 0, "isql-fb %s: %s" % (sql, err))
            return out

        films = os.path.join(os.path.realpath(tree), "O'Brien")
        os.makedirs(films)
        for name in ("a.avi", "b.avi"):
            subprocess.run(["ffmpeg", "-loglevel", "error", "-f", "lavfi", "-i", "testsrc=size=32x24:rate=5", "-t",
                            "0.4", os.path.join(films, name)], check=True)
        check(tool("scan", tree).returncode == 0, "scan")
        ids = {}
        for name, parent in (("Vacances", None), ("O'Brien", "Vacances"), ("Kids", "O'Brien"), ("Other", None)):
            q = tool("category", "add", name, *([ids[parent]] if parent else []))
            check(q.returncode == 0, "add %s: %s" % (name, q.stderr))
            ids[name] = q.stdout.strip()
        check(rows("SELECT C_CategoryID, C_Category, COALESCE(C_ParentID, 0) FROM T_Category ORDER BY C_CategoryID") ==
              [[ids["Vacances"], "Vacances", "0"], [ids["O'Brien"], "O'Brien", ids["Vacances"]],
               [ids["Kids"], "Kids", ids["O'Brien"]], [ids["Other"], "Other", "0"]], "the tree as isql-fb reads it")

        # Assignments, one with a region; the region keeps six significant digits.
        a, b = os.path.join(films, "a.avi"), os.path.join(films, "b.avi")
        check(tool("category", "assign", ids["Kids"], a).returncode == 0, "assign a")
        check(tool("category", "assign", ids["Other"], b, "0.1234567", "0.25", "0.5", "0.75", "12.5", "3").returncode == 0,
              "assign b with a region")
        again = tool("category", "assign", ids["Kids"], a)
        check(again.returncode == 1, "a second assignment is refused: " + again.stderr)
        check(rows("SELECT COUNT(*) FROM T_CatAssign") == [["2"]], "two assignments")
        desc = rows("SELECT CAST(C_FID_Desc_X1 AS NUMERIC(9,6)), CAST(C_FID_Desc_Angle AS NUMERIC(9,2)), "
                    "C_FID_AssignFlags FROM T_CatAssignDesc")
        check(desc == [["0.123457", "12.50", "3"]], "one region row: %s" % desc)
        listed = tool("categories", "--file", b).stdout.split("\n")[0].split("\t")
        check(listed[:4] == [ids["Other"], "Other", "0.123457", "0.25"], "the file's category and region: %s" % listed)
        noregion = tool("categories", "--file", a).stdout
        check("0x80000021" in noregion, "an assignment without region answers 0x80000021: " + noregion)

        # Use: 0 unassigned, 1 assigned; under a condition 3 along the ancestors.
        def tree_use(*condition):
            q = tool("categories", *condition)
            check(q.returncode == 0, "categories: " + q.stderr)
            return {l.split("\t")[3]: l.split("\t")[2] for l in q.stdout.splitlines()}
        assigned = {r[0] for r in rows("SELECT DISTINCT C_RefCategoryID FROM T_CatAssign")}
        use = tree_use()
        check(use == {n: ("1" if ids[n] in assigned else "0") for n in ids}, "use as isql-fb's rows give it: %s" % use)
        use = tree_use("--text", "C_Filename", "0", "1", "a.avi")
        check(use == {"Vacances": "3", "O'Brien": "3", "Kids": "3", "Other": "1"}, "use 3 along the ancestors: %s" % use)

        # Renames: a sibling's name, a 200-byte name, a quote.
        q = tool("category", "rename", ids["Other"], "Vacances")
        check(q.returncode == 1 and "0x8000000f" in q.stderr, "a sibling's name: " + q.stderr)
        q = tool("category", "rename", ids["Kids"], "k" * 200)
        check(q.returncode == 0 and "result 4" in q.stdout, "a long name is cut: " + q.stdout + q.stderr)
        check(rows("SELECT CHAR_LENGTH(C_Category) FROM T_Category WHERE C_CategoryID=%s" % ids["Kids"]) == [["179"]],
              "179 bytes kept")
        check(tool("category", "rename", ids["Other"], "d'Artagnan").returncode == 0, "a quote")
        check(rows("SELECT C_Category FROM T_Category WHERE C_CategoryID=%s" % ids["Other"]) == [["d'Artagnan"]],
              "stored with one quote")
        # Moves: below a descendant is refused, to the top stores NULL.
        q = tool("category", "move", ids["Vacances"], ids["Kids"])
        check(q.returncode == 1 and "0x8000000b" in q.stderr, "a move below a descendant is refused: " + q.stderr)
        check(tool("category", "move", ids["O'Brien"], "none").returncode == 0, "move to the top")
        check(rows("SELECT C_ParentID FROM T_Category WHERE C_CategoryID=%s" % ids["O'Brien"]) == [[""]], "NULL parent")

        # Icons: one segment at most; read back equal.
        icon = os.path.join(home, "icon.png")
        subprocess.run(["ffmpeg", "-loglevel", "error", "-f", "lavfi", "-i", "testsrc=size=16x16", "-frames:v", "1", icon],
                       check=True)
        big = os.path.join(home, "big.bin")
        with open(big, "wb") as f:
            f.write(os.urandom(70000))
        q = tool("category", "icon", ids["Other"], big)
        check(q.returncode == 1 and "0x8000000b" in q.stderr, "an icon of 70,000 bytes is refused")
        check(tool("category", "icon", ids["Other"], icon).returncode == 0, "store an icon")
        back = os.path.join(home, "back.png")
        check(tool("category", "icon", ids["Other"], "--out", back).returncode == 0, "read the icon back")
        check(os.path.exists(back) and filecmp.cmp(icon, back, shallow=False), "the icon read back equals the file")
        ident = subprocess.run(["identify", back], capture_output=True, text=True)
        check(ident.returncode == 0 and "PNG 16x16" in ident.stdout, "identify reads it: " + ident.stdout)
        check(rows("SELECT OCTET_LENGTH(C_CategoryIcon) FROM T_Category WHERE C_CategoryID=%s" % ids["Other"]) ==
              [[str(os.path.getsize(icon))]], "isql-fb sees the icon's size")

        # A region description with a NULL column.
        rows("UPDATE T_CatAssignDesc SET C_FID_Desc_Angle = NULL;\nCOMMIT;\nSELECT 1 FROM RDB$DATABASE")
        check("0x80000021" in tool("categories", "--file", b).stdout, "a NULL column makes the region invalid")
        # Unassign and delete: the subtree and its assignments go.
        check(tool("category", "unassign", ids["Other"], b).returncode == 0, "unassign")
        check(rows("SELECT COUNT(*) FROM T_CatAssign") == [["1"]], "one assignment left")
        check(tool("category", "delete", ids["O'Brien"]).returncode == 0, "delete a subtree")
        check(rows("SELECT COUNT(*) FROM T_Category") == [["2"]] and rows("SELECT COUNT(*) FROM T_CatAssign") == [["0"]],
              "the subtree and its assignments are gone")
        check_watch(env, db, rows("SELECT MIN(C_FileID) FROM T_Files")[0][0])
    if failures:
        sys.exit(1)
    print("categories agree with isql-fb")


def check_watch(env, db, file_id):
    p = subprocess.Popen([TOOL, "categories", "--watch"], env=env, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                         stderr=subprocess.PIPE, text=True)
    head = []
    while not head or head[0] not in ("watching", "stopped"):
        line = p.stdout.readline()
        if not line:
            break
        head = line.split()
    if len(head) != 3 or head[:2] != ["watching", "list"]:
        p.kill()
        out, err = p.communicate()
        check(False, "categories --watch starts: %s, exit %s, %s" % (head, p.returncode, err[-2000:]))
        return
    time.sleep(0.5)
    steps = [
        ("INSERT INTO T_Category (C_Category) VALUES ('Watched');", ["1"]),
        ("UPDATE T_Category SET C_Category='Watched again' WHERE C_Category='Watched';", ["2"]),
        ("INSERT INTO T_CatAssign (C_RefCategoryID, C_RefFileID) SELECT C_CategoryID, %s FROM T_Category WHERE "
         "C_Category='Watched again';" % file_id, ["1"]),
        ("DELETE FROM T_CatAssign WHERE C_RefFileID=%s;" % file_id, ["4"]),
        ("DELETE FROM T_Category WHERE C_Category='Watched again';", ["4"]),
    ]
    expected = []
    for sql, kinds in steps:
        r = subprocess.run(["isql-fb", "-q", "-ch", "UTF8", "-user", "ORVEL", db], env=env, capture_output=True,
                           text=True, input="SET BAIL ON;\n%s\nCOMMIT;\n" % sql, timeout=120)
        check(r.returncode == 0 and not r.stderr, "isql-fb %s: %s" % (sql, r.stderr))
        expected += kinds
        # One change at a time: the events of one commit come in no set order.
        time.sleep(0.5)
    time.sleep(1.5)
    out, err = p.communicate("\n", timeout=60)
    lines = out.splitlines()
    check(lines and lines[-1] == "stopped", "categories --watch stops: %s %s" % (lines, err))
    got = [l.split() for l in lines if l.startswith("kind ")]
    check([g[1] for g in got] == expected, "change kinds: ours %s, expected %s" % ([g[1] for g in got], expected))
    check(all(g[3] == head[2] for g in got), "messages carry the list's address %s: %s" % (head[2], got))


if __name__ == "__main__":
    main()
