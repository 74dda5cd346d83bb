#!/usr/bin/env python3
"""Column queries of movanto-mediadb beside Firebird's own isql-fb: a catalogue seeded by an isql-fb
script (30 files in 3 folders on 2 volumes, albums, genres, missing tags); for each column set and
statistic the rows the tool prints equal, sorted, those isql-fb prints for the statement the tool
shows; every statement also prepares in isql-fb under SET PLANONLY."""
import datetime
import os
import re
import subprocess
import sys
import tempfile

from outside_check import check, env_for, failures, login

TOOL = sys.argv[1]


def isql_list(env, db, sql):
    """Rows of a SELECT as lists of field texts (NULL as ''), read from isql-fb's list output."""
    script = "SET BAIL ON;\nSET LIST ON;\n" + sql + ";\n"
    r = subprocess.run(["isql-fb", "-q", "-ch", "UTF8", "-user", "ORVEL", db], input=script, env=env,
                       capture_output=True, text=True, timeout=120)
    rows, row = [], []
    for line in r.stdout.splitlines():
        if not line.strip():
            if row:
                rows.append(row)
            row = []
            continue
        parts = line.split(None, 1)
        value = parts[1].strip() if len(parts) > 1 else ""
        row.append("" if value == "<null>" else value)
    if row:
        rows.append(row)
    return r.returncode, rows, r.stderr


