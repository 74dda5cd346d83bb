#!/usr/bin/python3
"""Runs movanto on an X server of its own and switches channels in the TV recorder as a person
does:
- the DVB-T tuner over the transport-stream files of dvb_folder.py is the capture device, its
  channel list the archive a search over the muxes leaves and "devicemanager.dat" (the user's
  DeduzIduziv folder) the channel store that search leaves (dvb_channel_archive --store), its
  first channel current; one link of that file is changed by hand into a loop (the last channel
  of the first bouquet has the first as its next);
- on the import screen "Magnétoscope" (tesseract) opens the recorder "ORVEL ...";
- the bottom bar's channel up (CHUp), twice: each time the bar's channel button names the
  store's next channel (tesseract), its second, then its third, in the order of the tree as
  store_file.py reads it;
- the bar's channel button opens the station list, a click on the store's last channel tunes it:
  the bar names it; Alt+F4 closes the list;
- the bar's "Retour" closes the recorder, Alt+F4 the program (exit 0); the "devicemanager.dat" written at the
  end is the prepared file with the looping link null again and the chosen channel current
  (store_file.py reads it whole).

Usage: recorder_channels_xvfb.py MOVANTO DVB_CHANNEL_ARCHIVE   (exits 0 with "SKIP" when a tool is
missing)
"""

import glob
import os
import struct
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
TESTS = os.path.dirname(HERE)
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(TESTS, "tools"))
sys.path.insert(0, os.path.join(TESTS, "road"))

import road_screen as rs  # noqa: E402
import store_file  # noqa: E402
from effect_pages_xvfb import centre, click, on_own_display  # noqa: E402
from movanto_layout_start_xvfb import layout_windows  # noqa: E402
from movanto_mainframe_xvfb import crudini, geometry, print_stacks, settings_file, start, xdo  # noqa: E402
from recorder_xvfb import (BAND, BAR_TOP, DEVICE, FRAME, IMPORT, close_by_keyboard, recorder_button,  # noqa: E402
                           shadow_program_folder)

TOOLS = ("Xvfb", "xdotool", "xwininfo", "crudini", "ffmpeg", "ffprobe", "import", "convert", "tesseract")
# The bar's channel group (left, top, right, bottom in the bar): the button naming the channel
# and channel up.
CHANNEL_NAME = (8, 32, 208, 56)
CHANNEL_UP = (280, 32, 344, 56)
BACK = (8, 4, 72, 28)
# The file's layout: RIFF "dmhd" (14 bytes), LIST "chhd" header and count (16), then 332 bytes per
# entry whose fields start 12 bytes in; "next" is the fields' 288th byte.
FIRST_ENTRY, ENTRY_BYTES, FIELDS, NEXT = 30, 332, 12, 288


def bar_rect(g, rect, grow=0):
    """A control's rectangle of the bar on the screen (g: the recorder's frame)."""
    left, top, right, bottom = rect
    client_bottom = g[1] + FRAME + (g[3] - 2 * FRAME)
    bar_top = client_bottom - BAND + BAR_TOP
    return (g[0] + FRAME + left - grow, bar_top + top - grow, g[0] + FRAME + right + grow, bar_top + bottom + grow)


def tree_channels(store):
    """The channels below the devices in the order of the tree (bouquets, then their channels),
    favourites' copies aside, as (position, name)."""
    entries = store["entries"]
    out = []

    def walk(first, depth):
        seen, at = set(), first
        while 0 <= at < len(entries) and at not in seen and depth < 8:
            seen.add(at)
            e = entries[at]
            if e["kind"] == 4:
                out.append((at, e["name"]))
            elif e["kind"] == 3:
                walk(e["firstChild"], depth + 1)
            at = e["next"]

    for e in entries:
        if e["kind"] == 2:
            walk(e["firstChild"], 1)
    return out


def store_folder(root):
    """The DeduzIduziv folder the program made for the user below root."""
    found = [d for d in glob.glob(os.path.join(root, "**", "*"), recursive=True)
             if os.path.isdir(d) and os.path.basename(d).lower() == "deduziduziv"]
    return min(found, key=len) if found else None


