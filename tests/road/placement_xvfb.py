#!/usr/bin/python3
"""Where imported and dropped files go, walked as a person does on movanto started as ./run.sh
starts it (fresh home and shared folder, openbox, no settings written first):

1. File › "Importer..." takes a 6 s PAL clip with its sound (ffmpeg): the clip on the first track.
   Its sound comes with it: an object of the clip's whole length on the track below.
2. File › "Importer..." takes a WAVE (sox) of another folder: it goes onto the first track the
   clip and its sound leave empty, never onto the clip's track; then one of the clip's own folder:
   onto the track that holds that folder's files, behind the clip (the free layout's folder rule);
   then a 3 s MP3 of 44.1 kHz (ffmpeg), in the 48 kHz movie: its object lasts its 3 s.
3. A JPEG photo (ffmpeg) dragged from the explorer onto the middle of the clip: the photo starts
   where it was dropped, the clip stays whole from 0 to 6 s (nothing cut, nothing replaced), and
   the two overlap as a cross-fade (the saved flags of both mark it).
4. A 2 s DV AVI with PCM sound (ffmpeg) dragged from the explorer onto an empty track: its sound
   comes with it, an object of the same start and length on the track below the video's.

The movie saved through "Enregistrer sous..." is read by the road's struct walker (track, name,
start and end of each object) and the flag word of each object's record.

Usage: placement_xvfb.py MOVANTO   (exits 0 with "SKIP" when a tool is missing)"""

import os
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(os.path.dirname(HERE), "tools"))

import road_screen as rs  # noqa: E402
import road_test  # noqa: E402
from project_tree_check import chunks  # noqa: E402
from xvfb_support import start_display  # noqa: E402

TOOLS = ("Xvfb", "openbox", "xdotool", "xwininfo", "import", "ffmpeg", "sox", "tesseract")
CLIP_SECONDS = 6
MP3_SECONDS = 3
DV_SECONDS = 2
FRAME = 1.0 / 25
END_CROSSFADE, START_CROSSFADE = 0x80, 0x100  # an object's flags at a cross-fade with its neighbour


def make_media(media, pictures, music):
    for folder in (media, pictures, music):
        os.makedirs(folder)
    ffmpeg = ["ffmpeg", "-nostdin", "-loglevel", "error", "-y"]
    clip = os.path.join(media, "clip.mp4")
    subprocess.run(ffmpeg + ["-f", "lavfi", "-i", f"testsrc2=size=720x576:rate=25:duration={CLIP_SECONDS}",
                             "-f", "lavfi", "-i", f"sine=frequency=440:sample_rate=48000:duration={CLIP_SECONDS}",
                             "-c:v", "libx264", "-preset", "veryfast", "-pix_fmt", "yuv420p", "-c:a", "aac",
                             "-shortest", clip], check=True, timeout=120)
    photo = os.path.join(pictures, "photo.jpg")
    subprocess.run(ffmpeg + ["-f", "lavfi", "-i", "mandelbrot=size=720x576", "-frames:v", "1", photo],
                   check=True, timeout=60)
    dv = os.path.join(music, "camescope.avi")
    subprocess.run(ffmpeg + ["-f", "lavfi", "-i", f"testsrc2=size=720x576:rate=25:duration={DV_SECONDS}",
                             "-f", "lavfi", "-i", f"sine=frequency=1000:sample_rate=48000:duration={DV_SECONDS}",
                             "-c:v", "dvvideo", "-pix_fmt", "yuv420p", "-c:a", "pcm_s16le", "-ac", "2", "-shortest",
                             "-f", "avi", dv], check=True, timeout=120)
    mp3 = os.path.join(music, "loin.mp3")
    subprocess.run(ffmpeg + ["-f", "lavfi", "-i", f"sine=frequency=1000:sample_rate=44100:duration={MP3_SECONDS}",
                             "-c:a", "libmp3lame", "-b:a", "192k", mp3], check=True, timeout=60)
    waves = []
    for folder, name, seconds in ((music, "ailleurs.wav", 3), (media, "voisin.wav", 2)):
        wave = os.path.join(folder, name)
        subprocess.run(["sox", "-n", "-r", "48000", "-c", "2", "-b", "16", wave, "synth", str(seconds), "sine", "660",
                        "vol", "0.3"], check=True, timeout=60)
        waves.append(wave)
    return clip, photo, waves, mp3, dv


