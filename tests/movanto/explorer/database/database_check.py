#!/usr/bin/env python3
"""The media database in the explorer beside isql-fb. Test files made by ffmpeg, ImageMagick and
sox are recorded by movanto-mediadb's scan (about 2,000 of them, most in bulk folders, their songs
tagged by ffmpeg); isql-fb then gives them media kinds, tags, users, flags and categories. Each level of the tree that explorerdemo lists equals isql-fb's SELECT ... GROUP BY
under the node's condition, a group's files its rows; two folders "Fotos" list as "Fotos" and
"Fotos (2)"; hidden files, other users' files and special folders are listed nowhere; the quick
search equals isql-fb's CONTAINING over the nine columns, and a search for an SQL text finds only
the row holding it and changes nothing."""
import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "woxdba"))
DEMO, MEDIADB = sys.argv[1], sys.argv[2]
sys.argv = [sys.argv[0], MEDIADB]  # the helpers below read the tool from here

from outside_check import check, env_for, failures, login  # noqa: E402
from query_check import isql_list  # noqa: E402

UNKNOWN = "<unknown value>"
ROOT_VOLUME = ""  # the name the scan gave the volume of the test files, read in main
INJECTION = "x'; DELETE FROM T_Files; --"

# name: (folder, artist, album, genre, year)
MUSIC = {"a.mp3": ("Musik/Rock", "Anna", "Erste", "Rock", 2019), "b.mp3": ("Musik/Rock", "Anna", "Zweite", "Rock", 2020),
         "c.mp3": ("Backup/Rock", "Bert", "Erste", "Rock", 2020), "d.mp3": ("Musik/Jazz", "Bert", None, "Jazz", None),
         "e.mp3": ("Musik/Jazz", None, None, None, 2021)}
PHOTOS = {"p1.jpg": ("Fotos", 2019), "p2.jpg": ("Fotos", 2020), "p3.jpg": ("Archiv/Fotos", 2020),
          "hidden.jpg": ("Fotos", 2020), "stranger.jpg": ("Fotos", 2020), "special.jpg": ("special", 2020)}
VIDEOS = {"v1.avi": ("Video", "Rock"), "v2.avi": ("Video/Ferien", None)}
OTHERS = {"l1.slq": "Listen", "a1.alb": "Alben"}
KINDS = {"mp3": 1, "avi": 2, "jpg": 4, "slq": 8, "alb": 4}
# The bulk: songs tagged by ffmpeg with one of twelve (genre, artist, album) sets, photos of ten
# folders whose years isql-fb sets per folder, videos of five folders.
BULK_FILES = 1980
BULK_GENRES, BULK_ARTISTS, BULK_ALBUMS = ("Pop", "Folk"), ("Carla", "Dario", "Emil"), ("Nord", "Sued")
BULK_PHOTO_FOLDERS, BULK_VIDEO_FOLDERS = 10, 5


def bulk_photo_year(folder):
    return 2010 + folder % 5


def run(args, env, **kw):
    return subprocess.run(args, env=env, capture_output=True, text=True, timeout=120, **kw)


