#!/usr/bin/env python3
"""A slide show burnt as a photo disc, read from outside. ImageMagick makes a JPEG with a JPEG
2000 companion (".jpx") and a PNG, sox two sounds; movanto-edit places the pictures on the first
track (the second one 5 s into the first, so they cross-fade) and the sounds on the fifth.

- movanto-disc slides: the records the host fills, read by a struct walker written from their
  table (sizes, offsets, the paths, the counts, the times);
- movanto-disc photo: the component has the host burn its movie as a photo disc through the
  burner program beside the program (an image, since the check has no writer). The ".m3x" file
  beside the movie is compared byte for byte with its lines built here (no drive, the sounds
  first, ", %u, %u, %u", CR LF); the PNG's rendering is 640 x 480 (identify); xorriso lists
  exactly the slide show's files on the image, whose extracted copies cmp equal; the companion
  is as it was and its copy is gone. A second show of sounds only, burnt with it, has audio
  lines only and its file comes first;
- a picture that cannot be rendered: the question, declined, and no burner.
usage: slideshow_check.py <movanto-disc> <movanto-edit> <woxcdr>"""
import filecmp
import json
import os
import struct
import subprocess
import sys
import tempfile

DISC, EDIT, BURNER = sys.argv[1:4]
SHOW_SIZE, SLIDE_SIZE, SOUND_SIZE = 528, 796, 264


def run(args, env, **kw):
    r = subprocess.run(args, env=env, capture_output=True, text=True, **kw)
    if r.returncode != 0:
        raise AssertionError("%s: %d\n%s%s" % (args[0], r.returncode, r.stdout[-1500:], r.stderr[-1500:]))
    return r.stdout


def text(data, at, size):
    raw = data[at:at + size]
    assert b"\0" in raw, "text at %d is not terminated" % at
    return raw[:raw.index(b"\0")].decode()


def u32(data, at):
    return struct.unpack_from("<I", data, at)[0]


def walk_records(data):
    """The slide-show record, then its slides and sounds, from the records' table."""
    assert u32(data, 0) == SHOW_SIZE, "slide-show record size %d" % u32(data, 0)
    show = {"folder": text(data, 4, 259), "name": text(data, 263, 257),
            "pictures": u32(data, 520), "sounds": u32(data, 524)}
    at = SHOW_SIZE
    slides, sounds = [], []
    for _ in range(show["pictures"]):
        assert u32(data, at) == SLIDE_SIZE, "slide record size %d" % u32(data, at)
        slides.append({"picture": text(data, at + 4, 260), "companion": text(data, at + 264, 260),
                       "copy": text(data, at + 524, 260), "display": u32(data, at + 784),
                       "transition": u32(data, at + 788), "kind": u32(data, at + 792)})
        at += SLIDE_SIZE
    for _ in range(show["sounds"]):
        assert u32(data, at) == SOUND_SIZE, "audio record size %d" % u32(data, at)
        sounds.append(text(data, at + 4, 260))
        at += SOUND_SIZE
    assert at == len(data), "%d bytes left after the records" % (len(data) - at)
    return show, slides, sounds


def identify(path):
    return run(["identify", "-format", "%m %wx%h", path], os.environ).strip()