def seed_script():
    lines = ["SET BAIL ON;",
             "INSERT INTO T_Volume (C_VolumeID, C_VolumeName, C_VolumeSerial, C_Location, C_Drive) "
             "VALUES (1, 'Disk''A', 1234, 1, '/media/a');",
             "INSERT INTO T_Volume (C_VolumeID, C_VolumeName, C_VolumeSerial, C_Location, C_Drive) "
             "VALUES (2, 'Share', NULL, 4, '//server/share');"]
    for d, (path, vol) in enumerate((("/video/", 1), ("/music/'); DROP TABLE T_Files; --/", 1), ("/clips/", 2)), 1):
        lines.append("INSERT INTO T_Directory (C_DirectoryID, C_Directory, C_RefVolumeID, C_DirectoryType) "
                     "VALUES (%d, '%s', %d, %s);" % (d, path.replace("'", "''"), vol, "NULL" if d == 3 else "0"))
    for g, name in enumerate(("Rock", "Jazz"), 1):
        lines.append("INSERT INTO T_Genre (C_GenreID, C_Genre) VALUES (%d, '%s');" % (g, name))
    for a, name in enumerate(("Live", "Studio 'B'"), 1):
        lines.append("INSERT INTO T_Album (C_AlbumID, C_Album) VALUES (%d, '%s');" % (a, name.replace("'", "''")))
    for f in range(1, 31):
        genre = "NULL" if f % 5 == 0 else str(f % 2 + 1)
        album = "NULL" if f % 3 == 0 else str(f % 2 + 1)
        title = "NULL" if f % 7 == 0 else "'Title %d''s'" % f
        lines.append("INSERT INTO T_Filename (C_FilenameID, C_Filename) VALUES (%d, 'file%02d%s');" % (f, f, (".avi", ".mp3", ".jpg")[f % 3]))
        lines.append("INSERT INTO T_Files (C_FileID, C_RefFilenameID, C_RefDirectoryID, C_LastWriteTime, "
                     "C_RefExtensionID, C_FileFlags, C_Filesize, C_Title, C_RefGenreID, C_RefAlbumID, "
                     "C_MediaCreationTm, C_TrackNr) VALUES (%d, %d, %d, %d, %d, %d, %d, %s, %s, %s, %s, %s);"
                     % (f, f, f % 3 + 1, 20240101000000000 + f * 1000, 0, (f % 4) * 4, f * 1000 + 7, title, genre, album,
                        "NULL" if f % 4 == 0 else str(20000000000000000 + f * 10000000000000000 // 7),
                        "NULL" if f % 6 == 0 else str(f)))
    lines.append("COMMIT;")
    return "\n".join(lines) + "\n"


CASES = [
    ([], ["C_FileID", "C_Filename", "C_Directory"]),
    ([], ["C_FileID", "C_VolumeName"]),
    ([], ["C_FileID", "C_Drive", "C_VolumeSerial", "C_Location"]),
    ([], ["C_FileID", "C_Title", "C_Genre", "C_Album", "C_Extension", "C_Year", "C_TrackNr"]),
    ([], ["C_FileID", "C_Directory", "C_VolumeName", "C_LastWriteTime", "C_LastDBWriteTime"]),
    (["--stat", "1"], ["C_Filesize", "C_TrackNr"]),
    (["--stat", "2"], ["C_Filesize", "C_Title", "C_MediaCreationTm"]),
    (["--stat", "3"], ["C_Filesize", "C_VolumeName", "C_Year"]),
    (["--stat", "4"], ["C_Filesize", "C_TrackNr"]),
    # Conditions: values are bound in the tool's statement, written in the one isql-fb runs.
    (["--int", "C_TrackNr", "5", "3"], ["C_FileID", "C_TrackNr"]),
    (["--int", "C_TrackNr", "0", "null"], ["C_FileID"]),
    (["--int", "C_TrackNr", "1", "null"], ["C_FileID", "C_Title"]),
    (["--int", "C_TrackNr", "12", "4"], ["C_FileID"]),
    (["--int", "C_FileFlags", "6", "8"], ["C_FileID", "C_FileFlags"]),
    (["--int", "C_FileFlags", "7", "4"], ["C_FileID", "C_FileFlags"]),
    (["--int", "C_VolumeSerial", "0", "1234"], ["C_FileID", "C_VolumeName"]),
    (["--int", "C_Location", "0", "4"], ["C_FileID", "C_Drive"]),
    (["--int", "C_RefVolumeID", "0", "2"], ["C_FileID", "C_Directory"]),
    (["--int", "C_RefGenreID", "0", "1", "--int", "C_RefAlbumID", "1", "2"], ["C_FileID", "C_Genre", "C_Album"]),
    (["--or", "--int", "C_RefGenreID", "0", "1", "--int", "C_RefAlbumID", "1", "2"], ["C_FileID"]),
    (["--int", "C_FileID", "3", "3", "--int", "C_FileID", "2", "20", "--int", "C_TrackNr", "1", "null"],
     ["C_FileID", "C_Filename"]),
    (["--int64", "C_Filesize", "3", "15007"], ["C_FileID", "C_Filesize"]),
    (["--int64", "C_FileID", "4", "7"], ["C_FileID"]),  # served through the int form
    (["--stat", "1", "--int", "C_RefGenreID", "0", "2"], ["C_Filesize", "C_TrackNr"]),
    # Texts, bound; without the exact flag compared upper-cased under the file names' collation.
    (["--text", "C_Title", "6", "0", "TITLE 1"], ["C_FileID", "C_Title"]),
    (["--text", "C_Title", "6", "1", "2's"], ["C_FileID", "C_Title"]),
    (["--text", "C_Album", "0", "1", "Studio 'B'"], ["C_FileID", "C_Album"]),
    (["--text", "C_Album", "0", "0", "studio 'b'"], ["C_FileID", "C_Album"]),
    (["--text", "C_Genre", "0", "0", "null"], ["C_FileID"]),
    (["--text", "C_Genre", "1", "0", "null", "--text", "C_Genre", "7", "0", "roc"], ["C_FileID", "C_Genre"]),
    (["--text", "C_Directory", "0", "0", "/music/'); DROP TABLE T_Files; --/"], ["C_FileID", "C_Directory"]),
    (["--text", "C_VolumeName", "0", "0", "Disk'A"], ["C_FileID", "C_VolumeName"]),
    (["--text", "C_VolumeSerial", "0", "0", "1234"], ["C_FileID", "C_VolumeName"]),
    (["--text", "C_FileID", "4", "0", "9"], ["C_FileID"]),
    (["--text", "C_Year", "0", "0", "300"], ["C_FileID", "C_Year"]),
    (["--text", "C_Year", "1", "0", "300"], ["C_FileID", "C_Year"]),
    (["--text", "C_Year", "3", "0", "300"], ["C_FileID", "C_Year"]),
    (["--int", "C_Year", "2", "300"], ["C_FileID", "C_Year"]),
    (["--text", "Path", "0", "0", "/video/file03.avi"], ["C_FileID", "C_Filename"]),
    (["--text", "Path", "1", "0", "/video/file03.avi"], ["C_FileID"]),
    (["--text", "Path", "3", "0", "/music/'); DROP TABLE T_Files; --/file10.mp3"], ["C_FileID", "C_Directory"]),
    (["--text", "Path", "6", "0", "file1"], ["C_FileID", "C_Filename"]),
    (["--text", "Path", "8", "0", "/VIDEO/x"], ["C_FileID", "C_Directory"]),
    # Times: the media creation time by its digits, the file times as UTC file times.
    (["--time", "C_MediaCreationTm", "0", "3", "0300-06-01T00:00:00.000"], ["C_FileID", "C_MediaCreationTm"]),
    (["--time", "C_MediaCreationTm", "3", "2", "0300-06-15T00:00:00.000"], ["C_FileID", "C_MediaCreationTm"]),
    (["--time", "C_Year", "1", "0", "0300-06-15T12:00:00.000"], ["C_FileID"]),
    (["--time", "C_MediaCreationTm", "0", "0", "null"], ["C_FileID"]),
    (["--time", "C_LastWriteTime", "5", "0", "1665-02-20T01:01:40.001"], ["C_FileID", "C_LastWriteTime"]),
    # Where a file lies, what it is, who may see it; two extensions share one view.
    (["--location", "0", "1"], ["C_FileID", "C_Directory", "C_VolumeName"]),
    (["--location", "0", "4", "--int", "C_FileID", "4", "12"], ["C_FileID", "C_Drive"]),
    (["--extension", "jpg"], ["C_FileID", "C_Filename"]),
    (["--or", "--extension", "avi", "--extension", "mp3"], ["C_FileID", "C_Extension"]),
    (["--visibility", "1", "1", "0"], ["C_FileID", "C_FileFlags"]),
    (["--visibility", "0", "1", "1", "--text", "C_Genre", "0", "1", "Rock"], ["C_FileID", "C_FileFlags", "C_Genre"]),
]

COUNTS = [
    ([], []),
    (["--int", "C_TrackNr", "1", "null"], []),
    (["--or", "--int", "C_RefGenreID", "0", "1", "--int", "C_RefAlbumID", "1", "2"], ["C_Album"]),
    (["--distinct"], ["C_Genre"]),
    (["--distinct"], ["C_Genre", "C_Album"]),
    (["--distinct", "--int", "C_FileID", "3", "10"], ["C_VolumeName", "C_Directory"]),
]


def run(env, args):
    return subprocess.run(args, env=env, capture_output=True, text=True, timeout=120)


def check_counts(env, db):
    """count and count --distinct beside isql-fb's COUNT(*) of the same FROM part, and of SELECT DISTINCT."""
    for options, columns in COUNTS:
        what = " ".join(options + columns)
        c = run(env, [TOOL, "count", "--sql"] + options + columns)
        check(c.returncode == 0 and len(c.stdout.split("\n")) >= 2, "count %s: %s" % (what, c.stderr))
        if c.returncode != 0:
            continue
        sql, ours = c.stdout.splitlines()[0], c.stdout.splitlines()[-1]
        if "--distinct" in options:
            plain = [o for o in options if o != "--distinct"]
            q = run(env, [TOOL, "query", "--sql"] + plain + columns)
            sql = "SELECT COUNT(*) FROM (" + q.stdout.splitlines()[0].replace("SELECT ", "SELECT DISTINCT ", 1) + ")"
        rc, rows, err = isql_list(env, db, sql)
        check(rc == 0 and rows == [[ours]], "count %s: ours %s, isql-fb %s %s" % (what, ours, rows, err))


def filetime(moment):
    """A datetime as a Windows file time, as python3's datetime counts it."""
    delta = moment - datetime.datetime(1601, 1, 1, tzinfo=datetime.timezone.utc)
    return (delta.days * 86400 + delta.seconds) * 10000000 + delta.microseconds * 10


def check_period_bounds(env):
    """A file time widened to its day, month or year: the first and last instant of the period in
    local time (three hours east of UTC here), as python3 computes them."""
    env = dict(env, TZ="Etc/GMT-3")
    zone = datetime.timezone(datetime.timedelta(hours=3))
    for resolution, moment, first, last in (
            (1, "2007-02-10T14:05:06.007", (2007, 2, 10), (2007, 2, 10)),
            (2, "2007-02-10T14:05:06.007", (2007, 2, 1), (2007, 2, 28)),
            (2, "2008-02-10T14:05:06.007", (2008, 2, 1), (2008, 2, 29)),
            (3, "2007-02-10T14:05:06.007", (2007, 1, 1), (2007, 12, 31))):
        q = run(env, [TOOL, "query", "--sql", "--time", "C_CreationTime", "0", str(resolution), moment, "C_FileID"])
        lo = filetime(datetime.datetime(*first, tzinfo=zone))
        hi = filetime(datetime.datetime(*last, 23, 59, 59, 999000, tzinfo=zone))
        want = "(C_CreationTime>='%d' AND C_CreationTime<='%d')" % (lo, hi)
        check(q.returncode == 0 and want in q.stdout, "period %d of %s: %s %s" % (resolution, moment, q.stdout, want))


def main():
    with tempfile.TemporaryDirectory() as home:
        env = env_for(home)
        env["TZ"] = "UTC"  # the seeded file times are read as UTC
        r = login(env)
        check(r.returncode == 0, "login: " + r.stderr)
        db = r.stdout.split("database ", 1)[-1].strip()
        s = subprocess.run(["isql-fb", "-q", "-ch", "UTF8", "-user", "ORVEL", db], input=seed_script(), env=env,
                           capture_output=True, text=True, timeout=120)
        check(s.returncode == 0 and not s.stderr, "seeding: " + s.stderr)
        for options, columns in CASES:
            what = " ".join(options + columns)
            q = subprocess.run([TOOL, "query", "--sql"] + options + columns, env=env, capture_output=True, text=True,
                               timeout=120)
            check(q.returncode == 0, "query %s: %s" % (what, q.stderr))
            out = q.stdout.splitlines()
            if not out:
                continue
            sql, ours = out[0], sorted(l.split("\t") for l in out[1:])
            # The view of several extensions lives only while the tool runs: isql-fb reads its
            # definition in its place.
            exts = [options[i + 1] for i, o in enumerate(options) if o == "--extension"]
            sql = re.sub(r"\(SELECT \* FROM DYN_VIEW_\d{4} WHERE",
                         "(SELECT * FROM T_Extension WHERE (%s) AND" % " OR ".join("C_Extension='%s'" % e for e in exts),
                         sql)
            rc, theirs, err = isql_list(env, db, sql)
            check(rc == 0, "isql-fb runs %s: %s" % (sql, err))
            check(ours == sorted(theirs), "rows of %s differ:\n%s\n%s" % (what, ours[:3], sorted(theirs)[:3]))
            if "--stat" in options:
                check(len(ours) == 1, "%s: one row of aggregates" % what)
            elif not any(o in ("--int", "--int64", "--float", "--text", "--time", "--location", "--extension",
                               "--visibility") for o in options):
                check(len(ours) == 30, "%s: every record" % what)
            else:
                check(0 < len(ours) < 30, "%s: some records, not all (%d)" % (what, len(ours)))
            rc, _, err = isql_list(env, db, "SET PLANONLY ON;\n" + sql)
            check(rc == 0 and "PLAN" in subprocess.run(
                ["isql-fb", "-q", "-ch", "UTF8", "-user", "ORVEL", db], input="SET PLANONLY ON;\n" + sql + ";\n",
                env=env, capture_output=True, text=True, timeout=120).stdout, "plan of " + sql)
        check_counts(env, db)
        rc, views, err = isql_list(env, db, "SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME STARTING WITH "
                                            "'DYN_VIEW_'")
        check(views == [["0"]], "the extension view lives only while its condition does: %s" % views)
        check_period_bounds(env)
        # Refusals: an unknown statistic and an unknown column, nothing printed as a row.
        for args, code in ((["--stat", "5", "C_FileID"], 1), (["C_NoSuchColumn"], 2),
                           (["--int", "C_Title", "0", "1", "C_FileID"], 2),
                           (["--int", "C_TrackNr", "2", "null", "C_FileID"], 2),
                           (["--int", "C_TrackNr", "0", "'); DROP TABLE T_Files; --", "C_FileID"], 2),
                           (["--int64", "C_TrackNr", "0", "4294967296", "C_FileID"], 2),
                           (["--float", "C_Bitrate", "0", "fast", "C_FileID"], 2),
                           (["--text", "C_Tempo", "0", "0", "fast", "C_FileID"], 2),
                           (["--text", "C_VolumeSerial", "0", "0", "12 OR 1=1", "C_FileID"], 2),
                           (["--text", "C_Title", "0", "0", "null", "C_FileID"], 2),
                           (["--text", "Path", "12", "0", "/a/b", "C_FileID"], 2),
                           (["--time", "C_CreationTime", "0", "4", "2007-02-10", "C_FileID"], 2),
                           (["--time", "C_CreationTime", "0", "0", "2007-02-30", "C_FileID"], 2),
                           (["--time", "C_CreationTime", "0", "0", "null", "C_FileID"], 2),
                           (["--time", "C_Title", "0", "0", "2007-02-10", "C_FileID"], 2)):
            q = subprocess.run([TOOL, "query"] + args, env=env, capture_output=True, text=True, timeout=120)
            check(q.returncode == code and not q.stdout, "query %s refused: %d %s" % (args, q.returncode, q.stdout))
        rc, rows, err = isql_list(env, db, "SELECT COUNT(*) FROM T_Files")
        check(rc == 0 and rows == [["30"]], "the records are all there after the refusals: %s %s" % (rows, err))
        check("unknown stat type" in subprocess.run([TOOL, "query", "--stat", "5", "C_FileID"], env=env,
                                                    capture_output=True, text=True, timeout=120).stderr,
              "statistic 5 names its fault")
    if failures:
        sys.exit(1)
    print("all column queries agree with isql-fb")


if __name__ == "__main__":
    main()
