#!/usr/bin/env python3
"""movanto-mediadb scan beside Firebird's isql-fb and the system's own view of the files: a tree of
files made by ffmpeg and sox (quotes in names; refused: a file without extension, a name outside the code page, a name
differing only in case) is recorded;
T_Files, T_Filename, T_Directory, T_Volume equal the tree (sizes, FILETIMEs of os.stat, folder
texts relative to the mount root); T_VisualInfo and T_StreamInfo hold the picture sizes, aspect
ratios and lengths ffprobe and PIL read (none for a still); the tags mutagen wrote in ID3 (MP3, WAV) and Vorbis comments
(FLAC) are the file's title, artist, album, genre, comment and track as isql-fb reads them (a tag
over its column cut, one the code page cannot hold left out while the file is recorded); the
volume's location, file system and serial equal what findmnt, lsblk and statvfs report; a second
scan of the unchanged tree assigns only the last-write time; a file removed on disk gets
flag 8; gfix finds the database sound."""
import json
import os
import re
import subprocess
import sys
import tempfile

import PIL.Image
import mutagen.flac
import mutagen.id3
import mutagen.wave

from outside_check import check, env_for, failures, gfix_clean, login
from query_check import isql_list

TOOL = sys.argv[1]
EPOCH_AS_FILETIME = 116444736000000000


def filetime(path):
    return os.stat(path).st_mtime_ns // 100 + EPOCH_AS_FILETIME


def make_tree(top):
    os.makedirs(os.path.join(top, "Vacances", "2024", "O'Brien"))
    os.makedirs(os.path.join(top, "Musique"))
    subprocess.run(["ffmpeg", "-loglevel", "error", "-f", "lavfi", "-i", "testsrc=size=64x48:rate=5", "-t", "1",
                    os.path.join(top, "Vacances", "2024", "clip.avi")], check=True)
    subprocess.run(["ffmpeg", "-loglevel", "error", "-f", "lavfi", "-i", "testsrc=size=32x24", "-frames:v", "1",
                    os.path.join(top, "Vacances", "2024", "O'Brien", "photo d'été.jpg")], check=True)
    PIL.Image.new("RGB", (40, 30), (200, 10, 10)).save(os.path.join(top, "Vacances", "2024", "O'Brien", "carte.png"))
    subprocess.run(["sox", "-n", "-r", "8000", os.path.join(top, "Musique", "Tone.wav"), "synth", "0.2", "sine", "440"],
                   check=True)
    for name in ("L'été.mp3", "Piste.flac", "Kanji.flac"):
        subprocess.run(["ffmpeg", "-loglevel", "error", "-f", "lavfi", "-i", "sine=frequency=440:duration=0.3",
                        "-map_metadata", "-1", os.path.join(top, "Musique", name)], check=True)
    write_tags(os.path.join(top, "Musique"))
    # Refused, nothing stored: no extension, a name the catalogue's code page cannot hold, a name
    # that differs from a recorded one only in case.
    for name in ("notes", "\u540d\u524d.mp3", "tone.wav"):
        with open(os.path.join(top, "Musique", name), "w") as f:
            f.write("refused\n")


