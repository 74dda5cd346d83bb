"""Movies of the program for the disc checks: movanto-edit places an ffmpeg testsrc and a sox sine
on a new movie; its 16:9 shape is set in the movie's header as the project properties dialog sets
it (movanto-edit makes 4:3 movies)."""
import os
import struct
import subprocess

from outside_check import run


def riff_chunks(data, start, end):
    """(id, payload offset, size) of the chunks between start and end."""
    at = start
    while at + 8 <= end:
        cid, size = data[at:at + 4], struct.unpack("<I", data[at + 4:at + 8])[0]
        yield cid, at + 8, size
        at += 8 + size + (size & 1)


def make_wide(path):
    """Sets the movie's aspect ratio to 16:9: in the RIFF form's "SVIP" header the frame size
    720x576 is followed by the aspect ratio as a little-endian double."""
    data = bytearray(open(path, "rb").read())
    assert data[:4] == b"RIFF", "not a RIFF file"
    for cid, at, size in riff_chunks(data, 12, len(data)):
        if cid == b"SVIP":
            header = data[at:at + size]
            i = header.find(struct.pack("<ii", 720, 576))
            assert i >= 0 and struct.unpack("<d", header[i + 8:i + 16])[0] == 4 / 3, "no 4:3 frame in the header"
            data[at + i + 8:at + i + 16] = struct.pack("<d", 16 / 9)
            open(path, "wb").write(data)
            return
    raise AssertionError("no SVIP header")


def make_arrangement(edit, work, name, seconds, wide=True):
    """work/name.ovq: a movie of an ffmpeg testsrc (720x576, 25 frames/s) on its first track and a
    sox sine on its second, 16:9 unless told."""
    clip = os.path.join(work, name + ".mp4")
    tone = os.path.join(work, name + ".wav")
    subprocess.run(["ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                    "testsrc=d=%d:r=25:s=720x576" % seconds, "-c:v", "libx264", "-preset", "ultrafast",
                    "-pix_fmt", "yuv420p", clip], check=True)
    subprocess.run(["sox", "-n", "-r", "48000", "-c", "2", "-b", "16", tone, "synth", str(seconds), "sine", "440",
                    "vol", "0.5"], check=True)
    script = os.path.join(work, name + ".txt")
    with open(script, "w") as f:
        f.write("place %s 0 0\nplace %s 1 0\n" % (clip, tone))
    film = os.path.join(work, name + ".ovq")
    r = run([edit, "--save", film, "new:2:48000", script], env=dict(os.environ, MOVANTO_HEADLESS="1"))
    assert r.returncode == 0, "movanto-edit: " + r.stderr
    if wide:
        make_wide(film)
    return film
