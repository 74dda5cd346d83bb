#!/usr/bin/env python3
"""The media database as outside tools see it: movanto-mediadb logs in on an empty folder, then
Firebird's own isql-fb, gbak and gfix read what it made, compared with listings written from the
schema's tables (data/*.txt); an upgrade after isql-fb changed the schema; two logins at once."""
import os
import subprocess
import sys
import tempfile
import threading

TOOL = sys.argv[1]
DATA = os.path.join(os.path.dirname(os.path.abspath(__file__)), "data")
failures = []


def check(ok, what):
    if not ok:
        failures.append(what)
        print("FAIL:", what)


def env_for(home):
    env = dict(os.environ)
    for key, sub in (("HOME", "home"), ("XDG_CONFIG_HOME", "config"), ("XDG_DATA_HOME", "data"),
                     ("XDG_CACHE_HOME", "cache"), ("MOVANTO_SHARED_DIR", "shared")):
        env[key] = os.path.join(home, sub)
        os.makedirs(env[key], exist_ok=True)
    # The outside tools work on the engine root the program made.
    env["FIREBIRD"] = os.path.join(env["XDG_DATA_HOME"], "ORVEL/Common/Firebird")
    return env


def login(env, trace=None):
    args = [TOOL, "login"] + (["--trace", "4", trace] if trace else [])
    return subprocess.run(args, env=env, capture_output=True, text=True, timeout=120)


def isql(env, db, sql):
    script = "SET HEADING OFF;\nSET BAIL ON;\n" + sql
    r = subprocess.run(["isql-fb", "-q", "-ch", "UTF8", "-user", "ORVEL", db], input=script, env=env,
                       capture_output=True, text=True, timeout=120)
    return r.returncode, [l.strip() for l in r.stdout.splitlines() if l.strip()], r.stderr


def gfix_clean(env, db):
    """gfix -v -full finds the database sound."""
    g = subprocess.run(["gfix", "-v", "-full", "-user", "ORVEL", db], env=env, capture_output=True, text=True)
    check(g.returncode == 0 and not g.stdout.strip() and not g.stderr.strip(), "gfix: %s %s" % (g.stdout, g.stderr))


def expected(name):
    with open(os.path.join(DATA, name)) as f:
        return [l.rstrip("\n") for l in f if l.strip()]


FIELDS = """SELECT TRIM(RF.RDB$RELATION_NAME) || '|' || TRIM(RF.RDB$FIELD_NAME) || '|' ||
 CASE F.RDB$FIELD_TYPE WHEN 7 THEN 'SMALLINT' WHEN 8 THEN 'INT' WHEN 16 THEN 'BIGINT' WHEN 10 THEN 'FLOAT'
  WHEN 35 THEN 'TIMESTAMP' WHEN 37 THEN 'VARCHAR' WHEN 261 THEN 'BLOB' ELSE 'TYPE' || F.RDB$FIELD_TYPE END || '|' ||
 CASE WHEN F.RDB$FIELD_TYPE = 37 THEN F.RDB$CHARACTER_LENGTH ELSE '' END || '|' ||
 COALESCE(RF.RDB$NULL_FLAG, '') || '|' || COALESCE(CAST(RF.RDB$DEFAULT_SOURCE AS VARCHAR(100)), '') || '|' ||
 COALESCE(CAST(F.RDB$COMPUTED_SOURCE AS VARCHAR(200)), '') || '|' ||
 CASE WHEN COALESCE(RF.RDB$COLLATION_ID, 0) = 0 THEN '' ELSE COALESCE(TRIM(C.RDB$COLLATION_NAME), '?') END
FROM RDB$RELATION_FIELDS RF JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE
 JOIN RDB$RELATIONS R ON R.RDB$RELATION_NAME = RF.RDB$RELATION_NAME
 LEFT JOIN RDB$COLLATIONS C ON C.RDB$COLLATION_ID = RF.RDB$COLLATION_ID AND C.RDB$CHARACTER_SET_ID = F.RDB$CHARACTER_SET_ID
WHERE R.RDB$SYSTEM_FLAG = 0 AND R.RDB$VIEW_BLR IS NULL;
"""
CONSTRAINTS = """SELECT TRIM(RDB$CONSTRAINT_NAME) || '|' || TRIM(RDB$CONSTRAINT_TYPE) || '|' || TRIM(RDB$RELATION_NAME)
FROM RDB$RELATION_CONSTRAINTS WHERE RDB$CONSTRAINT_TYPE IN ('PRIMARY KEY', 'UNIQUE', 'FOREIGN KEY')
 AND RDB$RELATION_NAME NOT STARTING WITH 'RDB$' AND RDB$RELATION_NAME NOT STARTING WITH 'SEC$'
 AND RDB$RELATION_NAME NOT STARTING WITH 'MON$';
"""
EXTENSION = """SET TERM ^ ;
EXECUTE BLOCK RETURNS (E VARCHAR(40)) AS DECLARE X VARCHAR(32); BEGIN
 EXECUTE PROCEDURE SP_EXTRACT_EXTENSION('%s') RETURNING_VALUES :X; E = '[' || X || ']'; SUSPEND; END^
SET TERM ; ^
"""
REFS = "SELECT TRIM(RDB$CONSTRAINT_NAME) || '|' || TRIM(RDB$UPDATE_RULE) || '|' || TRIM(RDB$DELETE_RULE) FROM RDB$REF_CONSTRAINTS;\n"