def import_file(road, path, failures, what):
    if not rs.choose(road.env, road.root, road.frame, "Fichier", "Importer...", failures, f"{what}: File › Importer..."):
        return False
    if not road_test.type_into_file_dialog(road, "^Charger fichier", path, failures, f"{what}: the import dialog"):
        return False
    time.sleep(2.0)
    return True


def object_flags(path):
    """The flag word (offset 48 of each object's "objc" record) of every object, in the walker's
    order (tracks, then objects)."""
    data = open(path, "rb").read()
    flags = []
    for cid, body, size in chunks(data, 12, 8 + int.from_bytes(data[4:8], "little")):
        if cid != b"LIST" or data[body:body + 4] != b"trks":
            continue
        for tid, tbody, tsize in chunks(data, body + 4, body + size):
            if tid != b"LIST" or data[tbody:tbody + 4] != b"trck":
                continue
            for sid, sbody, ssize in chunks(data, tbody + 4, tbody + tsize):
                if sid == b"LIST" and data[sbody:sbody + 4] == b"objs":
                    flags += [int.from_bytes(data[obody + 48:obody + 52], "little")
                              for oid, obody, osize in chunks(data, sbody + 4, sbody + ssize) if oid == b"objc"]
    return flags


def objects_of(road, name, failures, what):
    """The walker's objects of the movie saved now under the name, each with its flag word, or
    None."""
    path = road_test.save_as(road, name, failures, what)
    if not path:
        return None
    objects, _ = road_test.walk_movie(path)
    print(f"{what}: the walker reads {objects}")
    return [o + (f,) for o, f in zip(objects, object_flags(path))]


def named(objects, stem):
    return [o for o in objects if o[1].lower().startswith(stem)]