def prepare_store(archive_tool, archive, env, root, failures):
    """The store a search leaves, one sibling link turned into a loop; (path, bytes before the
    loop, the tree's channel names) or None."""
    folder = store_folder(root)
    if not folder:
        failures.append("the first run made no DeduzIduziv folder for the channel store")
        return None
    path = os.path.join(folder, "devicemanager.dat")
    made = subprocess.run([archive_tool, "--store", path, archive, "506000", "522000"],
                          env=dict(env, MOVANTO_HEADLESS="1"), capture_output=True, text=True, timeout=120)
    if made.returncode != 0:
        failures.append(f"no channel list and store for the check: {made.stdout} {made.stderr[-400:]}")
        return None
    original = open(path, "rb").read()
    store = store_file.read(path)
    entries = store["entries"]
    channels = tree_channels(store)
    print("the store's channels:", [name for _, name in channels])
    current = [e["name"] for e in entries if e["kind"] == 4 and e["flags"] & 0x10000]
    if len(channels) < 3 or current != [channels[0][1]]:
        failures.append(f"the prepared store holds channels {channels}, current {current}: no three to switch")
        return None
    # The last channel of the first bouquet gets the bouquet's first as its next.
    first = channels[0][0]
    last = first
    while entries[last]["next"] >= 0:
        last = entries[last]["next"]
    if last == first:
        failures.append("the first bouquet holds one channel: no loop to make")
        return None
    looped = bytearray(original)
    at = FIRST_ENTRY + ENTRY_BYTES * last + FIELDS + NEXT
    if struct.unpack_from("<i", looped, at)[0] != -1:
        failures.append(f"the walker's offset {at} is not the next link of entry {last}")
        return None
    struct.pack_into("<i", looped, at, first)
    with open(path, "wb") as f:
        f.write(looped)
    if store_file.read(path)["entries"][last]["next"] != first:
        failures.append("the loop did not reach the file")
        return None
    print(f"entry {last} ({entries[last]['name']}) now has entry {first} as its next")
    return path, original, [name for _, name in channels]


def channel_shown(env, root, g, name):
    """The words of the bar's channel button (dark text on its face, or light)."""
    # Inside the button's border, which tesseract would take for a page's frame.
    box = bar_rect(g, CHANNEL_NAME, -3)
    read = []
    for attempt in range(3):
        read = rs.find_words(env, root, box, f"{name}-{attempt}", False, 110) + \
            rs.find_words(env, root, box, f"{name}-{attempt}-light", True)
        if read:
            break
        time.sleep(0.7)
    return " ".join(text for text, _ in sorted(read, key=lambda w: w[1][0]))


def names_channel(shown, wanted):
    """The text read holds the channel's name (accents, case and signs aside)."""
    return all(rs.loose(w) in rs.loose(shown) for w in wanted.split())


def choose_in_station_list(env, root, g, wanted, failures):
    """The bar's channel button opens the station list over the recorder; a click on a channel's
    row tunes it: the bar names it. The list closed by Alt+F4. Whether the channel was chosen."""
    click(env, *centre(bar_rect(g, CHANNEL_NAME)))
    stations = rs.new_window(env, "^Liste des stations", 15)
    if not stations:
        failures.append("the bar's channel button opened no station list within 15 s")
        return False
    time.sleep(1.0)
    row, read = rs.find_word(env, root, rs.window_rect(env, stations), wanted.split()[-1], "stations")
    chosen = False
    if not row:
        failures.append(f"the station list shows no {wanted!r}: {rs.shown(read)}")
    else:
        click(env, *centre(row))
        deadline, shown = time.monotonic() + 15, ""
        while time.monotonic() < deadline:
            time.sleep(1.0)
            shown = channel_shown(env, root, g, "chosen")
            if names_channel(shown, wanted):
                break
        print(f"chosen in the station list: the bar names {shown!r} (wanted {wanted!r})")
        chosen = names_channel(shown, wanted)
        if not chosen:
            failures.append(f"{wanted!r} chosen in the station list, the bar names {shown!r}")
    if not close_by_keyboard(env, stations, "^Liste des stations"):
        failures.append("Alt+F4 did not close the station list")
    return chosen