def write_tags(folder):
    """Tags written by mutagen: ID3 frames in the MP3 and in the WAV's "id3 " chunk, Vorbis comments
    in the FLAC files (an artist over the 250 characters of its column; a title the catalogue's code
    page cannot hold)."""
    mp3 = mutagen.id3.ID3()
    mp3.add(mutagen.id3.TIT2(encoding=3, text="L'été à Paris"))
    mp3.add(mutagen.id3.TPE1(encoding=3, text="O'Brien"))
    mp3.add(mutagen.id3.TALB(encoding=3, text="Vacances 2024"))
    mp3.add(mutagen.id3.TCON(encoding=3, text="Jazz"))
    mp3.add(mutagen.id3.TRCK(encoding=3, text="7/12"))
    mp3.add(mutagen.id3.COMM(encoding=3, lang="fra", desc="", text="Enregistré au bord de l'eau"))
    mp3.save(os.path.join(folder, "L'été.mp3"))
    wave = mutagen.wave.WAVE(os.path.join(folder, "Tone.wav"))
    wave.add_tags()
    wave.tags.add(mutagen.id3.TIT2(encoding=3, text="La 440"))
    wave.save()
    flac = mutagen.flac.FLAC(os.path.join(folder, "Piste.flac"))
    flac["TITLE"] = "Piste d'essai"
    flac["ARTIST"] = "x" * 300
    flac["GENRE"] = "Électro"
    flac["TRACKNUMBER"] = "3"
    flac.save()
    kanji = mutagen.flac.FLAC(os.path.join(folder, "Kanji.flac"))
    kanji["TITLE"] = "\u540d\u524d"
    kanji.save()


def expected_tags(folder):
    """[name, title, artist, album, genre, comment, track] of each tagged file, from mutagen reading
    the files back; texts over 250 characters cut there."""
    rows = []
    mp3 = mutagen.id3.ID3(os.path.join(folder, "L'été.mp3"))
    rows.append(["L'été.mp3", str(mp3["TIT2"]), str(mp3["TPE1"]), str(mp3["TALB"]), str(mp3["TCON"]),
                 str(mp3.getall("COMM")[0]), str(mp3["TRCK"]).split("/")[0]])
    wave = mutagen.wave.WAVE(os.path.join(folder, "Tone.wav"))
    rows.append(["Tone.wav", str(wave.tags["TIT2"]), "", "", "", "", ""])
    flac = mutagen.flac.FLAC(os.path.join(folder, "Piste.flac"))
    rows.append(["Piste.flac", flac["TITLE"][0], flac["ARTIST"][0][:250], "", flac["GENRE"][0], "",
                 flac["TRACKNUMBER"][0]])
    rows.append(["Kanji.flac", "", "", "", "", "", ""])
    return sorted(rows)


def expected_streams(path):
    """[C_HRes, C_VRes, C_AspectRatio, C_Streamlen] as ffprobe (and PIL for the pictures it made)
    read the file: the shown aspect ratio of the first video stream, the length in 100-ns units of
    anything but a still."""
    probe = json.loads(subprocess.run(["ffprobe", "-v", "error", "-show_entries",
                                       "format=duration,format_name:stream=codec_type,width,height,sample_aspect_ratio",
                                       "-of", "json", path], capture_output=True, text=True).stdout or "{}")
    video = [st for st in probe.get("streams", []) if st.get("codec_type") == "video" and st.get("width")]
    row = [None, None, None, None]
    if video:
        w, h = video[0]["width"], video[0]["height"]
        if path.endswith(".png"):
            w, h = PIL.Image.open(path).size
        num, _, den = video[0].get("sample_aspect_ratio", "1:1").partition(":")
        sar = int(num) / int(den) if num.isdigit() and den.isdigit() and int(num) and int(den) else 1.0
        row[:3] = [w, h, w * sar / h]
    fmt = probe.get("format", {})
    still = "image2" in fmt.get("format_name", "") or "_pipe" in fmt.get("format_name", "")
    if fmt.get("duration") not in (None, "N/A") and not still:
        row[3] = round(float(fmt["duration"]) * 10000000)
    return row


def same_streams(got, expected):
    hres, vres, aspect, length = got
    return ([int(hres) if hres else None, int(vres) if vres else None] == expected[:2] and
            (aspect == "" and expected[2] is None or aspect != "" and expected[2] is not None and
             abs(float(aspect) - expected[2]) < 1e-6) and (int(length) if length else None) == expected[3])


