#!/usr/bin/env python3
"""The explorer's lists checked against find, stat and python on a tree made by real tools.

usage: outside_check.py EXPLORERDEMO

The tree: media files made by ffmpeg, ImageMagick and sox, copied into 40 folders to 3,000
files, with dot files, blanks, accents, a name that is not UTF-8, upper-case extensions, empty
files, a 5 GiB sparse file, times of 1960 and 2100, links to folders and a link loop.
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time

DEMO = sys.argv[1]
FAILURES = []


def fail(message):
    FAILURES.append(message)
    print("FAIL:", message)


def run(*args, env=None):
    e = dict(os.environ)
    e["TZ"] = "Europe/Paris"
    if env:
        e.update(env)
    out = subprocess.run([DEMO, *args], stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=e, check=True).stdout
    rows = []
    for line in out.split(b"\n"):
        if line:
            rows.append([unescape(field) for field in line.split(b"\t")])
    return rows


def unescape(field):
    out = bytearray()
    i = 0
    while i < len(field):
        c = field[i]
        if c == 0x5C and i + 1 < len(field):
            nxt = field[i + 1]
            out += {0x5C: b"\\", 0x74: b"\t", 0x6E: b"\n"}.get(nxt, bytes([c, nxt]))
            i += 2
            continue
        out.append(c)
        i += 1
    return bytes(out)


def find_names(folder, *expression):
    out = subprocess.run(["find", folder, "-mindepth", "1", "-maxdepth", "1", *expression, "-printf", "%f\\0"],
                         stdout=subprocess.PIPE, stderr=subprocess.DEVNULL).stdout
    return sorted(n for n in out.split(b"\0") if n)


# ---- the fold of the folder search and the comparison of the lines ---------------------------

def folded(name):
    """Upper-case fold of the decoded characters; a stray byte is 0xDC00 + byte."""
    text = name.decode("utf-8", errors="surrogateescape")
    out = []
    for ch in text:
        cp = ord(ch)
        if 0xDC80 <= cp <= 0xDCFF:  # surrogateescape keeps the byte as 0xDC00 + byte
            out.append(cp)
            continue
        up = ch.upper()
        out.append(ord(up) if len(up) == 1 else cp)
    return out


def sign(a, b):
    return (a > b) - (a < b)


def compare(a, b, column):
    """The order of two listed rows (kind, c1..c7, location) by the explorer's rules."""
    ka, kb = int(a[0]), int(b[0])
    folder_a, folder_b = ka == 2, kb == 2
    drive_a, drive_b = ka in (3, 4, 5, 7), kb in (3, 4, 5, 7)
    name_a, name_b = a[3], b[3]
    if column == 4:
        if drive_a != drive_b:
            return -1 if drive_a else 1
        if folder_a != folder_b:
            return -1 if folder_a else 1
        if drive_a or folder_a:
            name_a, name_b = a[4], b[4]
        return sign(folded(name_a), folded(name_b))
    if folder_a != folder_b:
        return -1 if folder_a else 1
    if column in (2, 5) and folder_a:
        return sign(folded(name_a), folded(name_b))
    if column == 2:
        # The extension from the last dot of the name (a dot file is all extension).
        ext = lambda row: row[3][row[3].rfind(b"."):].upper() if b"." in row[3] else b""
        return sign(ext(a), ext(b))
    if column == 5:
        size = lambda row: int(row[5].replace(b",", b"") or b"0")
        return sign(size(a), size(b))
    if column == 6:
        return sign(row_time(a), row_time(b))
    return 0


def row_time(row):
    text = row[6].decode()
    if not text:
        return 0
    return time.mktime(time.strptime(text, "%d/%m/%Y %H:%M:%S"))


# ---- the tree ----------------------------------------------------------------------------------

