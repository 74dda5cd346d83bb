#!/usr/bin/env python3
"""Bad input to movanto-export and movanto-disc, on movies movanto-edit makes of ffmpeg clips and a
sox tone: each run ends with an exit code other than 0 and a French text on standard error that
names the file and the reason; no output is left behind, a file that was there keeps its bytes and
the movie file is unchanged (md5).
  - a media file of the movie deleted, emptied (0 bytes) or cut to a third: refused by both tools;
  - a full target, made with RLIMIT_FSIZE (SIGXFSZ ignored, so writing fails with EFBIG) for a DV,
    an MPEG and a WAVE export, over no file and over an existing one;
  - the target named as the movie's own media file; an empty movie; a movie of sound alone as a
    video file (it exports as sound);
  - the same movie with its file back exports (the checks above are not refusals of everything).
Usage: export_errors_check.py MOVANTO_EXPORT MOVANTO_EDIT MOVANTO_DISC"""
import hashlib
import os
import resource
import shutil
import signal
import subprocess
import sys
import tempfile

EXPORT, EDIT, DISC = sys.argv[1], sys.argv[2], sys.argv[3]
ENV = dict(os.environ, MOVANTO_HEADLESS="1")
failures = []


def check(ok, what):
    if not ok:
        failures.append(what)
        print("FAIL:", what)


def md5(path):
    return hashlib.md5(open(path, "rb").read()).hexdigest()


def run(args, limit=None):
    def small_files():
        signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
        resource.setrlimit(resource.RLIMIT_FSIZE, (limit, limit))
    return subprocess.run(args, capture_output=True, text=True, timeout=300, env=ENV,
                          preexec_fn=small_files if limit else None)


def make_movie(work, name, clip_args):
    clip = os.path.join(work, name + ".mp4")
    subprocess.run(["ffmpeg", "-nostdin", "-loglevel", "error", "-y", *clip_args, "-c:v", "libx264", "-preset",
                    "ultrafast", "-pix_fmt", "yuv420p", "-c:a", "aac", clip], check=True)
    script = os.path.join(work, name + ".txt")
    with open(script, "w") as f:
        f.write("place %s 0 0\n" % clip)
    movie = os.path.join(work, name + ".ovq")
    r = subprocess.run([EDIT, "--save", movie, "new:2:48000", script], capture_output=True, text=True, env=ENV)
    assert r.returncode == 0, "movanto-edit: " + r.stderr
    return movie, clip


def refused(r, names, reason, what):
    """The run failed and said, in French, which file and why."""
    check(r.returncode != 0, "%s: exit code %d" % (what, r.returncode))
    for name in names:
        check(name in r.stderr, "%s: the message names %s: %r" % (what, name, r.stderr))
    check(reason in r.stderr, "%s: the reason %r is told: %r" % (what, reason, r.stderr))


