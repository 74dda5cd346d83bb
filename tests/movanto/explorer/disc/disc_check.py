#!/usr/bin/env python3
"""Disc media in the explorer beside outside tools. A DVD-Video folder written by dvdauthor from
`ffmpeg -target pal-dvd` clips (titleset 1 with a menu and a title in two part files, titleset 2):
lsdvd reads two titles, and explorerdemo lists "Film 01" with the stat sizes of VTS_01_1 and
VTS_01_2 summed and "Film 02"; on a volume labelled MYDISC (a mountinfo line, read-only files)
"MYDISC Film 01". An AVCHD card (PRIVATE/AVCHD/BDMV/STREAM) with ffmpeg's 00000.MTS and 00001.MTS,
one grown to 3 GiB: two clips whose sizes are stat's. A camcorder BPAV/MEDIAPRO.XML: exactly the
existing clips inside BPAV that xmllint's //Component[@type="MP4"]/@uri names; malformed,
foreign-namespace and document-type profiles list nothing. Folders without a layout, link loops and
STREAM folders nested past the search depth list nothing and end."""
import ast
import os
import subprocess
import sys
import tempfile

DEMO = sys.argv[1]
failures = []


def check(ok, what):
    if not ok:
        failures.append(what)
        print("FAIL:", what)


def run(args, env=None, **kw):
    return subprocess.run(args, env=env, capture_output=True, text=True, timeout=120, **kw)


def listing(folder, env=None):
    r = run([DEMO, "--list", "vb::" + folder], env)
    check(r.returncode == 0, "explorerdemo lists %s: %s" % (folder, r.stderr))
    rows = [line.split("\t") for line in r.stdout.splitlines() if line]
    return rows


def sizes_of(folder, env=None):
    """(name, size) of each listed element; the size read through --sort's size column would be
    rounded, so the names come from the list and the sizes from explorerdemo --sizes."""
    r = run([DEMO, "--list", "vb::" + folder, "--bytes"], env)
    check(r.returncode == 0, "explorerdemo --bytes %s: %s" % (folder, r.stderr))
    return [tuple(line.rsplit("\t", 1)) for line in r.stdout.splitlines() if line]


