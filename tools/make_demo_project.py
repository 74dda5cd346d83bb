#!/usr/bin/env python3
"""Makes the demonstration project the help menu opens: its media from ffmpeg (a moving test
pattern with a 440 Hz tone, a picture, a chord), and its movie written by the program's own
project writer through movanto-edit.

usage: make_demo_project.py MOVANTO_EDIT FOLDER

FOLDER then holds "Demo.OVQ" with the media beside it: on track 1 the pattern from 0 s to 8 s
and the picture from 8 s, on track 3 the chord from 0 s. A movie whose folder has moved finds its
media beside it again, so the folder can be installed anywhere."""
import os
import shutil
import subprocess
import sys
import tempfile

SECONDS = 8
FFMPEG = ["ffmpeg", "-nostdin", "-loglevel", "error", "-y"]


def media(folder):
    clip = os.path.join(folder, "Mire.mp4")
    subprocess.run(FFMPEG + ["-f", "lavfi", "-i", "testsrc2=size=720x576:rate=25:duration=%d" % SECONDS,
                             "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=%d" % SECONDS,
                             "-c:v", "libx264", "-preset", "veryfast", "-pix_fmt", "yuv420p", "-g", "25",
                             "-aspect", "4:3", "-c:a", "aac", "-b:a", "160k", "-ac", "2", "-shortest", clip],
                   check=True)
    picture = os.path.join(folder, "Image.jpg")
    subprocess.run(FFMPEG + ["-f", "lavfi", "-i", "mandelbrot=size=720x576:start_scale=2.5", "-frames:v", "1",
                             "-q:v", "2", picture], check=True)
    chord = os.path.join(folder, "Accord.wav")
    tones = "+".join("0.15*sin(2*PI*%d*t)" % f for f in (262, 330, 392))
    subprocess.run(FFMPEG + ["-f", "lavfi", "-i", "aevalsrc=%s|%s:s=48000:d=%d" % (tones, tones, SECONDS + 5),
                             "-c:a", "pcm_s16le", chord], check=True)
    return clip, picture, chord


def main(edit, folder):
    folder = os.path.abspath(folder)
    if os.path.isdir(folder):
        shutil.rmtree(folder)
    os.makedirs(folder)
    clip, picture, chord = media(folder)
    script = "place %s 0 0s\nplace %s 0 %ds\nplace %s 2 0s\n" % (clip, picture, SECONDS, chord)
    with tempfile.TemporaryDirectory() as work:
        # The tool's own settings and log stay out of the build's shared folder and the home.
        env = dict(os.environ, MOVANTO_HEADLESS="1", MOVANTO_SHARED_DIR=os.path.join(work, "shared"),
                   HOME=os.path.join(work, "home"), XDG_CONFIG_HOME=os.path.join(work, "config"),
                   XDG_DATA_HOME=os.path.join(work, "data"))
        # In a sanitized build the tool's reports are the tests' business, not the build's.
        for name, option in (("ASAN_OPTIONS", "detect_leaks=0"), ("TSAN_OPTIONS", "exitcode=0")):
            env[name] = ":".join(filter(None, [env.get(name), option]))
        path = os.path.join(work, "script.txt")
        with open(path, "w") as f:
            f.write(script)
        done = subprocess.run([edit, "--save", os.path.join(folder, "Demo.OVQ"), "new:4", path], env=env,
                              capture_output=True, text=True, cwd=work)
    if done.returncode != 0 or not os.path.isfile(os.path.join(folder, "Demo.OVQ")):
        sys.stderr.write("make_demo_project: movanto-edit ended with %d\n%s" % (done.returncode, done.stderr))
        shutil.rmtree(folder, ignore_errors=True)
        return 1
    return 0


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.stderr.write(__doc__)
        sys.exit(2)
    sys.exit(main(sys.argv[1], sys.argv[2]))