def run(program, archive_tool, root, env, control, failures):
    muxes = os.path.join(root, "muxes")
    subprocess.run([sys.executable, os.path.join(HERE, "dvb_folder.py"), "make", muxes], check=True)
    env["MOVANTO_DVB_MUXES"] = muxes
    env["MOVANTO_PROGRAM_DIR"] = shadow_program_folder(root)
    archive = os.path.join(env["MOVANTO_PROGRAM_DIR"], "Bitmaps", "Default", "SatFiles", "DVBT_ChannelList.dat")
    # A first headless run makes the user's settings and folders; the tuner becomes the capture
    # device.
    subprocess.run([program], env=dict(env, MOVANTO_HEADLESS="1"), capture_output=True, timeout=60)
    ini = settings_file(env["MOVANTO_SHARED_DIR"])
    if not ini:
        failures.append("the first run made no settings file")
        return None
    subprocess.run(["crudini", "--set", ini, "VCR", "VideoDriver", DEVICE], check=True)
    prepared = prepare_store(archive_tool, archive, env, root, failures)
    if not prepared:
        return None
    path, original, names = prepared
    demo, frame = start(program, env)
    if not frame:
        failures.append("xdotool found no main frame within 60 s")
        return demo
    time.sleep(1.5)
    answer = layout_windows(env, control, frame)
    if not answer or IMPORT not in answer[0] or not answer[0][IMPORT][0]:
        failures.append(f"a fresh start does not show the import screen: {answer}")
        return demo
    button, read = recorder_button(env, root, answer[0][IMPORT][1])
    if not button:
        failures.append(f"tesseract finds no \"Magnétoscope\" on the import screen: {[t for t, _ in read]}")
        return demo
    click(env, *centre(button))
    recorder = rs.new_window(env, "^ORVEL", 30)
    if not recorder:
        failures.append("\"Magnétoscope\" opened no recorder window within 30 s")
        print("its standard error ends:", demo.err()[-3000:])
        return demo
    time.sleep(3.0)
    g = geometry(env, recorder, size=True)
    print(f"the recorder at {g}; its bar names {channel_shown(env, root, g, 'channel-0')!r}")
    for step, wanted in ((1, names[1]), (2, names[2])):
        click(env, *centre(bar_rect(g, CHANNEL_UP)))
        deadline, shown = time.monotonic() + 15, ""
        while time.monotonic() < deadline:
            time.sleep(1.0)
            shown = channel_shown(env, root, g, f"channel-{step}")
            if names_channel(shown, wanted):
                break
        print(f"channel up {step}: the bar names {shown!r} (the store's channel {step + 1}: {wanted!r})")
        if not names_channel(shown, wanted):
            failures.append(f"after channel up {step} the bar names {shown!r}, not the store's channel "
                            f"{step + 1} {wanted!r}")
    chosen = choose_in_station_list(env, root, g, names[-1], failures)
    # The bar's "Retour" closes the recorder, Alt+F4 the program.
    click(env, *centre(bar_rect(g, BACK)))
    deadline = time.monotonic() + 20
    while rs.new_window(env, "^ORVEL", 0.2) and time.monotonic() < deadline:
        time.sleep(0.3)
    if rs.new_window(env, "^ORVEL", 0.2):
        failures.append("\"Retour\" did not close the recorder")
        return demo
    xdo(env, "windowactivate", frame)
    xdo(env, "key", "--window", frame, "alt+F4")
    try:
        code = demo.wait(timeout=60)
        if code != 0:
            failures.append(f"the program ended with {code}: {demo.err()[-1500:]}")
    except subprocess.TimeoutExpired:
        failures.append("Alt+F4 did not end the program within 60 s")
        print_stacks(demo, "no end")
        return demo
    written = open(path, "rb").read()
    try:
        store_file.read(path)
    except ValueError as e:
        failures.append(f"store_file.py cannot read the store written at the end: {e}")
    if chosen:
        # The channel chosen in the list is the store's current one now, in place of the first.
        expected = store_file.read_bytes(original)
        for e in expected["entries"]:
            if e["kind"] == 4:
                e["flags"] = (e["flags"] & ~0x10000) | (0x10000 if e["name"] == names[-1] else 0)
        after = store_file.read(path)
        if after != expected:
            changed = [(a, b) for a, b in zip(expected["entries"], after["entries"]) if a != b]
            failures.append(f"the store written at the end is not the prepared one with the loop cut and "
                            f"{names[-1]!r} current: {changed[:3]}, devices {expected['devices'] == after['devices']}")
        else:
            print(f"the store written at the end is the prepared one, its loop cut, {names[-1]!r} current")
    elif written != original:
        before, after = store_file.read_bytes(original), store_file.read_bytes(written)
        changed = [i for i, (a, b) in enumerate(zip(before["entries"], after["entries"])) if a != b]
        failures.append(f"the store written at the end is not the prepared one with the loop cut: entries "
                        f"{[(before['entries'][i], after['entries'][i]) for i in changed[:3]]}, "
                        f"{len(before['entries'])} -> {len(after['entries'])} entries, devices "
                        f"{before['devices'] == after['devices']}")
    else:
        print("the store written at the end is the prepared one, its loop cut")
    if crudini(ini, "VCR", "VideoDriver") != DEVICE:
        failures.append("the capture device of the settings changed")
    return None


if __name__ == "__main__":
    if len(sys.argv) != 3:
        print(__doc__)
        sys.exit(2)
    sys.exit(on_own_display(TOOLS, run, sys.argv[1], sys.argv[2]))