def mount_of(path):
    """findmnt's mount holding the path; None when no listed mount holds it (a process root that is
    no mount point, as in a chroot, where the platform takes "/" for the drive)."""
    out = subprocess.run(["findmnt", "-no", "TARGET,SOURCE,FSTYPE", "-T", path], capture_output=True, text=True).stdout
    fields = out.split()
    return tuple(fields[:3]) if len(fields) >= 3 else None


def expected_serial(target, source):
    uuid = subprocess.run(["blkid", "-s", "UUID", "-o", "value", source], capture_output=True, text=True).stdout.strip()
    if uuid and os.path.exists("/dev/disk/by-uuid/" + uuid):
        hexd = uuid.replace("-", "")
        if len(hexd) == 8:
            value = int(hexd, 16)
        elif len(hexd) == 16:
            value = int(hexd[8:], 16)
        else:
            value = 0
            for i in range(0, 32, 8):
                value ^= int(hexd[i:i + 8], 16)
    else:
        fsid = os.statvfs(target).f_fsid
        a, b = fsid & 0xFFFFFFFF, (fsid >> 32) & 0xFFFFFFFF
        value = a ^ (((b << 16) | (b >> 16)) & 0xFFFFFFFF)
    return value - (1 << 32) if value >= 1 << 31 else value