def make_files(root):
    tmp = os.path.join(root, "made")
    os.makedirs(tmp)
    subprocess.run(["ffmpeg", "-v", "error", "-f", "lavfi", "-i", "sine=frequency=440:duration=0.2", "-y",
                    os.path.join(tmp, "x.mp3")], check=True)
    subprocess.run(["ffmpeg", "-v", "error", "-f", "lavfi", "-i", "testsrc=size=64x48:rate=5:duration=0.4", "-y",
                    os.path.join(tmp, "x.avi")], check=True)
    subprocess.run(["convert", "-size", "16x12", "gradient:red-blue", os.path.join(tmp, "x.jpg")], check=True)
    subprocess.run(["sox", "-n", "-r", "8000", os.path.join(tmp, "x.wav"), "synth", "0.1", "sine", "300"], check=True)
    placed = {}

    def put(name, folder, source):
        path = os.path.join(root, "media", folder, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        shutil.copyfile(source, path)
        with open(path, "ab") as f:  # distinct sizes
            f.write(b"\0" * (len(placed) + 1))
        placed[name] = path

    for name, (folder, *_rest) in MUSIC.items():
        put(name, folder, os.path.join(tmp, "x.mp3"))
    for name, (folder, _year) in PHOTOS.items():
        put(name, folder, os.path.join(tmp, "x.jpg"))
    for name, (folder, _genre) in VIDEOS.items():
        put(name, folder, os.path.join(tmp, "x.avi"))
    for name, folder in OTHERS.items():
        put(name, folder, os.path.join(tmp, "x.wav"))
    songs = []
    for genre in BULK_GENRES:
        for artist in BULK_ARTISTS:
            for album in BULK_ALBUMS:
                song = os.path.join(tmp, "%s-%s-%s.mp3" % (genre, artist, album))
                subprocess.run(["ffmpeg", "-v", "error", "-i", os.path.join(tmp, "x.mp3"), "-c", "copy",
                                "-metadata", "genre=" + genre, "-metadata", "artist=" + artist,
                                "-metadata", "album=" + album, "-y", song], check=True)
                songs.append(song)
    for i in range(BULK_FILES):
        j = i // 3
        if i % 3 == 0:
            put("bulk%04d.mp3" % i, "Bulk/Musik/%02d" % (j % 8), songs[j % len(songs)])
        elif i % 3 == 1:
            put("bulk%04d.jpg" % i, "Bulk/Bilder/%02d" % (j % BULK_PHOTO_FOLDERS), os.path.join(tmp, "x.jpg"))
        else:
            put("bulk%04d.avi" % i, "Bulk/Clips/%02d" % (j % BULK_VIDEO_FOLDERS), os.path.join(tmp, "x.avi"))
    return placed


def quote(text):
    return "'" + text.replace("'", "''") + "'"


def moment(year):
    return "NULL" if year is None else str(year * 100000000000000 + 101000000000)


def tag_script(placed):
    lines = ["SET BAIL ON;"]
    for i, (ext, flags) in enumerate(sorted(KINDS.items()), 1):
        lines.append("UPDATE OR INSERT INTO T_Extension (C_ExtensionID, C_Extension, C_MediatypeFlags) "
                     "VALUES ((SELECT COALESCE(MAX(C_ExtensionID), 0) + %d FROM T_Extension WHERE C_Extension<>%s), "
                     "%s, %d) MATCHING (C_Extension);" % (i + 20, quote(ext), quote(ext), flags))
    names = {"T_Artist": set(), "T_Album": set(), "T_Genre": set()}
    for _f, artist, album, genre, _y in MUSIC.values():
        names["T_Artist"].add(artist), names["T_Album"].add(album), names["T_Genre"].add(genre)
    names["T_Genre"].add("Rock")
    for table, values in names.items():
        column = table[2:]
        for i, value in enumerate(sorted(v for v in values if v), 1):
            # Above the ids the scan gave the bulk songs' tags.
            lines.append("INSERT INTO %s (C_%sID, C_%s) VALUES (%d, %s);" % (table, column, column, 100 + i,
                                                                              quote(value)))

    def ref(table, value):
        return "NULL" if value is None else "(SELECT C_%sID FROM %s WHERE C_%s=%s)" % (table[2:], table, table[2:],
                                                                                       quote(value))

    def where(name):
        return ("C_RefFilenameID=(SELECT C_FilenameID FROM T_Filename WHERE C_Filename=%s) AND C_RefDirectoryID=("
                "SELECT C_DirectoryID FROM T_Directory WHERE C_Directory=%s)"
                % (quote(name), quote(os.path.dirname(placed[name]) + "/")))

    for name, (_f, artist, album, genre, year) in MUSIC.items():
        lines.append("UPDATE T_Files SET C_RefArtistID=%s, C_RefAlbumID=%s, C_RefGenreID=%s, C_MediaCreationTm=%s "
                     "WHERE %s;" % (ref("T_Artist", artist), ref("T_Album", album), ref("T_Genre", genre),
                                   moment(year), where(name)))
    for name, (_f, year) in PHOTOS.items():
        lines.append("UPDATE T_Files SET C_MediaCreationTm=%s WHERE %s;" % (moment(year), where(name)))
    for name, (_f, genre) in VIDEOS.items():
        lines.append("UPDATE T_Files SET C_RefGenreID=%s, C_MediaCreationTm=%s WHERE %s;"
                     % (ref("T_Genre", genre), moment(2018), where(name)))
    for folder in range(BULK_PHOTO_FOLDERS):
        directory = os.path.join(os.path.dirname(os.path.dirname(placed["bulk0001.jpg"])), "%02d" % folder) + "/"
        lines.append("UPDATE T_Files SET C_MediaCreationTm=%s WHERE C_RefDirectoryID=(SELECT C_DirectoryID FROM "
                     "T_Directory WHERE C_Directory=%s);" % (moment(bulk_photo_year(folder)), quote(directory)))
    lines.append("UPDATE T_Files SET C_Title=%s WHERE %s;" % (quote(INJECTION), where("v2.avi")))
    lines.append("UPDATE T_Files SET C_Comment='Strandtag' WHERE %s;" % where("p2.jpg"))
    # A photo in the volume's root folder.
    lines.append("INSERT INTO T_Filename (C_FilenameID, C_Filename) SELECT MAX(C_FilenameID) + 1000, 'root.jpg' "
                 "FROM T_Filename;")
    lines.append("INSERT INTO T_Files (C_FileID, C_RefFilenameID, C_RefDirectoryID, C_LastWriteTime, C_RefExtensionID, "
                 "C_FileFlags, C_Filesize) SELECT N.C_FilenameID + 1000, N.C_FilenameID, D.C_DirectoryID, 1, "
                 "E.C_ExtensionID, 0, 5 FROM "
                 "T_Filename N, T_Directory D, T_Extension E WHERE N.C_Filename='root.jpg' AND D.C_Directory='/' AND "
                 "E.C_Extension='jpg';")
    lines.append("UPDATE T_Files SET C_FileFlags=1 WHERE %s;" % where("hidden.jpg"))
    lines.append("INSERT INTO T_User (C_User) VALUES ('stranger');")
    lines.append("UPDATE T_Files SET C_RefUserID=(SELECT C_UserID FROM T_User WHERE C_User='stranger') WHERE %s;"
                 % where("stranger.jpg"))
    lines.append("UPDATE T_Directory SET C_DirectoryType=2 WHERE C_Directory=%s;"
                 % quote(os.path.dirname(placed["special.jpg"]) + "/"))
    # Categories: Urlaub (1) holds a photo directly, its child Strand (2) a video; Arbeit (3) a song.
    category = "(SELECT C_CategoryID FROM T_Category WHERE C_Category=%s)"
    for name, parent in (("Urlaub", None), ("Strand", "Urlaub"), ("Arbeit", None)):
        lines.append("INSERT INTO T_Category (C_Category, C_ParentID) VALUES (%s, %s);"
                     % (quote(name), category % quote(parent) if parent else "NULL"))
    for cname, name in (("Urlaub", "p1.jpg"), ("Urlaub", "p2.jpg"), ("Strand", "v1.avi"), ("Arbeit", "a.mp3")):
        lines.append("INSERT INTO T_CatAssign (C_RefCategoryID, C_RefFileID) SELECT %s, C_FileID FROM T_Files WHERE %s;"
                     % (category % quote(cname), where(name)))
    lines.append("COMMIT;")
    return "\n".join(lines) + "\n"


VISIBLE = ("FROM T_Files F JOIN T_Directory D ON D.C_DirectoryID=F.C_RefDirectoryID "
           "JOIN T_Volume V ON V.C_VolumeID=D.C_RefVolumeID JOIN T_Extension E ON E.C_ExtensionID=F.C_RefExtensionID "
           "JOIN T_Filename N ON N.C_FilenameID=F.C_RefFilenameID LEFT JOIN T_Artist A ON A.C_ArtistID=F.C_RefArtistID "
           "LEFT JOIN T_Album B ON B.C_AlbumID=F.C_RefAlbumID LEFT JOIN T_Genre G ON G.C_GenreID=F.C_RefGenreID "
           "WHERE F.C_RefUserID IS NULL AND bin_and(F.C_FileFlags,11)=0 AND D.C_DirectoryType=0 "
           "AND V.C_Location>0 AND V.C_Location<5")
KIND_SQL = {"Photos": "bin_and(E.C_MediatypeFlags,4)!=0", "Albums photo": "E.C_Extension='alb'",
            "Vidéos": "bin_and(E.C_MediatypeFlags,2)!=0", "Musique": "bin_and(E.C_MediatypeFlags,1)!=0",
            "Listes de lecture": "E.C_Extension='slq'"}
# grouping column: (group id expression, group name expression)
GROUPS = {"genre": ("F.C_RefGenreID", "G.C_Genre"), "artist": ("F.C_RefArtistID", "A.C_Artist"),
          "album": ("F.C_RefAlbumID", "B.C_Album"), "year": ("F.C_Year", "F.C_Year"),
          "folder": ("F.C_RefDirectoryID", "D.C_Directory")}
# node: (kind, levels)
NODES = [("Photos", "Année de création", ["year"]), ("Photos", "Dossier photo", ["folder"]),
         ("Albums photo", "Année de création", ["year"]), ("Albums photo", "Dossier albums photo", ["folder"]),
         ("Vidéos", "Année de création", ["year"]), ("Vidéos", "Dossier vidéo", ["folder"]),
         ("Vidéos", "Genres", ["genre"]), ("Musique", "Genres", ["genre", "artist", "album"]),
         ("Musique", "Artiste", ["artist", "album"]), ("Musique", "Albums", ["album"]),
         ("Musique", "Dossier musique", ["folder"]), ("Listes de lecture", "Dossier Playlists", ["folder"]),
         ("Listes de lecture", "Artiste", ["artist"]), ("Listes de lecture", "Année de création", ["year"]),
         ("Listes de lecture", "Genres", [])]
ROOT_ORDER = ["Photos", "Albums photo", "Vidéos", "Musique", "Listes de lecture"]
CHILDREN = {"Photos": ["Année de création", "Dossier photo", "Catégories"],
            "Albums photo": ["Année de création", "Dossier albums photo", "Catégories"],
            "Vidéos": ["Année de création", "Dossier vidéo", "Genres", "Catégories"],
            "Musique": ["Genres", "Artiste", "Albums", "Dossier musique", "Catégories"],
            "Listes de lecture": ["Dossier Playlists", "Artiste", "Année de création", "Genres", "Catégories"]}


def listing(env, *components):
    location = "db::\n" + "".join(c + "\n" for c in components)
    r = run([DEMO, "--list", location], env)
    check(r.returncode == 0, "explorerdemo lists %r: %s" % (components, r.stderr))
    rows = [line.split("\t") for line in r.stdout.splitlines() if line]
    # Files by their file name (column 3), containers by their name (column 1).
    return [(row[0], row[3] if row[0] == "1" else row[1]) for row in rows], rows


def folder_names(directories):
    """Group names of folders in row order: the last component, counted."""
    seen, names = {}, []
    for directory in directories:
        name = directory.rstrip("/").rsplit("/", 1)[-1]
        seen[name] = seen.get(name, 0) + 1
        names.append(name if seen[name] == 1 else "%s (%d)" % (name, seen[name]))
    return names


def walk(env, db, kind, node, levels, chosen, names):
    """Compares one level of a grouping (the groups chosen on the way down: their SQL tests and
    names) and every level below it."""
    cond = VISIBLE + " AND " + " AND ".join([KIND_SQL[kind]] + chosen)
    ours, _rows = listing(env, kind, node, *names)
    if not levels:
        rc, theirs, err = isql_list(env, db, "SELECT N.C_Filename " + cond)
        check(rc == 0, "isql-fb files of %s/%s: %s" % (kind, node, err))
        check(sorted(n for _k, n in ours) == sorted(r[0] for r in theirs) and all(k == "1" for k, _n in ours),
              "%s/%s %s files: ours %s, isql-fb %s" % (kind, node, chosen, ours, theirs))
        return
    ident, name = GROUPS[levels[0]]
    rc, theirs, err = isql_list(env, db, "SELECT %s, MIN(%s) %s GROUP BY %s" % (ident, name, cond, ident))
    check(rc == 0, "isql-fb groups of %s/%s: %s" % (kind, node, err))
    got = sorted(n for _k, n in ours)
    if levels[0] == "folder":
        # A volume's root folder is named after its volume: "root directory on  <volume> (<drive>)".
        want = sorted(n for n in folder_names([r[1] for r in theirs]) if n)
        roots = [n for n in got if n.startswith("root directory on  ")]
        check(len(roots) == sum(1 for r in theirs if r[1] == "/") and
              all(n.startswith("root directory on  %s (" % ROOT_VOLUME) and n.endswith(")") for n in roots),
              "%s/%s root folders: %s" % (kind, node, roots))
        got = [n for n in got if n not in roots]
    else:
        want = sorted(r[1] if r[0] else UNKNOWN for r in theirs)
    check(got == want, "%s/%s %s groups: ours %s, isql-fb %s" % (kind, node, chosen, ours, want))
    if levels[0] == "folder":
        check_folder_groups(env, db, cond, kind, node, names, [n for _k, n in ours], theirs)
        return
    for group_id, group_name in ((r[0], r[1] if r[0] else UNKNOWN) for r in theirs):
        test = "%s IS NULL" % ident if not group_id else "%s=%s" % (ident, group_id)
        walk(env, db, kind, node, levels[1:], chosen + [test], names + [group_name])


def check_folder_groups(env, db, cond, kind, node, names, groups, theirs):
    """Each folder group reached by its name lists its folder's files: a folder whose name is its
    own, by its rows; together the groups list every file of the node once."""
    base = [d.rstrip("/").rsplit("/", 1)[-1] for _i, d in theirs]
    rc, files, err = isql_list(env, db, "SELECT N.C_Filename, F.C_RefDirectoryID " + cond)
    check(rc == 0, "isql-fb files of %s/%s: %s" % (kind, node, err))
    listed = []
    for group in groups:
        got = listing(env, kind, node, *(names + [group]))[0]
        check(all(k == "1" for k, _n in got), "%s/%s/%s lists files only: %s" % (kind, node, group, got))
        listed += [n for _k, n in got]
        if group in base and base.count(group) == 1:
            ident = theirs[base.index(group)][0]
            want = sorted(f[0] for f in files if f[1] == ident)
            check(sorted(n for _k, n in got) == want,
                  "%s/%s/%s by its name: ours %s, isql-fb %s" % (kind, node, group, got, want))
    check(sorted(listed) == sorted(f[0] for f in files),
          "%s/%s: the groups list every file once: %s, isql-fb %s" % (kind, node, sorted(listed), files))


def check_folders(env, db):
    ours, _rows = listing(env, "Photos", "Dossier photo")
    names = sorted(n for _k, n in ours if n.startswith("Fotos"))
    check(names == ["Fotos", "Fotos (2)"], "two photo folders Fotos: %s" % names)
    files = []
    for name in names:
        files += [n for _k2, n in listing(env, "Photos", "Dossier photo", name)[0]]
    check(sorted(files) == ["p1.jpg", "p2.jpg", "p3.jpg"], "the Fotos folders' files: %s" % files)
    # "Archiv" holds no photo itself, only its folder "Archiv/Fotos" does: reached by that name,
    # nothing is listed (a path holding the name is not the folder of that name).
    inner = listing(env, "Photos", "Dossier photo", "Archiv")[0]
    check(inner == [], "a folder without photos of its own lists nothing: %s" % inner)


def check_categories(env):
    photos = [n for _k, n in listing(env, "Photos", "Catégories")[0]]
    videos = [n for _k, n in listing(env, "Vidéos", "Catégories")[0]]
    music = [n for _k, n in listing(env, "Musique", "Catégories")[0]]
    check(photos == ["Urlaub"] and videos == ["Urlaub"] and music == ["Arbeit"],
          "top-level categories per kind: %s %s %s" % (photos, videos, music))
    check([n for _k, n in listing(env, "Photos", "Catégories", "Urlaub")[0]] == ["p1.jpg", "p2.jpg"] or
          sorted(n for _k, n in listing(env, "Photos", "Catégories", "Urlaub")[0]) == ["p1.jpg", "p2.jpg"],
          "a photo category lists its photos and no sub-category without photos")
    urlaub = [(k, n) for k, n in listing(env, "Vidéos", "Catégories", "Urlaub")[0]]
    check(urlaub == [("2", "Strand")], "a category with videos only below it lists the sub-category: %s" % urlaub)
    strand = [n for _k, n in listing(env, "Vidéos", "Catégories", "Urlaub", "Strand")[0]]
    check(strand == ["v1.avi"], "the sub-category's video: %s" % strand)


def check_program_configuration(env):
    """The program's own explorer configuration lists the database's nodes as the engine does; its
    folders (kind 2) are typed "Dossier" where the engine leaves the type empty."""
    for components in ((), ("Vidéos", "Catégories", "Urlaub", "Strand")):
        location = "db::\n" + "".join(c + "\n" for c in components)
        r = run([DEMO, "--screen", "easy", "--list", location], env)
        _ours, plain = listing(env, *components)
        plain = [row[:2] + ["Dossier" if row[0] == "2" else row[2]] + row[3:] for row in plain]
        easy = [line.split("\t") for line in r.stdout.splitlines() if line]
        check(r.returncode == 0 and plain and [row[:len(plain[0])] for row in easy] == plain,
              "the program's configuration lists %r: %s %s, engine %s" % (components, easy, r.stderr, plain))


def check_hidden(env):
    """Hidden files, other users' files and files of special folders are listed nowhere."""
    photos = sorted(n for _k, n in listing(env, "Photos", "Année de création", "2020")[0])
    check(photos == ["p2.jpg", "p3.jpg"], "the visible photos of 2020: %s" % photos)
    folders = [n for _k, n in listing(env, "Photos", "Dossier photo")[0]]
    check("special" not in folders, "the special folder is not listed: %s" % folders)


def check_bulk(env):
    """The bulk's tags and years reached the tree (the walk alone would agree on missing ones)."""
    genres = [n for _k, n in listing(env, "Musique", "Genres")[0]]
    check(set(BULK_GENRES) <= set(genres), "the bulk songs' genres: %s" % genres)
    artists = [n for _k, n in listing(env, "Musique", "Genres", "Pop")[0]]
    check(sorted(artists) == sorted(BULK_ARTISTS), "the artists of Pop: %s" % artists)
    songs = listing(env, "Musique", "Genres", "Pop", "Carla", "Nord")[0]
    check(len(songs) == len([i for i in range(0, BULK_FILES, 3) if (i // 3) % 12 == 0]),
          "Pop/Carla/Nord holds its songs: %d" % len(songs))
    years = [n for _k, n in listing(env, "Photos", "Année de création")[0]]
    check({str(bulk_photo_year(f)) for f in range(BULK_PHOTO_FOLDERS)} <= set(years), "the bulk photos' years: %s" % years)


def check_search(env, db, placed):
    for text in ("Rock", "strand", "jpg", INJECTION, "ken'"):
        r = run([DEMO, "--search", text, "--max", "9999"], env)
        check(r.returncode == 0, "search %r: %s" % (text, r.stderr))
        lines = r.stdout.splitlines()
        check(lines and lines[0] == 'Rechercher : "%s"' % text, "description of %r: %s" % (text, lines[:1]))
        ours = sorted(l.split("\t")[0] for l in lines[1:])
        check(all(placed.get(l.split("\t")[0]) == l.split("\t")[1] for l in lines[1:] if l.split("\t")[0] != "root.jpg"),
              "full paths of %r: %s" % (text, lines[1:]))
        columns = ["A.C_Artist", "F.C_Title", "B.C_Album", "G.C_Genre", "D.C_Directory", "N.C_Filename", "F.C_Comment",
                   "E.C_Extension", "V.C_VolumeName"]
        cond = " OR ".join("%s CONTAINING %s" % (c, quote(text)) for c in columns)
        rc, theirs, err = isql_list(env, db, "SELECT N.C_Filename %s AND bin_and(E.C_MediatypeFlags,7)!=0 AND (%s)"
                                    % (VISIBLE, cond))
        check(rc == 0 and ours == sorted(t[0] for t in theirs), "search %r: ours %s, isql-fb %s %s"
              % (text, ours, theirs, err))
    r = run([DEMO, "--search", "mp3", "--max", "2"], env)
    check(len(r.stdout.splitlines()) == 3, "at most the maximum: %s" % r.stdout)
    r = run([DEMO, "--search", "mp3", "--max", "0"], env)
    check(r.returncode == 2 and not r.stdout, "a maximum of 0 is refused: %s" % r.stdout)


def main():
    with tempfile.TemporaryDirectory() as home:
        env = env_for(home)
        r = login(env)
        check(r.returncode == 0, "login: " + r.stderr)
        db = r.stdout.split("database ", 1)[-1].strip()
        placed = make_files(home)
        r = run([MEDIADB, "scan", os.path.join(home, "media")], env)
        check(r.returncode == 0, "scan: %s %s" % (r.stdout, r.stderr))
        s = run(["isql-fb", "-q", "-ch", "UTF8", "-user", "ORVEL", db], env, input=tag_script(placed))
        check(s.returncode == 0 and not s.stderr, "tagging: " + s.stderr)
        rc, before, _ = isql_list(env, db, "SELECT COUNT(*) FROM T_Files")
        global ROOT_VOLUME
        rc, volume, _ = isql_list(env, db, "SELECT V.C_VolumeName FROM T_Directory D JOIN T_Volume V ON "
                                  "V.C_VolumeID=D.C_RefVolumeID WHERE D.C_Directory='/'")
        ROOT_VOLUME = volume[0][0] if volume and volume[0] else ""

        check_program_configuration(env)
        root = [n for _k, n in listing(env)[0]]
        check(root == ROOT_ORDER, "the five media kinds in order: %s" % root)
        for kind in ROOT_ORDER:
            children = [n for _k, n in listing(env, kind)[0]]
            check(children == CHILDREN[kind], "children of %s: %s" % (kind, children))
        for kind, node, levels in NODES:
            walk(env, db, kind, node, levels, [], [])
        check_folders(env, db)
        check_categories(env)
        check_hidden(env)
        check_bulk(env)
        check_search(env, db, placed)
        rc, after, _ = isql_list(env, db, "SELECT COUNT(*) FROM T_Files")
        check(before == after and before == [[str(len(placed) + 1)]], "the records are all there: %s %s" % (before, after))
    if failures:
        sys.exit(1)
    print("the database tree and its search agree with isql-fb")


if __name__ == "__main__":
    main()