def make_dvd(root):
    work = os.path.join(root, "work")
    os.makedirs(work)
    for name, source in (("a.mpg", "testsrc"), ("b.mpg", "testsrc2")):
        subprocess.run(["ffmpeg", "-v", "error", "-f", "lavfi", "-i", "%s=size=720x576:rate=25:duration=1" % source,
                        "-f", "lavfi", "-i", "sine=duration=1", "-target", "pal-dvd", "-y", os.path.join(work, name)],
                       check=True)
    with open(os.path.join(work, "dvd.xml"), "w") as f:
        f.write('<dvdauthor dest="%s"><vmgm/>'
                '<titleset><menus><pgc><vob file="a.mpg"/><post>jump title 1;</post></pgc></menus>'
                '<titles><pgc><vob file="a.mpg"/><vob file="b.mpg"/></pgc></titles></titleset>'
                '<titleset><titles><pgc><vob file="b.mpg"/></pgc></titles></titleset></dvdauthor>'
                % os.path.join(root, "disc"))
    env = dict(os.environ, VIDEO_FORMAT="PAL")
    subprocess.run(["dvdauthor", "-x", "dvd.xml"], cwd=work, env=env, check=True, capture_output=True)
    ts = os.path.join(root, "disc", "VIDEO_TS")
    # A title's VOB is split into part files at a sector boundary, as on discs past 1 GiB.
    with open(os.path.join(ts, "VTS_01_1.VOB"), "rb") as f:
        data = f.read()
    cut = (len(data) // 2048 // 2) * 2048
    with open(os.path.join(ts, "VTS_01_1.VOB"), "wb") as f:
        f.write(data[:cut])
    with open(os.path.join(ts, "VTS_01_2.VOB"), "wb") as f:
        f.write(data[cut:])
    return os.path.join(root, "disc")


def check_dvd(root):
    disc = make_dvd(root)
    ts = os.path.join(disc, "VIDEO_TS")
    out = run(["lsdvd", "-Oy", disc]).stdout
    tracks = ast.literal_eval(out[out.index("{"):])["track"] if "{" in out else []
    check(len(tracks) == 2, "lsdvd reads two titles: %s" % tracks)
    size1 = sum(os.stat(os.path.join(ts, n)).st_size for n in ("VTS_01_1.VOB", "VTS_01_2.VOB"))
    size2 = os.stat(os.path.join(ts, "VTS_02_1.VOB")).st_size
    got = sizes_of(disc)
    check(got == [(" Film 01", str(size1)), (" Film 02", str(size2))], "the DVD's titles and sizes: %s, want %d %d"
          % (got, size1, size2))
    # The program's own explorer configuration lists the same titles.
    plain = listing(disc)
    r = run([DEMO, "--screen", "easy", "--list", "vb::" + disc])
    easy = [line.split("\t") for line in r.stdout.splitlines() if line]
    check(r.returncode == 0 and plain and [row[:len(plain[0])] for row in easy] == plain,
          "the program's configuration lists the DVD's titles: %s %s, engine %s" % (easy, r.stderr, plain))
    # The same from the VIDEO_TS folder itself.
    check([n for n, _s in sizes_of(ts)] == [" Film 01", " Film 02"], "the VIDEO_TS folder lists its titles")
    # On a read-only volume labelled MYDISC the names take the label.
    mountinfo = os.path.join(root, "mountinfo")
    with open(mountinfo, "w") as f:
        f.write("36 35 98:0 / %s ro,relatime - iso9660 LABEL=MYDISC ro\n" % disc)
    for name in os.listdir(ts):
        os.chmod(os.path.join(ts, name), 0o444)
    env = dict(os.environ, MOVANTO_MOUNTINFO=mountinfo)
    check([n for n, _s in sizes_of(disc, env)] == ["MYDISC Film 01", "MYDISC Film 02"],
          "titles after the label: %s" % sizes_of(disc, env))
    # A VOB whose name does not read as a title and part is not listed.
    other = os.path.join(root, "odd", "VIDEO_TS")
    os.makedirs(other)
    for name in ("VTS_X_1.VOB", "VTS_03_0.VOB"):
        with open(os.path.join(other, name), "wb") as f:
            f.write(b"\0" * 2048)
    check(sizes_of(os.path.dirname(other)) == [], "VOBs that are no titles' first parts list nothing")


def check_avchd(root):
    card = os.path.join(root, "card")
    stream = os.path.join(card, "PRIVATE", "AVCHD", "BDMV", "STREAM")
    os.makedirs(stream)
    for i, source in enumerate(("testsrc", "testsrc2")):
        path = os.path.join(stream, "%05d.MTS" % i)
        subprocess.run(["ffmpeg", "-v", "error", "-f", "lavfi", "-i", "%s=size=320x240:rate=25:duration=2" % source,
                        "-c:v", "libx264", "-f", "mpegts", "-y", path], check=True)
        probe = run(["ffprobe", "-v", "error", "-show_entries", "format=format_name:stream=codec_name", "-of",
                     "default=nw=1", path]).stdout
        check("format_name=mpegts" in probe and "codec_name=h264" in probe, "ffprobe: %s" % probe)
    os.truncate(os.path.join(stream, "00001.MTS"), 3 * 1024 ** 3)
    want = [(" Film %05d" % i, str(os.stat(os.path.join(stream, "%05d.MTS" % i)).st_size)) for i in (0, 1)]
    check(sizes_of(card) == want, "the card's clips and sizes: %s, want %s" % (sizes_of(card), want))
    check(sizes_of(os.path.join(card, "PRIVATE")) == want, "the clips from the PRIVATE folder")


PROFILE = """<?xml version="1.0" encoding="UTF-8"?>
<MediaProfile xmlns="urn:example:camcorder:profile">
 <Contents>%s</Contents>
</MediaProfile>
"""


def component(uri, kind="MP4"):
    return '<Material type="PD-SMIL"><Component uri="%s" type="%s"/></Material>' % (uri, kind)


def write_profile(folder, body):
    bpav = os.path.join(folder, "BPAV")
    os.makedirs(bpav, exist_ok=True)
    with open(os.path.join(bpav, "MEDIAPRO.XML"), "w") as f:
        f.write(body)
    return os.path.join(bpav, "MEDIAPRO.XML")


def check_camcorder(root):
    cam = os.path.join(root, "cam")
    clips = ["CLPR/C0001/C0001.MP4", "CLPR/C0002/C0002.MP4"]
    for clip in clips + ["../outside.MP4"]:
        path = os.path.normpath(os.path.join(cam, "BPAV", clip))
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(b"\0" * 64)
    os.symlink(os.path.join(cam, "outside.MP4"), os.path.join(cam, "BPAV", "CLPR", "link.MP4"))
    uris = ["./" + clips[0], "./" + clips[1], "../outside.MP4", os.path.join(cam, "outside.MP4"), "./CLPR/link.MP4",
            "./CLPR/C0003/C0003.MP4"]
    xml = write_profile(cam, PROFILE % "".join([component(u) for u in uris] + [component("./" + clips[0], "JPG")]))
    named = run(["xmllint", "--xpath", '//*[local-name()="Component"][@type="MP4"]/@uri', xml]).stdout.split()
    named = [n.split('"')[1] for n in named]
    check(named == uris, "xmllint names the MP4 components: %s" % named)
    bpav = os.path.realpath(os.path.join(cam, "BPAV"))
    want = [os.path.basename(u) for u in named
            if os.path.isfile(os.path.join(bpav, u)) and
            os.path.realpath(os.path.join(bpav, u)).startswith(bpav + os.sep) and not os.path.isabs(u) and
            ".." not in u.split("/")]
    rows = listing(cam)
    check([r[3] for r in rows] == want == ["C0001.MP4", "C0002.MP4"], "camcorder clips: %s, want %s" % (rows, want))
    # Malformed, foreign-namespace and document-type profiles list nothing.
    for name, body in (("broken", PROFILE % component("./a.MP4")[:-9]),
                       ("foreign", PROFILE % component("./a.MP4").replace(
                           "<Component ", '<Component xmlns="urn:example:other" ')),
                       ("doctype", '<?xml version="1.0"?>\n<!DOCTYPE MediaProfile [<!ENTITY c SYSTEM "file:///etc/passwd">]>'
                                   + (PROFILE % component("./a.MP4")).split("?>", 1)[1]),
                       ("empty", "")):
        folder = os.path.join(root, name)
        write_profile(folder, body)
        with open(os.path.join(folder, "BPAV", "a.MP4"), "wb") as f:
            f.write(b"\0")
        check(listing(folder) == [], "a %s profile lists nothing" % name)


def check_refusals(root):
    plain = os.path.join(root, "plain")
    os.makedirs(os.path.join(plain, "sub"))
    with open(os.path.join(plain, "a.txt"), "w") as f:
        f.write("x")
    check(sizes_of(plain) == [], "a folder without a layout lists nothing")
    loop = os.path.join(root, "loop", "BDMV")
    os.makedirs(loop)
    os.symlink("..", os.path.join(loop, "STREAM"))
    check(sizes_of(os.path.dirname(loop)) == [], "a link loop lists nothing")
    deep = os.path.join(root, "deep")
    folder = deep
    for _ in range(12):
        folder = os.path.join(folder, "STREAM")
    folder = os.path.join(folder, "BDMV", "STREAM")
    os.makedirs(folder)
    with open(os.path.join(folder, "00000.MTS"), "wb") as f:
        f.write(b"\0" * 188)
    check(sizes_of(deep) == [], "clips below the search depth are not searched for")
    check(sizes_of(os.path.join(root, "missing")) == [], "a missing folder lists nothing")


def main():
    with tempfile.TemporaryDirectory() as root:
        check_dvd(root)
        check_avchd(root)
        check_camcorder(root)
        check_refusals(root)
    if failures:
        sys.exit(1)
    print("disc titles and clips agree with lsdvd, ffprobe and stat")


if __name__ == "__main__":
    main()
