#!/usr/bin/python3
"""A desktop's drag source speaking XDND (version 5) through python3-xlib: it drops a list of files
(a text/uri-list) on the XDND-aware window under a screen point.

The pointer is moved to the point first (the target may ask where it is), the source window owns
the XdndSelection, and the usual exchange follows: XdndEnter, XdndPosition, the target's
XdndStatus, XdndDrop, the target's request of the selection (answered with the list), and its
XdndFinished.

Usage: xdnd_source.py X Y FILE...   (on the display $DISPLAY; exits 0 once the target finished)
"""

import sys
import time
import urllib.parse

from Xlib import X, Xatom, display, protocol

VERSION = 5


def uri_list(paths):
    return "".join("file://" + urllib.parse.quote(p) + "\r\n" for p in paths).encode()


def aware_window(d, x, y):
    """The deepest window under the point that carries XdndAware, walking down from the root."""
    aware = d.intern_atom("XdndAware")
    window, found = d.screen().root, None
    while True:
        prop = window.get_full_property(aware, X.AnyPropertyType)
        if prop is not None:
            found = window
        pointer = window.query_pointer()
        child = pointer.child
        if not child:
            return found
        window = child


def send(d, target, source, kind, data):
    event = protocol.event.ClientMessage(window=target, client_type=d.intern_atom(kind),
                                         data=(32, (data + [0] * 5)[:5]))
    target.send_event(event, event_mask=X.NoEventMask)
    d.sync()  # a round trip: a message sent just before leaving is not lost with the connection


def wait_for(d, source, kinds, seconds, answer):
    """Handles events until a client message of one of the kinds arrives; answers it, or None."""
    wanted = {d.intern_atom(k): k for k in kinds}
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        while d.pending_events():
            e = d.next_event()
            if e.type == X.SelectionRequest:
                answer(e)
            elif e.type == X.ClientMessage and e.client_type in wanted:
                return wanted[e.client_type], e
        time.sleep(0.01)
    return None, None


def drop(x, y, paths, seconds=10):
    d = display.Display()
    root = d.screen().root
    source = root.create_window(0, 0, 1, 1, 0, X.CopyFromParent)
    selection = d.intern_atom("XdndSelection")
    uri_type = d.intern_atom("text/uri-list")
    payload = uri_list(paths)
    root.warp_pointer(x, y)
    d.sync()
    time.sleep(0.2)
    target = aware_window(d, x, y)
    if target is None:
        print("xdnd_source: no XDND-aware window under", x, y)
        return 1
    source.set_selection_owner(selection, X.CurrentTime)

    def answer(e):
        # The target asks for the list: it is written to its property and the target is told.
        if e.target == uri_type:
            e.requestor.change_property(e.property, uri_type, 8, payload)
            prop = e.property
        else:
            prop = X.NONE
        note = protocol.event.SelectionNotify(time=e.time, requestor=e.requestor, selection=e.selection,
                                              target=e.target, property=prop)
        e.requestor.send_event(note)
        d.flush()

    now = X.CurrentTime
    send(d, target, source, "XdndEnter", [source.id, VERSION << 24, uri_type, 0, 0])
    send(d, target, source, "XdndPosition", [source.id, 0, (x << 16) | y, now, d.intern_atom("XdndActionCopy")])
    kind, status = wait_for(d, source, ["XdndStatus"], seconds, answer)
    if kind is None or not (status.data[1][1] & 1):
        print("xdnd_source: the target did not accept the drop")
        send(d, target, source, "XdndLeave", [source.id, 0])
        return 1
    send(d, target, source, "XdndDrop", [source.id, 0, now])
    kind, finished = wait_for(d, source, ["XdndFinished"], seconds, answer)
    if kind is None:
        print("xdnd_source: the target never finished the drop")
        return 1
    d.close()
    return 0


if __name__ == "__main__":
    if len(sys.argv) < 4:
        print(__doc__)
        sys.exit(2)
    sys.exit(drop(int(sys.argv[1]), int(sys.argv[2]), sys.argv[3:]))