def compare(env, db, sql, name):
    rc, rows, err = isql(env, db, sql)
    check(rc == 0, "isql-fb listing for %s: %s" % (name, err))
    want = expected(name)
    got = sorted(rows)
    if got != want:
        missing = sorted(set(want) - set(got))[:5]
        extra = sorted(set(got) - set(want))[:5]
        check(False, "%s differs: missing %s, extra %s" % (name, missing, extra))


def main():
    with tempfile.TemporaryDirectory() as home:
        env = env_for(home)
        trace = os.path.join(home, "first.txt")
        r = login(env, trace)
        check(r.returncode == 0, "first login: " + r.stderr)
        db = r.stdout.split("database ", 1)[-1].strip()
        folder = os.path.dirname(db)
        check(oct(os.stat(folder).st_mode & 0o777) == "0o700", "database folder is 0700")
        check(oct(os.stat(db).st_mode & 0o777) == "0o600", "database file is 0600")

        r = subprocess.run([TOOL, "verify"], env=env, capture_output=True, text=True, timeout=120)
        counts = dict(l.split() for l in r.stdout.splitlines()[1:] if len(l.split()) == 2)
        check(counts == {"tables": "21", "views": "1", "constraints": "60", "indexes": "6", "procedures": "29",
                         "triggers": "20", "generators": "16", "exceptions": "9", "functions": "5",
                         "collations": "15"}, "the schema's objects: %s %s" % (counts, r.stderr))
        rc, rows, err = isql(env, db, "SELECT COUNT(*) FROM SP_GET_ALBUMID(NULL);\n"
                             "SELECT RESULT FROM SP_GET_ALBUMID('x');\nSELECT RESULT FROM SP_GET_ALBUMID('x');\n"
                             "ROLLBACK;\n")
        check(rows == ["0", "1", "1"], "album ids: none for NULL, one id per name: %s %s" % (rows, err))

        compare(env, db, FIELDS, "relation_fields.txt")
        compare(env, db, CONSTRAINTS, "relation_constraints.txt")
        compare(env, db, REFS, "ref_constraints.txt")

        rc, rows, err = isql(env, db, "SELECT GEN_ID(G_CategoryID, 0) FROM RDB$DATABASE;\n"
                             + "".join(EXTENSION % name for name in ("a.b.jpg", "x.", ".profile")) +
                             "INSERT INTO T_Category (C_CategoryID, C_Category) VALUES (77, 'first');\n"
                             "SELECT C_CategoryID FROM T_Category;\n"
                             "SELECT TRIM(RDB$MESSAGE) FROM RDB$EXCEPTIONS WHERE RDB$EXCEPTION_NAME = 'E_INSERT_BELOW_EXCLUSION';\n"
                             "ROLLBACK;\n")
        check(rc == 0 and rows[:6] == ["1", "[jpg]", "[]", "[profile]", "2",
                                       "cannot insert files or folders below excluded dir"],
              "generator, extension procedure, first category id: %s %s" % (rows, err))
        for sql, exception in (
                ("INSERT INTO T_Volume (C_VolumeID, C_Location, C_VolumeSerial) VALUES (1, 5, 7);", "E_UNKNOWN_VOL_LOCATION"),
                ("INSERT INTO T_StreamInfo (C_RefFileID, C_StreamStart, C_InMarker) VALUES (1, 10, 5);", "E_INVAL_IN_MARKER"),
                ("INSERT INTO T_StreamInfo (C_RefFileID, C_StreamStart) VALUES (1, -1);", "E_INVAL_STREAM_START"),
                ("INSERT INTO T_Volume (C_VolumeID, C_Location, C_VolumeSerial) VALUES (1, 1, 7);\n"
                 "INSERT INTO T_Directory (C_DirectoryID, C_Directory, C_RefVolumeID, C_DirectoryFlags) VALUES (1, '\\a\\', 1, 32);\n"
                 "INSERT INTO T_Directory (C_DirectoryID, C_Directory, C_RefVolumeID, C_RefParentDirID) VALUES (2, '\\a\\b\\', 1, 1);",
                 "E_INSERT_BELOW_EXCLUSION")):
            rc, rows, err = isql(env, db, sql + "\n")
            check(exception in err, "%s raises %s: %s" % (sql, exception, err))

        # A second login finds everything in place.
        again = os.path.join(home, "second.txt")
        check(login(env, again).returncode == 0, "second login")
        text = open(again).read()
        check("CREATE " not in text and "ALTER " not in text, "second login creates nothing")

        # isql-fb changes the schema; the next login restores exactly that.
        rc, rows, err = isql(env, db, "COMMENT ON TRIGGER TR_ON_INSERT_CATEGORY IS '104 1 generate id and post event';\n"
                             "COMMENT ON TRIGGER TR_ON_INSERT_USER IS '104 9 raised';\n"
                             "COMMENT ON PROCEDURE SP_GET_EXTENSIONID IS 'garbage';\n"
                             "DROP INDEX I_LocAudioID;\nALTER TABLE T_Files DROP CONSTRAINT UK_LocAudioID;\n"
                             "ALTER TABLE T_Files DROP C_LocAudioID;\n"
                             "CREATE VIEW DYN_VIEW_0007 (A) AS SELECT C_FileID FROM T_Files;\n"
                             "CREATE TRIGGER DYN_SEL_0007 FOR T_Album AFTER INSERT AS BEGIN END;\n"
                             "SET TERM ^ ;\nCREATE PROCEDURE DYN_SP_0007 AS BEGIN END^\nSET TERM ; ^\nCOMMIT;\n")
        check(rc == 0, "isql-fb changes the schema: " + err)
        upgrade = os.path.join(home, "upgrade.txt")
        check(login(env, upgrade).returncode == 0, "login after the changes")
        text = open(upgrade).read()
        for wanted in ("ALTER TRIGGER TR_ON_INSERT_CATEGORY", "ALTER PROCEDURE SP_GET_EXTENSIONID ",
                       "ALTER TABLE T_Files ADD C_LocAudioID BIGINT ;",
                       "ALTER TABLE T_Files ADD CONSTRAINT UK_LocAudioID UNIQUE (C_LocAudioID)",
                       "CREATE INDEX I_LocAudioID ON T_Files(C_LocAudioID)", "DROP VIEW \"DYN_VIEW_0007\"",
                       "DROP TRIGGER \"DYN_SEL_0007\"", "DROP PROCEDURE \"DYN_SP_0007\""):
            check(wanted in text, "upgrade trace holds " + wanted)
        check("TR_ON_INSERT_USER" not in text, "a raised mark is kept")
        made = [l for l in text.splitlines() if l.split(": ", 1)[-1].startswith(("CREATE ", "ALTER "))]
        check(len(made) == 5, "only what was changed is made again: %s" % made)
        rc, rows, err = isql(env, db, "SELECT CAST(RDB$DESCRIPTION AS VARCHAR(100)) FROM RDB$TRIGGERS "
                             "WHERE RDB$TRIGGER_NAME = 'TR_ON_INSERT_USER';\n")
        check(rows == ["104 9 raised"], "the raised mark stays: %s" % rows)

        # A file held by an engine of another mode (isql-fb on Debian's own root): reported, kept.
        import hashlib
        import time
        foreign = dict(env)
        foreign.pop("FIREBIRD")
        holder = subprocess.Popen(["isql-fb", "-user", "ORVEL", db], stdin=subprocess.PIPE, stdout=subprocess.DEVNULL,
                                  stderr=subprocess.DEVNULL, env=foreign)
        time.sleep(2)
        digest = hashlib.sha256(open(db, "rb").read()).hexdigest()  # as the holder attached it
        r = login(env)
        after = hashlib.sha256(open(db, "rb").read()).hexdigest()
        holder.communicate(b"QUIT;\n", timeout=60)
        check(r.returncode != 0 and "incompatible" in r.stderr, "a file held in another mode is reported: " + r.stderr[:200])
        check(after == digest, "the held file is unchanged")
        check(os.listdir(folder) == ["orvel.fdb"] or sorted(os.listdir(folder)) == [".startup.lock", "orvel.fdb"],
              "nothing created beside it: %s" % os.listdir(folder))

        # Firebird's backup and validation.
        backup = os.path.join(home, "orvel.fbk")
        restored = os.path.join(home, "restored.fdb")
        for args in (["gbak", "-b", "-user", "ORVEL", db, backup], ["gbak", "-c", "-user", "ORVEL", backup, restored]):
            r = subprocess.run(args, env=env, capture_output=True, text=True, timeout=120)
            check(r.returncode == 0, " ".join(args[:2]) + ": " + r.stderr)
        r = subprocess.run(["gfix", "-v", "-full", "-user", "ORVEL", db], env=env, capture_output=True, text=True,
                           timeout=120)
        check(r.returncode == 0 and not r.stdout.strip() and not r.stderr.strip(), "gfix -v -full: " + r.stdout + r.stderr)

    # Two processes logging in at once on an empty folder: one creates the schema.
    with tempfile.TemporaryDirectory() as home:
        env = env_for(home)
        traces = [os.path.join(home, "a.txt"), os.path.join(home, "b.txt")]
        results = [None, None]

        def run(i):
            results[i] = login(env, traces[i])
        threads = [threading.Thread(target=run, args=(i,)) for i in range(2)]
        for t in threads:
            t.start()
        for t in threads:
            t.join()
        check(all(r.returncode == 0 for r in results), "both logins: %s" % [r.stderr for r in results])
        made = [open(t).read().count("CREATE TABLE ") for t in traces]
        check(sorted(made) == [0, 21], "one of two processes creates the tables: %s" % made)

    if failures:
        print("%d checks failed" % len(failures))
        return 1
    print("all outside checks passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
