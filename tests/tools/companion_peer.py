#!/usr/bin/python3
"""A companion program of the desktop speaking the program's desktop messages from their layout:
a socket "<pid>.sock" in $XDG_RUNTIME_DIR/movanto-desktop/desk-<display>/ taking requests of 288
bytes (magic "MVMS" 0x4D564D53, kind 1 post / 2 send / 3 focus, target, timeout as 32-bit values,
wParam and lParam as 64-bit values, the registered message's name in 256 bytes), a send answered
by 16 bytes (magic, ok, the 64-bit result); the desktop's atoms read from the file "atoms" (a
64-byte head with magic 0x4D564154 and the places used, then records of 260 bytes: count, length,
a spare byte and the name). Its window is 0x10, named to others as pid << 32 | 0x10.

It waits for the program's "CmOpenMessage" and answers it with its own, takes the job of a query
(code 503) by sending 504 back before it answers, and prints a line for each thing:
"open HANDLE", "sync CODE VALUE", "text TEXT" (codes 308 and 502, the atom's name), "focus",
"close HANDLE". A line "ready" comes first. It ends after SECONDS or at the program's withdrawal.

Usage: companion_peer.py SECONDS
"""

import os
import socket
import struct
import sys
import time

REQUEST = struct.Struct("<IIIIqq256s")
REPLY = struct.Struct("<IIq")
MAGIC = 0x4D564D53
ATOMS_MAGIC = 0x4D564154
ATOM_HEAD, ATOM_RECORD = 64, struct.Struct("<HBB255sx")
WINDOW = 0x10


def say(*words):
    print(*words, flush=True)


def folder():
    display = os.environ["DISPLAY"]
    name = "desk-" + "".join(c if c.isalnum() else "_" for c in display)
    base = os.path.join(os.environ["XDG_RUNTIME_DIR"], "movanto-desktop")
    path = os.path.join(base, name)
    for p in (base, path):
        os.makedirs(p, mode=0o700, exist_ok=True)
    return path


def atom_name(where, atom):
    with open(os.path.join(where, "atoms"), "rb") as f:
        data = f.read()
    magic, used = struct.unpack_from("<II", data, 0)
    place = atom - 0xC000
    if magic != ATOMS_MAGIC or not 0 <= place < used:
        return None
    count, length, _, name = ATOM_RECORD.unpack_from(data, ATOM_HEAD + place * ATOM_RECORD.size)
    return name[:length].decode("utf-8", "replace") if count else None


def read_all(conn, size):
    data = b""
    while len(data) < size:
        chunk = conn.recv(size - len(data))
        if not chunk:
            return None
        data += chunk
    return data


def request(where, pid, kind, target, name, wparam=0, lparam=0, reply=True):
    with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as s:
        s.settimeout(10)
        s.connect(os.path.join(where, f"{pid}.sock"))
        s.sendall(REQUEST.pack(MAGIC, kind, target, 5000, wparam, lparam, name.encode().ljust(256, b"\0")))
        if reply:
            answer = read_all(s, REPLY.size)
            return REPLY.unpack(answer) if answer else None
    return None


def main(seconds):
    where = folder()
    own = os.getpid() << 32 | WINDOW
    path = os.path.join(where, f"{os.getpid()}.sock")
    server = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    server.bind(path)
    server.listen(8)
    server.settimeout(0.2)
    say("ready")
    program = None
    deadline = time.monotonic() + seconds
    try:
        while time.monotonic() < deadline:
            try:
                conn, _ = server.accept()
            except socket.timeout:
                continue
            with conn:
                conn.settimeout(5)
                data = read_all(conn, REQUEST.size)
                if not data:
                    continue
                magic, kind, target, _, wparam, lparam, raw = REQUEST.unpack(data)
                name = raw.split(b"\0", 1)[0].decode()
                if magic != MAGIC:
                    say("bad request")
                    continue
                result = 1
                if kind == 3:
                    say("focus")
                elif name == "CmOpenMessage":
                    if lparam and lparam != program:
                        program = lparam
                        say("open", hex(lparam))
                        # The answer: this companion's window to the program's.
                        request(where, program >> 32, 2, program & 0xFFFFFFFF, "CmOpenMessage", 0, own)
                elif name == "CmCloseMessage":
                    say("close", hex(lparam))
                    if lparam == program:
                        return 0
                elif name == "CmSyncMessage":
                    say("sync", wparam, lparam)
                    if wparam in (308, 502):
                        say("text", atom_name(where, lparam & 0xFFFF))
                    elif wparam == 503 and program:
                        request(where, program >> 32, 2, program & 0xFFFFFFFF, "CmSyncMessage", 504, 0)
                if kind in (2, 3):
                    conn.sendall(REPLY.pack(MAGIC, 1, result))
    finally:
        server.close()
        os.unlink(path)
    return 1


if __name__ == "__main__":
    if len(sys.argv) != 2:
        print(__doc__)
        sys.exit(2)
    sys.exit(main(float(sys.argv[1])))
