#!/usr/bin/python3
"""A system tray for the checks, as the freedesktop system-tray protocol describes one: it owns
the selection "_NET_SYSTEM_TRAY_S0", announces itself to the root window (MANAGER), and docks the
window named by each SYSTEM_TRAY_REQUEST_DOCK (opcode 0 of "_NET_SYSTEM_TRAY_OPCODE") into its own
window, one beside the other. Prints "tray 0x<window>" once it owns the selection; runs until
killed."""
import sys

from Xlib import X, display
from Xlib.protocol import event


def main():
    d = display.Display()
    screen = d.screen()
    root = screen.root
    tray = root.create_window(screen.width_in_pixels - 200, 0, 200, 24, 0, screen.root_depth, X.InputOutput,
                              X.CopyFromParent,
                              background_pixel=screen.white_pixel,
                              override_redirect=True, event_mask=X.SubstructureNotifyMask)
    tray.map()
    selection = d.intern_atom("_NET_SYSTEM_TRAY_S%d" % d.get_default_screen())
    opcode = d.intern_atom("_NET_SYSTEM_TRAY_OPCODE")
    tray.set_selection_owner(selection, X.CurrentTime)
    d.sync()
    if d.get_selection_owner(selection) != tray:
        print("no selection", flush=True)
        return 1
    manager = event.ClientMessage(window=root, client_type=d.intern_atom("MANAGER"),
                                  data=(32, [X.CurrentTime, selection, tray.id, 0, 0]))
    root.send_event(manager, event_mask=X.StructureNotifyMask)
    d.flush()
    print("tray 0x%x" % tray.id, flush=True)
    docked = 0
    while True:
        e = d.next_event()
        if e.type == X.ClientMessage and e.client_type == opcode:
            words = e.data[1]
            if words[1] == 0:
                icon = d.create_resource_object("window", words[2])
                icon.reparent(tray, 24 * docked, 1)
                icon.configure(width=22, height=22)
                icon.map()
                d.flush()
                docked += 1


if __name__ == "__main__":
    sys.exit(main())