def main():
    with tempfile.TemporaryDirectory() as home, tempfile.TemporaryDirectory(dir=os.getcwd()) as tree:
        env = env_for(home)
        r = login(env)
        check(r.returncode == 0, "login: " + r.stderr)
        db = r.stdout.split("database ", 1)[-1].strip()
        tree = os.path.realpath(tree)
        make_tree(tree)
        mount = mount_of(tree)
        target, source, fstype = mount or ("/", None, None)
        root = target.rstrip("/") + "/"
        s = subprocess.run([TOOL, "scan", tree], env=env, capture_output=True, text=True, timeout=300)
        check(s.returncode == 1 and "recorded 7, missing 0, failed 3" in s.stdout and
              all(n in s.stderr for n in ("notes", "\u540d\u524d.mp3", "tone.wav")),
              "scan records seven files and names the three it refuses: %s %s" % (s.stdout, s.stderr))
        check("tags of %s not recorded" % os.path.join(tree, "Musique", "Kanji.flac") in s.stderr,
              "the tag the code page cannot hold is reported: " + s.stderr)
        rc, rows, err = isql_list(env, db, "SELECT N.C_Filename, D.C_Directory, F.C_Filesize, F.C_LastWriteTime, "
                                           "F.C_FileFlags FROM T_Files F JOIN T_Filename N ON N.C_FilenameID="
                                           "F.C_RefFilenameID JOIN T_Directory D ON D.C_DirectoryID=F.C_RefDirectoryID")
        check(rc == 0, "isql-fb reads the files: " + err)
        ours = sorted(rows)
        theirs = []
        for folder, _, names in os.walk(tree):
            for name in names:
                if "." not in name or name in ("\u540d\u524d.mp3", "tone.wav"):
                    continue
                path = os.path.join(folder, name)
                text = "/" + os.path.relpath(folder, root).strip("/") + "/"
                theirs.append([name, text.replace("//", "/"), str(os.path.getsize(path)), str(filetime(path)), "0"])
        check(ours == sorted(theirs), "files as isql-fb reads them equal the tree:\n%s\n%s" % (ours, sorted(theirs)))
        rc, rows, err = isql_list(env, db, "SELECT D.C_Directory || N.C_Filename, V.C_HRes, V.C_VRes, "
                                           "V.C_AspectRatio, S.C_Streamlen FROM T_Files F JOIN T_Filename N ON "
                                           "N.C_FilenameID=F.C_RefFilenameID JOIN T_Directory D ON D.C_DirectoryID="
                                           "F.C_RefDirectoryID LEFT JOIN T_VisualInfo V ON V.C_RefFileID=F.C_FileID "
                                           "LEFT JOIN T_StreamInfo S ON S.C_RefFileID=F.C_FileID")
        check(rc == 0 and len(rows) == 7, "isql-fb reads the streams: %s %s" % (rows, err))
        for row in rows:
            expected = expected_streams(root + row[0][1:])
            check(same_streams(row[1:], expected), "streams of %s: %s, ffprobe %s" % (row[0], row[1:], expected))
        rc, rows, err = isql_list(env, db, "SELECT N.C_Filename, F.C_Title, A.C_Artist, L.C_Album, G.C_Genre, "
                                           "F.C_Comment, F.C_TrackNr FROM T_Files F JOIN T_Filename N ON "
                                           "N.C_FilenameID=F.C_RefFilenameID LEFT JOIN T_Artist A ON "
                                           "A.C_ArtistID=F.C_RefArtistID LEFT JOIN T_Album L ON L.C_AlbumID="
                                           "F.C_RefAlbumID LEFT JOIN T_Genre G ON G.C_GenreID=F.C_RefGenreID "
                                           "WHERE N.C_Filename IN ('L''été.mp3', 'Tone.wav', 'Piste.flac', "
                                           "'Kanji.flac')")
        check(rc == 0 and sorted(rows) == expected_tags(os.path.join(tree, "Musique")),
              "tags as isql-fb reads them equal mutagen's:\n%s\n%s" % (sorted(rows),
                                                                       expected_tags(os.path.join(tree, "Musique"))))
        rc, rows, err = isql_list(env, db, "SELECT C_Location, C_FilesystemName, C_VolumeSerial, C_Drive FROM T_Volume")
        if mount:
            removable = subprocess.run(["lsblk", "-no", "RM", source], capture_output=True, text=True).stdout.strip()
            location = "2" if removable == "1" else "1"
            check(rows == [[location, fstype, str(expected_serial(target, source)), root]],
                  "the volume as findmnt, lsblk and statvfs see it: %s (%s %s %s)" % (rows, fstype, source, removable))
        else:
            print("no listed mount holds the tree: the volume row is not compared with findmnt")
            check(len(rows) == 1 and rows[0][3] == "/", "one volume at the root: %s" % rows)
        # The extension table as the tool lists it and as isql-fb reads it.
        listed = sorted(l.split("\t")[:2] for l in subprocess.run([TOOL, "extensions"], env=env, capture_output=True,
                                                                   text=True).stdout.splitlines())
        check(listed == sorted(isql_list(env, db, "SELECT C_ExtensionID, C_Extension FROM T_Extension")[1]) and
              ["avi", "jpg", "wav"] == sorted({e for _, e in listed} & {"avi", "jpg", "wav"}),
              "extensions listed: %s" % listed)
        # Every parent folder has its row, each one pointing at its parent.
        rc, rows, err = isql_list(env, db, "SELECT C.C_Directory, P.C_Directory FROM T_Directory C LEFT JOIN "
                                           "T_Directory P ON P.C_DirectoryID=C.C_RefParentDirID")
        for child, parent in rows:
            if child == "/":
                check(parent == "", "the root folder has no parent")
            else:
                check(parent == child[:child.rstrip("/").rfind("/") + 1], "parent of %s is %s" % (child, parent))

        # A second scan of the unchanged tree: only the last-write times are assigned.
        trace = os.path.join(home, "trace.txt")
        s = subprocess.run([TOOL, "scan", "--trace", "4", trace, tree], env=env, capture_output=True, text=True,
                           timeout=300)
        with open(trace, errors="replace") as f:
            updates = [l for l in f if "UPDATE T_Files SET" in l]
        check(len(updates) == 7 and all(re.search(r"UPDATE T_Files SET C_LastWriteTime=\d+ WHERE C_FileID=\d+$", l)
                                        for l in updates) and
              not any("T_VisualInfo" in l or "T_StreamInfo" in l for l in open(trace, errors="replace")),
              "the second scan assigns the last-write time alone: %s" % updates)
        rc, rows, err = isql_list(env, db, "SELECT COUNT(*) FROM T_Files")
        check(rows == [["7"]], "no new records: %s" % rows)

        # Nothing is recorded below an excluded folder.
        excluded = os.path.join(tree, "Vacances", "2024")
        isql_list(env, db, "UPDATE T_Directory SET C_DirectoryFlags=32 WHERE C_Directory='%s';\nCOMMIT;\n"
                  "SELECT 1 FROM RDB$DATABASE" % ("/" + os.path.relpath(excluded, root).strip("/") + "/").replace("'", "''"))
        with open(os.path.join(excluded, "new.avi"), "w") as f:
            f.write("new")
        s = subprocess.run([TOOL, "scan", tree], env=env, capture_output=True, text=True, timeout=300)
        check("new.avi not recorded: 0x80000016" in s.stderr, "below an excluded folder: " + s.stderr)
        check(isql_list(env, db, "SELECT COUNT(*) FROM T_Filename WHERE C_Filename='new.avi'")[1] == [["0"]],
              "nothing of the refused file is stored")
        os.remove(os.path.join(excluded, "new.avi"))
        isql_list(env, db, "UPDATE T_Directory SET C_DirectoryFlags=0;\nCOMMIT;\nSELECT 1 FROM RDB$DATABASE")

        # A file removed on disk is marked missing.
        os.remove(os.path.join(tree, "Musique", "Tone.wav"))
        s = subprocess.run([TOOL, "scan", tree], env=env, capture_output=True, text=True, timeout=300)
        check("missing 1" in s.stdout, "the removed file is found missing: " + s.stdout + s.stderr)
        rc, rows, err = isql_list(env, db, "SELECT N.C_Filename, F.C_FileFlags FROM T_Files F JOIN T_Filename N ON "
                                           "N.C_FilenameID=F.C_RefFilenameID WHERE bin_and(F.C_FileFlags, 8)=8")
        check(rows == [["Tone.wav", "8"]], "flag 8 on the removed file only: %s" % rows)
        # Stream markers out of order: refused by the write before anything is written, and by the
        # schema's trigger against stored values, with the message isql-fb gets for the same values.
        clip = os.path.join(tree, "Vacances", "2024", "clip.avi")
        q = subprocess.run([TOOL, "stream", clip, "--start", "0", "--in", "100", "--out", "50"], env=env,
                           capture_output=True, text=True, timeout=120)
        check(q.returncode == 1 and "invalid out marker" in q.stderr, "markers out of order: " + q.stderr)
        q = subprocess.run([TOOL, "stream", clip, "--out", "50"], env=env, capture_output=True, text=True, timeout=120)
        check(q.returncode == 0, "an out marker alone: " + q.stderr)
        q = subprocess.run([TOOL, "stream", clip, "--in", "100"], env=env, capture_output=True, text=True, timeout=120)
        r = subprocess.run(["isql-fb", "-q", "-ch", "UTF8", "-user", "ORVEL", db], env=env, capture_output=True,
                           text=True, input="UPDATE T_StreamInfo SET C_InMarker=100;\n", timeout=120)
        check(q.returncode == 1 and "E_INVAL_OUT_MARKER" in q.stderr and "E_INVAL_OUT_MARKER" in r.stderr,
              "the trigger refuses an in marker after the stored out marker: %s | %s" % (q.stderr, r.stderr))
        check(isql_list(env, db, "SELECT C_InMarker, C_OutMarker FROM T_StreamInfo S JOIN T_Files F ON "
                                 "F.C_FileID=S.C_RefFileID JOIN T_Filename N ON N.C_FilenameID=F.C_RefFilenameID "
                                 "WHERE N.C_Filename='clip.avi'")[1] == [["", "50"]],
              "nothing of the refused writes is stored")
        gfix_clean(env, db)
    if failures:
        sys.exit(1)
    print("scan agrees with the tree and with isql-fb")


if __name__ == "__main__":
    main()
