#!/usr/bin/env python3
"""movanto-mediadb reflect after mv, cp -r and rm -r on disk, read back with isql-fb: a moved
subtree keeps its ids under the new folder texts, a copy has new rows, "/AB/" stays when "/A/"
goes, a file moved over another replaces its entry, a folder cannot become a file; gfix -v -full
finds the database sound afterwards."""
import os
import subprocess
import sys
import tempfile

from outside_check import check, env_for, failures, gfix_clean, login
from query_check import isql_list

TOOL = sys.argv[1]
FILES = ("SELECT F.C_FileID, D.C_Directory, N.C_Filename FROM T_Files F JOIN T_Filename N ON "
         "N.C_FilenameID=F.C_RefFilenameID JOIN T_Directory D ON D.C_DirectoryID=F.C_RefDirectoryID")


def write(path, text="x"):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        f.write(text)


def main():
    with tempfile.TemporaryDirectory() as home, tempfile.TemporaryDirectory(dir=os.getcwd()) as tree:
        env = env_for(home)
        r = login(env)
        check(r.returncode == 0, "login: " + r.stderr)
        db = r.stdout.split("database ", 1)[-1].strip()
        tree = os.path.realpath(tree)
        # No listed mount holds the tree where the process root is no mount point (a chroot): the
        # platform takes "/" for the drive there.
        root = subprocess.run(["findmnt", "-no", "TARGET", "-T", tree], capture_output=True, text=True).stdout.strip() or "/"
        rel = "/" + os.path.relpath(tree, root).strip("/") + "/" if root != tree else "/"
        rel = rel.replace("//", "/")
        for p in ("A/one.avi", "A/X/two.mp3", "AB/three.jpg", "B/one.avi", "O'Brien/four.wav"):
            write(os.path.join(tree, p))
        s = subprocess.run([TOOL, "scan", tree], env=env, capture_output=True, text=True, timeout=300)
        check(s.returncode == 0, "scan: " + s.stdout + s.stderr)

        def files():
            rc, rows, err = isql_list(env, db, FILES)
            check(rc == 0, "isql-fb: " + err)
            return {(d[len(rel) - 1:], n): int(i) for i, d, n in rows}

        def reflect(*args):
            q = subprocess.run([TOOL, "reflect"] + list(args), env=env, capture_output=True, text=True, timeout=300)
            check(q.returncode == 0, "reflect %s: %s" % (args, q.stderr))

        before = files()
        # The subtree of a folder as the folder iterator lists it and as isql-fb's range gives it.
        q = subprocess.run([TOOL, "folder", tree + "/A"], env=env, capture_output=True, text=True, timeout=300)
        listed = sorted(l.split("\t")[1][len(rel) - 1:] for l in q.stdout.splitlines() if not l.startswith("users"))
        check(q.returncode == 0 and listed == ["/A/", "/A/X/"], "the subtree of /A/: %s %s" % (listed, q.stderr))
        check("users\tnone 0x80000000" in q.stdout, "no user owns anything yet: " + q.stdout)
        # Files of two other users below /A/: the names once each, the second a prefix of the first.
        isql_list(env, db, "INSERT INTO T_User (C_User) VALUES ('Ottok');\n"
                           "INSERT INTO T_User (C_User) VALUES ('Otto');\n"
                           "UPDATE T_Files SET C_RefUserID=(SELECT C_UserID FROM T_User WHERE C_User='Ottok') WHERE C_RefFilenameID IN (SELECT C_FilenameID FROM T_Filename "
                           "WHERE C_Filename='one.avi');\nUPDATE T_Files SET C_RefUserID=(SELECT C_UserID FROM T_User WHERE C_User='Otto') "
                           "WHERE C_RefFilenameID IN "
                           "(SELECT C_FilenameID FROM T_Filename WHERE C_Filename='two.mp3');\nCOMMIT;\n"
                           "SELECT 1 FROM RDB$DATABASE")
        q = subprocess.run([TOOL, "folder", tree + "/A"], env=env, capture_output=True, text=True, timeout=300)
        users = [l for l in q.stdout.splitlines() if l.startswith("users")]
        check(users in (["users\t0\tOttok"], ["users\t0\tOtto, Ottok"]), "other users below /A/: %s" % users)
        isql_list(env, db, "UPDATE T_Files SET C_RefUserID=NULL;\nCOMMIT;\nSELECT 1 FROM RDB$DATABASE")
        # mv A C: the subtree keeps its ids under the new folder texts.
        os.rename(os.path.join(tree, "A"), os.path.join(tree, "C"))
        reflect("move", tree + "/A/", tree + "/C/")
        after = files()
        check(after.get(("/C/", "one.avi")) == before[("/A/", "one.avi")] and
              after.get(("/C/X/", "two.mp3")) == before[("/A/X/", "two.mp3")] and
              ("/A/", "one.avi") not in after, "moved subtree keeps its ids: %s" % after)
        # cp -r C D: new rows for the copy, the original stays.
        subprocess.run(["cp", "-r", os.path.join(tree, "C"), os.path.join(tree, "D")], check=True)
        reflect("copy", tree + "/C/", tree + "/D/")
        after = files()
        check(("/D/X/", "two.mp3") in after and after[("/D/X/", "two.mp3")] != after[("/C/X/", "two.mp3")] and
              ("/C/X/", "two.mp3") in after, "the copy has rows of its own: %s" % after)
        # rm -r of a folder whose name another folder's begins with.
        os.rename(os.path.join(tree, "AB"), os.path.join(tree, "A"))
        reflect("move", tree + "/AB/", tree + "/A/")
        write(os.path.join(tree, "AB", "five.avi"))
        s = subprocess.run([TOOL, "scan", tree], env=env, capture_output=True, text=True, timeout=300)
        subprocess.run(["rm", "-r", os.path.join(tree, "A")], check=True)
        reflect("delete", tree + "/A/")
        after = files()
        check(("/AB/", "five.avi") in after and not any(d == "/A/" for d, _ in after),
              "/AB/ stays when /A/ goes: %s" % after)
        rc, rows, err = isql_list(env, db, "SELECT COUNT(*) FROM T_Directory WHERE C_Directory = '%sA/'" % rel)
        check(rows == [["0"]], "the folder row of /A/ is gone: %s" % rows)
        # mv B/one.avi over C/one.avi: the moved entry keeps its id and replaces the other.
        moved = after[("/B/", "one.avi")]
        os.replace(os.path.join(tree, "B", "one.avi"), os.path.join(tree, "C", "one.avi"))
        reflect("move", tree + "/B/one.avi", tree + "/C/")
        after = files()
        check(after.get(("/C/", "one.avi")) == moved and ("/B/", "one.avi") not in after,
              "a file moved over another replaces its entry: %s" % after)
        # A quote in a folder name, a deleted file.
        os.remove(os.path.join(tree, "O'Brien", "four.wav"))
        reflect("delete", tree + "/O'Brien/four.wav")
        check(("/O'Brien/", "four.wav") not in files(), "the deleted file's entry is gone")
        q = subprocess.run([TOOL, "reflect", "move", tree + "/C/", tree + "/x.txt"], env=env, capture_output=True,
                           text=True, timeout=300)
        check(q.returncode == 1 and "0x8000000b" in q.stderr, "a folder cannot become a file: " + q.stderr)
        gfix_clean(env, db)
    if failures:
        sys.exit(1)
    print("reflect follows the disk")


if __name__ == "__main__":
    main()