def make_sounds(folder):
    made = []
    for ext in ("wav", "flac", "ogg"):
        path = os.path.join(folder, "tone." + ext)
        subprocess.run(["sox", "-n", "-r", "8000", "-c", "1", path, "synth", "0.1", "sine", "440"], check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        made.append(path)
    return made


def build_tree(root):
    source = os.path.join(root, "source")
    os.makedirs(source)
    media = []
    ff = ["ffmpeg", "-y", "-loglevel", "error", "-f", "lavfi", "-i", "testsrc=duration=0.2:size=64x48:rate=10"]
    for name, codec in (("clip.avi", ["-c:v", "mpeg4"]), ("clip.mp4", ["-c:v", "mpeg4"]),
                        ("clip.mts", ["-c:v", "mpeg2video", "-f", "mpegts"])):
        path = os.path.join(source, name)
        subprocess.run(ff + codec + [path], check=True)
        media.append(path)
    for name, what in (("picture.jpg", "gradient:red-blue"), ("picture.png", "plasma:"), ("picture.tif", "xc:green")):
        path = os.path.join(source, name)
        subprocess.run(["convert", "-size", "16x12", what, path], check=True)
        media.append(path)
    media += make_sounds(source)

    tree = os.path.join(root, "tree")
    os.makedirs(tree)
    names = ["Holiday", "été 2009", "with blank", ".hidden", "UPPER", "a_b", "ab", "Zeta", "mixed.Case"]
    folders = []
    for i in range(40):
        folder = os.path.join(tree, "%s %02d" % (names[i % len(names)], i))
        os.makedirs(folder)
        folders.append(folder)
    count = 0
    i = 0
    while count < 3000:
        folder = folders[i % 40]
        src = media[i % len(media)]
        base, ext = os.path.splitext(os.path.basename(src))
        variants = [ext, ext.upper()]
        target = os.path.join(folder, "%s %04d%s" % (base, i, variants[i % 2]))
        shutil.copyfile(src, target)
        count += 1
        i += 1
    special = folders[0]
    open(os.path.join(special, ".dotfile"), "w").close()
    open(os.path.join(special, "empty.avi"), "w").close()
    open(os.path.join(special, "no extension"), "w").close()
    open(os.path.join(special, "café crème.MPG"), "w").close()
    with open(os.path.join(special.encode(), b"latin1-\xe9t\xe9.wav"), "wb") as f:
        f.write(b"x" * 10)
    with open(os.path.join(special, "sparse.mts"), "wb") as f:
        f.truncate(5 * 1024 ** 3)
    os.makedirs(os.path.join(special, "sub folder", "deeper"))
    os.makedirs(os.path.join(special, ".svn"))
    old = os.path.join(special, "old.avi")
    new = os.path.join(special, "future.avi")
    open(old, "w").close()
    open(new, "w").close()
    paris = dict(os.environ, TZ="Europe/Paris")
    subprocess.run(["touch", "-d", "1960-03-01 12:00:00", old], check=True, env=paris)
    subprocess.run(["touch", "-d", "2100-06-15 08:30:00", new], check=True, env=paris)
    os.symlink(folders[1], os.path.join(special, "link to folder"))
    os.symlink("loop", os.path.join(special, "loop"))
    return tree, folders


# ---- checks ------------------------------------------------------------------------------------

def check_folder(folder):
    rows = run("--list", "fs::" + folder)
    names = sorted(r[3] for r in rows)
    expected = find_names(folder)
    if names != expected:
        fail("%s: names %s differ from find's %s" % (folder, set(names) ^ set(expected), ""))
    os.environ["TZ"] = "Europe/Paris"
    time.tzset()
    for r in rows:
        path = os.path.join(folder.encode(), r[3])
        if int(r[0]) != 1 or os.path.islink(path):
            continue
        st = os.stat(path)
        size = int(subprocess.run(["stat", "-c", "%s", path], stdout=subprocess.PIPE, check=True).stdout)
        if int(r[5].replace(b",", b"")) != size:
            fail("%r: size %r, stat says %d" % (path, r[5], size))
        if r[5] != "{:,}".format(size).encode():
            fail("%r: size text %r" % (path, r[5]))
        mtime = int(subprocess.run(["stat", "-c", "%Y", path], stdout=subprocess.PIPE, check=True).stdout)
        when = time.strftime("%d/%m/%Y %H:%M:%S", time.localtime(mtime)).encode()
        if r[6] != when:
            fail("%r: date %r, python says %r" % (path, r[6], when))
        if r[4] != os.path.splitext(r[3])[0] and not r[3].startswith(b"."):
            fail("%r: name column %r" % (path, r[4]))
    for column in (2, 4, 5, 6):
        ordered = run("--list", "fs::" + folder, "--sort", str(column))
        if sorted(r[3] for r in ordered) != names:
            fail("%s: sorting by %d lost lines" % (folder, column))
        for a, b in zip(ordered, ordered[1:]):
            if compare(a, b, column) > 0:
                fail("%s: by column %d %r comes before %r" % (folder, column, a[3], b[3]))
                break
    if all(n.isascii() for n in names):
        ordered = [r[3] for r in run("--list", "fs::" + folder, "--sort", "4")]
        dirs = [r[3] for r in rows if r[0] == b"2"]
        files = [r[3] for r in rows if r[0] != b"2"]
        sort_f = lambda items: subprocess.run(["sort", "-f"], input=b"\n".join(items) + b"\n",
                                              stdout=subprocess.PIPE, env={"LC_ALL": "C"}).stdout.split(b"\n")[:-1]
        want = (sort_f(dirs) if dirs else []) + (sort_f(files) if files else [])
        if [n.upper() for n in ordered] != [n.upper() for n in want]:
            fail("%s: column 4 order differs from sort -f" % folder)
    return rows


def check_filters(folder):
    got = sorted(r[3] for r in run("--list", "fs::" + folder, "--flags", "7", "--ext", ".avi,.mpg"))
    want = find_names(folder, "(", "-xtype", "d", "-o", "-iname", "*.avi", "-o", "-iname", "*.mpg", ")")
    if got != want:
        fail("%s: flags 7 {.avi,.mpg}: %s" % (folder, set(got) ^ set(want)))
    got = sorted(r[3] for r in run("--list", "fs::" + folder, "--flags", "8", "--exclude", "."))
    want = find_names(folder, "-xtype", "d", "!", "-name", ".*")
    if got != want:
        fail("%s: folders by name without '.': %s" % (folder, set(got) ^ set(want)))


def check_drives(root):
    for name in ("cd", "usb", "net"):
        os.makedirs(os.path.join(root, "mnt", name))
    mnt = os.path.join(root, "mnt")
    info = os.path.join(root, "mountinfo")
    with open(info, "w") as f:
        f.write("20 1 8:1 / / rw,relatime shared:1 - ext4 /dev/vda rw\n")
        f.write("21 20 0:5 / /proc rw - proc proc rw\n")
        f.write("this line is not a mount\n")
        f.write("22 20 11:0 / %s/cd ro - iso9660 LABEL=MYDISC ro\n" % mnt)
        f.write("23 20 8:17 / %s/usb rw - vfat /dev/sdb1 rw\n" % mnt)
        f.write("24 20 0:50 / %s/net rw - nfs4 server:/export rw\n" % mnt)
    rows = run("--list", "fs::", env={"MOVANTO_MOUNTINFO": info})
    got = [(r[0], r[1]) for r in rows]
    want = [(b"3", b"/"), (b"7", (mnt + "/cd").encode()), (b"3", (mnt + "/usb").encode()),
            (b"4", (mnt + "/net").encode())]
    if got != want:
        fail("drives from the test table: %s" % got)
    for r in rows:
        if r[7] != r[1] + (b"" if r[1].endswith(b"/") else b"/"):
            fail("drive %r: column 7 %r" % (r[1], r[7]))
        if r[8] != b"fs::" + r[1] + (b"" if r[1].endswith(b"/") else b"/"):
            fail("drive %r: location %r" % (r[1], r[8]))

    # The real table: the mount points of real file systems that are folders.
    virtual = {"proc", "sysfs", "devtmpfs", "devpts", "cgroup", "cgroup2", "securityfs", "pstore", "bpf", "tracefs",
               "debugfs", "mqueue", "hugetlbfs", "configfs", "fusectl", "autofs", "binfmt_misc", "efivarfs",
               "rpc_pipefs", "nsfs", "selinuxfs", "squashfs", "fuse.gvfsd-fuse", "fuse.portal", "tmpfs", "ramfs"}
    under = lambda p, top: p == top or p.startswith(top + "/")
    expected = []
    with open("/proc/self/mountinfo") as f:
        for line in f:
            fields = line.split()
            if " - " not in line:
                continue
            point = fields[4].encode().decode("unicode_escape")
            fstype = line.split(" - ")[1].split()[0]
            if fstype in virtual or any(under(point, t) for t in ("/proc", "/sys", "/dev")):
                continue
            if under(point, "/run") and not under(point, "/run/media"):
                continue
            if not os.path.isdir(point) or point in expected:
                continue
            expected.append(point)
    if "/" not in expected:
        expected.insert(0, "/")
    listed = [r[1].decode() for r in run("--list", "fs::")]
    if sorted(listed) != sorted(expected):
        fail("drives %s, python's parse of mountinfo %s" % (listed, expected))


def check_links_and_tree(tree, folders):
    special = folders[0]
    link = os.path.join(special, "link to folder")
    target = subprocess.run(["readlink", "-f", link], stdout=subprocess.PIPE, check=True).stdout.strip()
    rows = run("--list", "fs::" + link)
    if sorted(r[3] for r in rows) != find_names(target.decode()):
        fail("the link lists other names than its folder")
    if rows and not all(r[8] == b"fs::" + target + b"/" for r in rows if r[0] == b"1"):
        fail("the link's files are not located in its folder: %r" % rows[0][8])
    run("--list", "fs::" + os.path.join(special, "loop"))  # ends, lists nothing

    location = os.path.join(special, "sub folder", "deeper")
    lines = run("--list", "fs::" + location + "/", "--tree")
    opened = [l[0] for l in lines if l[1] == b"+"]
    along = [b"\\"] + [l[3] for l in lines if l[1] == b"+"][1:]
    want_along = [os.path.basename(p).encode() for p in (tree, special, os.path.join(special, "sub folder"), location)]
    if any(l[2] == b"1" for l in lines):
        fail("the tree holds a file")
    if [a for a in along if a in want_along] != want_along:
        fail("the tree is not open along the location: %s" % along)
    depths = [int(l[0]) for l in lines]
    if len(opened) != len(set(opened)):
        fail("the tree opened two lines of one level: %s" % opened)
    if max(depths) != location.count("/") + 1 and max(depths) < 4:
        fail("the tree is not deep enough: %d" % max(depths))
    for l in lines:
        if l[1] == b"+" and l[2] == b"2":
            here = l[9][4:].rstrip(b"/")
            if not (location.encode() + b"/").startswith(here + b"/"):
                fail("the tree opened %r, off the location" % here)
    file_location = os.path.join(special, "empty.avi")
    lines = run("--list", "fs::" + file_location, "--tree")
    if any(l[2] == b"1" for l in lines):
        fail("the tree opened a file")


def main():
    for tool in ("ffmpeg", "convert", "sox", "find", "stat"):
        if not shutil.which(tool):
            print("missing", tool)
            return 1
    with tempfile.TemporaryDirectory() as root:
        tree, folders = build_tree(root)
        total = sum(len(find_names(f)) for f in folders)
        if total < 3000:
            fail("the tree holds %d entries" % total)
        for folder in [tree] + folders:
            rows = check_folder(folder)
            if folder == folders[0]:
                by_name = {r[3]: r for r in rows}
                for name, column, text in ((b"sparse.mts", 5, b"5,368,709,120"), (b"empty.avi", 5, b"0"),
                                           (b"old.avi", 6, b"01/03/1960 12:00:00"),
                                           (b"future.avi", 6, b"15/06/2100 08:30:00"),
                                           (b"latin1-\xe9t\xe9.wav", 5, b"10"), (b"link to folder", 0, b"2")):
                    if name not in by_name or by_name[name][column] != text:
                        fail("%r: column %d is %r, not %r" % (name, column, by_name.get(name, [None] * 9)[column], text))
        for folder in folders[:4]:
            check_filters(folder)
        check_drives(root)
        check_links_and_tree(tree, folders)
    print("%d failures" % len(FAILURES))
    return 1 if FAILURES else 0


if __name__ == "__main__":
    sys.exit(main())