def main(work):
    tmp = os.path.join(work, "tmp")
    program = os.path.join(work, "program")
    os.makedirs(tmp)
    os.makedirs(program)
    with open(os.path.join(program, "Install.cfg"), "w") as f:
        f.write("[install]\nBurnerPath=%s\n" % BURNER)
    env = dict(os.environ, MOVANTO_HEADLESS="1", TMPDIR=tmp, MOVANTO_PROGRAM_DIR=program,
               MOVANTO_WOXCDR_LOG=os.path.join(work, "woxcdr.log"), MOVANTO_WOXCDR_IMAGE_ONLY="1")
    a, jpx, b = (os.path.join(work, n) for n in ("a.jpg", "a.jpx", "b.png"))
    s, u = os.path.join(work, "s.wav"), os.path.join(work, "u.wav")
    run(["convert", "-size", "800x600", "gradient:red-blue", a], env)
    run(["convert", a, "jp2:" + jpx], env)
    run(["convert", "-size", "1024x512", "gradient:yellow-green", b], env)
    run(["sox", "-n", "-r", "48000", "-c", "2", "-b", "16", s, "synth", "3", "sine", "440", "vol", "0.5"], env)
    run(["sox", "-n", "-r", "48000", "-c", "2", "-b", "16", u, "synth", "2", "sine", "660", "vol", "0.5"], env)
    assert identify(a) == "JPEG 800x600" and identify(b) == "PNG 1024x512"
    jpx_before = open(jpx, "rb").read()
    script = os.path.join(work, "show.txt")
    with open(script, "w") as f:
        f.write("place %s 0 0\nplace %s 0 240000\nplace %s 4 0\nplace %s 4 200000\n" % (a, b, s, u))
    movie = os.path.join(work, "Show.ovq")
    run([EDIT, "--save", movie, "new:5:48000", script], env)

    # The records.
    records = os.path.join(work, "records.bin")
    run([DISC, "slides", movie, records], env)
    show, slides, sounds = walk_records(open(records, "rb").read())
    assert show == {"folder": work + "/", "name": "Show", "pictures": 2, "sounds": 2}, show
    assert sounds == [s, u], sounds
    first, second = slides
    assert first["picture"] == a, "a JPEG keeps its own file: %s" % first["picture"]
    assert first["companion"] == jpx and first["copy"].endswith(".jpx"), first
    assert second["companion"] == "" and second["copy"] == "", second
    rendered = second["picture"]
    assert rendered.startswith(tmp + "/") and rendered.endswith(".jpg"), rendered
    assert identify(rendered) == "JPEG 640x480", identify(rendered)
    # The second picture starts 5 s into the first: a cross-fade of 5000 ms, of a kind the disc
    # has no number for; the last one ends in a cut, whose time goes to the display.
    assert (first["transition"], first["kind"]) == (5000, 0), first
    assert (second["transition"], second["kind"]) == (0, 1), second
    assert first["display"] > 0 and second["display"] == first["display"], slides
    os.remove(rendered)

    # The photo disc, with a second slide show of sounds only.
    sounds_only = os.path.join(work, "Sons.ovq")
    script = os.path.join(work, "sons.txt")
    with open(script, "w") as f:
        f.write("place %s 4 0\n" % u)
    run([EDIT, "--save", sounds_only, "new:5:48000", script], env)
    run([DISC, "photo", movie, sounds_only], env)
    second_m3x = os.path.join(work, "Sons.m3x")
    assert open(second_m3x, "rb").read() == ("%s\r\n" % u).encode(), "a show of sounds has audio lines only"
    m3x = os.path.join(work, "Show.m3x")
    got = open(m3x, "rb").read()
    # Paths without their drive: the platform's paths have none, so each is the whole path.
    want = "".join("%s\r\n" % p for p in sounds)
    for slide in (first, dict(second, picture=rendered)):
        want += "%s, %u, %u, %u\r\n" % (slide["picture"], slide["display"], slide["transition"], slide["kind"])
    assert got == want.encode(), "the .m3x file:\n%r\nwanted:\n%r" % (got, want.encode())
    assert all(line.startswith(b"/") for line in got.split(b"\r\n")[:-1])
    assert identify(rendered) == "JPEG 640x480"

    log = [json.loads(line) for line in open(env["MOVANTO_WOXCDR_LOG"])]
    assert len(log) == 1 and log[0]["result"] == "image", log
    assert log[0]["args"][0] == "/fotocd", log[0]["args"]
    files = log[0]["files"]
    # Each file goes in front of the list: the last slide show's file comes first.
    assert files[0] == second_m3x, "the slide-show file comes first: %s" % files
    assert sorted(files) == sorted([second_m3x, m3x, a, jpx, rendered, s, u]), files
    image = log[0]["image"]
    listed = run(["xorriso", "-indev", image, "-find", "/", "-type", "f"], env, stdin=subprocess.DEVNULL)
    names = sorted(line.strip().strip("'") for line in listed.splitlines() if line.startswith("'"))
    assert names == sorted("/" + os.path.basename(p) for p in files), names
    out = os.path.join(work, "extracted")
    run(["xorriso", "-osirrox", "on", "-indev", image, "-extract", "/", out], env, stdin=subprocess.DEVNULL)
    for p in files:
        assert filecmp.cmp(p, os.path.join(out, os.path.basename(p)), shallow=False), p
    assert open(jpx, "rb").read() == jpx_before, "the companion changed"
    left = [os.path.join(r, n) for r, _, ns in os.walk(tmp) for n in ns if n.endswith(".jpx")]
    assert not left, "companion copies left: %s" % left
    # Without a temporary folder the PNG cannot be rendered: the person is asked whether to go on,
    # the headless requester answers "Annuler", and nothing is burnt.
    os.remove(env["MOVANTO_WOXCDR_LOG"])
    r = subprocess.run([DISC, "photo", movie], env=dict(env, TMPDIR=os.path.join(work, "gone")),
                       capture_output=True, text=True)
    assert r.returncode == 1, (r.returncode, r.stderr)
    assert "Photo Jukebox interactif" in r.stdout + r.stderr, r.stdout + r.stderr
    assert not os.path.exists(env["MOVANTO_WOXCDR_LOG"]), "the burner started"
    print("ok: %d files on the photo disc, %s" % (len(files), got.decode().replace("\r\n", " | ")))


if __name__ == "__main__":
    with tempfile.TemporaryDirectory(prefix="slideshow_") as folder:
        main(os.path.realpath(folder))