def main():
    for tool in ("ffmpeg", "sox"):
        if not shutil.which(tool):
            print("SKIP: %s is not installed" % tool)
            return 0
    work = tempfile.mkdtemp(prefix="export_errors_")
    try:
        movie, clip = make_movie(work, "film", ["-f", "lavfi", "-i", "testsrc=d=3:r=25:s=320x240", "-f", "lavfi",
                                                "-i", "sine=f=440:d=3:r=48000"])
        kept = os.path.join(work, "kept.mp4")
        shutil.copy(clip, kept)
        before = md5(movie)

        # The movie's media file gone, emptied or cut: nobody can be asked, so nothing is exported.
        damages = [("deleted", lambda: os.remove(clip), "introuvable"),
                   ("0 bytes", lambda: open(clip, "wb").close(), "ne peut pas être lu"),
                   ("cut to a third", lambda: os.truncate(clip, os.path.getsize(kept) // 3), "ne peut pas être lu")]
        for what, damage, reason in damages:
            shutil.copy(kept, clip)
            damage()
            out = os.path.join(work, "out.dv")
            refused(run([EXPORT, movie, out]), [clip], reason, "export, media file " + what)
            check(not os.path.exists(out), "export, media file %s: no output left" % what)
            disc = os.path.join(work, "disc")
            refused(run([DISC, "author", movie, "--type", "0", "--out", disc]), [clip], reason,
                    "disc, media file " + what)
            check(not os.path.exists(disc), "disc, media file %s: no disc folder left" % what)
            check(md5(movie) == before, "media file %s: the movie file is unchanged" % what)
        shutil.copy(kept, clip)

        # A full target: the writer's file cannot grow past 200 kB.
        for ext in ("dv", "mpg", "wav"):
            for existed in (False, True):
                what = "full target .%s%s" % (ext, " over an existing file" if existed else "")
                out = os.path.join(work, "full." + ext)
                if existed:
                    with open(out, "wb") as f:
                        f.write(b"earlier bytes" * 1000)
                earlier = md5(out) if existed else None
                r = run([EXPORT, movie, out], limit=200000)
                refused(r, [out], "a échoué", what)
                check("taille" in r.stderr or "place insuffisante" in r.stderr,
                      "%s: the full disk is the reason: %r" % (what, r.stderr))
                if existed:
                    check(os.path.exists(out) and md5(out) == earlier, "%s: the earlier file is back" % what)
                else:
                    check(not os.path.exists(out), "%s: no truncated file left" % what)
                check(not os.path.exists(out + ".export-old"), "%s: nothing kept aside is left" % what)
                # The DV road's sound file beside the target goes with it.
                left = sorted(f for f in os.listdir(work) if f.startswith("full.") and f != "full." + ext)
                check(not left, "%s: no file of the run beside it: %r" % (what, left))
                if os.path.exists(out):
                    os.remove(out)

        # The target is the movie's own media file: refused, the file keeps its bytes.
        clip_sum = md5(clip)
        refused(run([EXPORT, movie, clip]), [clip], "utilisé par le film", "target is the movie's media file")
        check(md5(clip) == clip_sum, "the movie's media file keeps its bytes")

        # An empty movie has nothing to export.
        empty = os.path.join(work, "empty.ovq")
        script = os.path.join(work, "empty.txt")
        open(script, "w").close()
        r = subprocess.run([EDIT, "--save", empty, "new:2:48000", script], capture_output=True, text=True, env=ENV)
        check(r.returncode == 0, "empty movie made: " + r.stderr)
        for ext in ("dv", "wav"):
            out = os.path.join(work, "empty." + ext)
            refused(run([EXPORT, empty, out]), [out], "ne contient rien", "empty movie ." + ext)
            check(not os.path.exists(out), "empty movie .%s: no file left" % ext)

        # A movie of sound alone has no picture for a video file: refused, the sound file is fine.
        tone = os.path.join(work, "tone.wav")
        subprocess.run(["sox", "-n", "-r", "48000", "-c", "2", "-b", "16", tone, "synth", "2", "sine", "440"],
                       check=True)
        script = os.path.join(work, "tone.txt")
        with open(script, "w") as f:
            f.write("place %s 0 0\n" % tone)
        sound = os.path.join(work, "sound.ovq")
        r = subprocess.run([EDIT, "--save", sound, "new:2:48000", script], capture_output=True, text=True, env=ENV)
        check(r.returncode == 0, "sound-only movie made: " + r.stderr)
        for ext in ("dv", "mpg"):
            out = os.path.join(work, "sound." + ext)
            refused(run([EXPORT, sound, out]), ["sound.ovq"], "aucune image", "sound-only movie ." + ext)
            check(not os.path.exists(out), "sound-only movie .%s: no file left" % ext)
        out = os.path.join(work, "sound.wav")
        r = run([EXPORT, sound, out])
        check(r.returncode == 0 and os.path.getsize(out) > 44, "the sound-only movie exports as sound: %s" % r.stderr)

        # With its media file back the same movie exports.
        out = os.path.join(work, "fine.wav")
        r = run([EXPORT, movie, out])
        check(r.returncode == 0 and os.path.getsize(out) > 44, "the intact movie exports: %s" % r.stderr)
        check(md5(movie) == before, "the movie file is unchanged at the end")
    finally:
        shutil.rmtree(work, ignore_errors=True)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