def main(program):
    for tool in TOOLS:
        if not shutil.which(tool):
            print("SKIP:", tool, "is not installed")
            return 0
    failures = []
    with tempfile.TemporaryDirectory() as root:
        xvfb, env = start_display(screen="1280x1024x24")
        if not env:
            return 0
        for name in ("XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "MOVANTO_CAPTURE_DIR", "MOVANTO_AUDIO"):
            env.pop(name, None)
        env.update(HOME=os.path.join(root, "home"), MOVANTO_SHARED_DIR=os.path.join(root, "shared"),
                   XDG_RUNTIME_DIR=os.path.join(root, "run"), MOVANTO_AUDIO="null")
        os.makedirs(env["XDG_RUNTIME_DIR"], 0o700)
        road = road_test.Road(program, root, env)
        os.makedirs(road.films)
        clip, photo, (other_wave, own_wave), mp3, dv = make_media(os.path.join(root, "media"),
                                                         os.path.join(env["HOME"], "Pictures"),
                                                         os.path.join(env["HOME"], "Music"))
        road.photo = photo
        road.music = dv  # the explorer shows the folder of the file it drags
        wm = subprocess.Popen(["openbox"], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            if not road_test.start_program(road, failures, "the start"):
                return report(failures)
            if not import_file(road, clip, failures, "the clip"):
                return report(failures)
            tab, read = rs.find_word(env, root, road.frame_box(), "Montage", "tabs")
            if not tab:
                failures.append(f"no \"Montage\" tab on the screen ({rs.shown(read)})")
                return report(failures)
            rs.click(env, *rs.centre(tab))
            time.sleep(2.0)
            if not road_test.find_arranger(road, failures, "the editing tab"):
                return report(failures)
            for sound in (other_wave, own_wave, mp3):
                import_file(road, sound, failures, os.path.basename(sound))
            objects = objects_of(road, "Sons.OVQ", failures, "after the two waves and the MP3") or []
            clips = [o for o in named(objects, "clip") if o[0] == 0]
            if len(clips) != 1 or abs(clips[0][2]) > FRAME or abs(clips[0][3] - CLIP_SECONDS) > 2 * FRAME:
                failures.append(f"the imported clip is not one object of 0-{CLIP_SECONDS} s on the first track: {clips}")
            sounds = [o for o in named(objects, "clip") if o[0] == 1]
            if len(sounds) != 1 or abs(sounds[0][2]) > FRAME or abs(sounds[0][3] - CLIP_SECONDS) > 2 * FRAME:
                failures.append(f"the clip's sound is not one object of 0-{CLIP_SECONDS} s on the second track: "
                                f"{sounds}")
            mp3s = named(objects, "loin")
            if len(mp3s) != 1 or abs(mp3s[0][3] - mp3s[0][2] - MP3_SECONDS) > FRAME:
                failures.append(f"the 44.1 kHz MP3 does not last its {MP3_SECONDS} s in the 48 kHz movie: {mp3s}")
            used = {o[0] for o in named(objects, "clip")}
            empty = min(t for t in range(len(used) + 1) if t not in used)
            other = named(objects, "ailleurs")
            if len(other) != 1 or other[0][0] != empty or abs(other[0][2]) > FRAME:
                failures.append(f"the WAVE of another folder is not at the start of the first empty track "
                                f"({empty + 1}): {other}")
            own = named(objects, "voisin")
            if len(own) != 1 or own[0][0] != 0 or (clips and abs(own[0][2] - clips[0][3]) > 2 * FRAME):
                failures.append(f"the WAVE of the clip's folder does not follow the clip on its track: {own}")

            # The photo dropped on the middle of the clip.
            if road_test.drag_from_explorer(road, "photo.jpg", 0, CLIP_SECONDS / 2, failures, "the photo"):
                objects = objects_of(road, "Photo.OVQ", failures, "after the photo") or []
                clips = [o for o in named(objects, "clip") if o[0] == 0]
                photos = named(objects, "photo")
                if len(clips) != 1 or abs(clips[0][2]) > FRAME or abs(clips[0][3] - CLIP_SECONDS) > 2 * FRAME:
                    failures.append(f"the clip is no longer whole from 0 to {CLIP_SECONDS} s after the photo's drop: "
                                    f"{clips}")
                if len(photos) != 1 or photos[0][0] != 0 or not (1.0 < photos[0][2] < CLIP_SECONDS - 1.0):
                    failures.append(f"the photo does not start where it was dropped on the clip: {photos}")
                elif photos[0][3] <= photos[0][2]:
                    failures.append(f"the photo has no length: {photos}")
                elif clips and not (clips[0][4] & END_CROSSFADE and photos[0][4] & START_CROSSFADE):
                    failures.append(f"the clip and the photo over it make no cross-fade: flags "
                                    f"{clips[0][4]:#x}, {photos[0][4]:#x}")
            # The DV clip dropped from the explorer onto the first empty track.
            if road_test.drag_from_explorer(road, "camescope.avi", 3, 0.0, failures, "the DV clip"):
                objects = objects_of(road, "Camescope.OVQ", failures, "after the DV clip") or []
                videos = [o for o in named(objects, "camescope") if o[1].lower().endswith(".avi")]
                sounds = [o for o in named(objects, "camescope") if not o[1].lower().endswith(".avi")]
                if len(videos) != 1 or abs(videos[0][3] - videos[0][2] - DV_SECONDS) > 2 * FRAME:
                    failures.append(f"the dropped DV clip is not one object of {DV_SECONDS} s: {videos}")
                elif (len(sounds) != 1 or sounds[0][0] != videos[0][0] + 1 or
                      abs(sounds[0][2] - videos[0][2]) > FRAME or abs(sounds[0][3] - videos[0][3]) > FRAME):
                    failures.append(f"the dropped DV clip's sound is not beside it on the track below: "
                                    f"{videos} {sounds}")
            if not road.running():
                failures.append(f"the program ended with {road.demo.returncode}: {road.demo.err()[-600:]}")
        finally:
            if road.demo:
                road.demo.stop()
            wm.terminate()
            wm.wait()
            xvfb.terminate()
            xvfb.wait()
    return report(failures)


def report(failures):
    for f in failures:
        print("FAIL:", f)
    print("ok" if not failures else f"{len(failures)} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    if len(sys.argv) != 2:
        print(__doc__)
        sys.exit(2)
    sys.exit(main(sys.argv[1]))
