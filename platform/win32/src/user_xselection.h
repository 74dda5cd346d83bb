// Internal: answers to other programs' selection requests, shared by the clipboard's owner and the
// drag source.
#pragma once

#include <X11/Xlib.h>

namespace win32::user {

// The reply to the request, a refusal until its property is set; the property to write the data
// to (an old requestor names none: the target then).
inline XSelectionEvent SelectionReply(const XSelectionRequestEvent& r, Atom* property) {
    XSelectionEvent reply{};
    reply.type = SelectionNotify;
    reply.display = r.display;
    reply.requestor = r.requestor;
    reply.selection = r.selection;
    reply.target = r.target;
    reply.time = r.time;
    reply.property = None;
    *property = r.property == None ? r.target : r.property;
    return reply;
}

inline void SendSelectionReply(XSelectionEvent& reply) {
    XSendEvent(reply.display, reply.requestor, False, NoEventMask, reinterpret_cast<XEvent*>(&reply));
    XFlush(reply.display);
}

} // namespace win32::user
