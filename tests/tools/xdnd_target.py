#!/usr/bin/python3
"""A desktop's drop target speaking XDND (version 5) through python3-xlib, as a file manager's
window: a mapped window at X Y of W x H carrying XdndAware. It accepts copies of text/uri-list
(XdndStatus) while a drag is over it and, on XdndDrop, asks for the XdndSelection as
text/uri-list and answers XdndFinished. What happens is printed, a line each, flushed:
"ready WINDOW", "enter VERSION TYPES...", "position X Y ACTION", "leave", "drop", "file PATH"
per file of the dropped list, "finished". It exits 0 after a finished drop, 1 after SECONDS.

Usage: xdnd_target.py X Y W H SECONDS   (on the display $DISPLAY)
"""

import sys
import time
import urllib.parse

from Xlib import X, Xatom, display, protocol

VERSION = 5


def say(*words):
    print(*words, flush=True)


def main(x, y, w, h, seconds):
    d = display.Display()
    screen = d.screen()
    window = screen.root.create_window(x, y, w, h, 0, screen.root_depth, X.InputOutput, X.CopyFromParent,
                                       background_pixel=screen.white_pixel, override_redirect=True,
                                       event_mask=X.PropertyChangeMask)
    atom = d.intern_atom
    window.change_property(atom("XdndAware"), Xatom.ATOM, 32, [VERSION])
    window.map()
    d.sync()
    say("ready", window.id)
    uri_type, copy, selection, into = atom("text/uri-list"), atom("XdndActionCopy"), atom("XdndSelection"), \
        atom("DROPPED")
    source, drop_time = None, X.CurrentTime

    def send(kind, data):
        target = d.create_resource_object("window", source)
        event = protocol.event.ClientMessage(window=target, client_type=atom(kind),
                                             data=(32, (data + [0] * 5)[:5]))
        target.send_event(event, event_mask=X.NoEventMask)
        # A round trip, not only a flush: a client that leaves right after may otherwise lose the
        # message, since a server that finds the connection gone drops what it has not read of it.
        d.sync()

    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if not d.pending_events():
            time.sleep(0.01)
            continue
        e = d.next_event()
        if e.type == X.ClientMessage:
            kind = d.get_atom_name(e.client_type)
            data = e.data[1]
            if kind == "XdndEnter":
                source = data[0]
                say("enter", data[1] >> 24, *[d.get_atom_name(t) for t in data[2:5] if t])
            elif kind == "XdndPosition":
                source = data[0]
                say("position", data[2] >> 16, data[2] & 0xFFFF, d.get_atom_name(data[4]) if data[4] else "-")
                send("XdndStatus", [window.id, 1, 0, 0, copy])
            elif kind == "XdndLeave":
                say("leave")
            elif kind == "XdndDrop":
                source, drop_time = data[0], data[2]
                say("drop")
                window.convert_selection(selection, uri_type, into, drop_time)
                d.flush()
        elif e.type == X.SelectionNotify and e.property != X.NONE:
            prop = window.get_full_property(into, X.AnyPropertyType)
            text = prop.value.decode() if prop is not None else ""
            for line in text.splitlines():
                if line.startswith("file://"):
                    say("file", urllib.parse.unquote(line[len("file://"):]))
            send("XdndFinished", [window.id, 1, copy])
            say("finished")
            d.close()
            return 0
        elif e.type == X.SelectionNotify:
            say("refused")
            send("XdndFinished", [window.id, 0, 0])
    return 1


if __name__ == "__main__":
    if len(sys.argv) != 6:
        print(__doc__)
        sys.exit(2)
    sys.exit(main(*(int(v) for v in sys.argv[1:6])))
