// The X server's CLIPBOARD for file lists: a thread of its own owns the selection on a hidden
// window of its own connection and answers the other programs' requests; a read opens a short
// connection, asks the owner for its list and waits at most a second.
#include "user_xclipboard.h"
#include "user_xselection.h"

#include "file_uri.h"

#include "win32/filedrop.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <condition_variable>
#include <mutex>
#include <unistd.h>
#include <thread>
#include <vector>

namespace win32::user {
namespace {

// Keeps one Owner record between the program's threads and a serving thread. An offer stores its
// paths first, then RequestOwnership raises a counter and wakes Serve through a pipe; Serve takes
// or gives up the selection and reports the counter back. Serve also passes the requests of other
// programs to Answer, which builds its texts with the Format functions. Reading goes over a
// connection opened for that one call and is refused while this process owns the selection. The
// error handlers are installed before the owner's connection is opened, so that a failed request
// or a lost server there does not end the process.
constexpr long kCutMarker = 0x4071996;

std::string Encoded(const std::string& path) {
    return "file://" + PercentEncodePath(path);
}

struct Owner {
    std::mutex lock;
    std::atomic<Display*> display{nullptr}; // read by the program's threads, cleared by the serving one
    Window window = 0;
    std::thread thread;
    std::atomic<bool> stop{false};
    std::atomic<bool> owning{false};
    std::atomic<bool> lost{false};
    std::vector<std::string> paths;
    bool cut = false;
    // Ownership changes are made on the serving thread: the wanted state and its wake-up pipe.
    std::condition_variable changed;
    bool wantOwner = false;
    // Request numbers: requested counts the changes asked for, done is the last one dealt with. A
    // change is pending while they differ.
    int requested = 0, done = 0;
    int wake[2] = {-1, -1};
    Atom clipboard = 0, targets = 0, uriList = 0, gnome = 0, utf8 = 0;
};

// The record is never deleted, because the detached thread may still use it while the process's
// static objects are being destroyed.
Owner& O() {
    static auto* o = new Owner();
    return *o;
}

// The reply starts as a refusal and becomes a success only where its property is set. It is sent
// in either case, so a requestor asking for an unknown target is not left waiting.
void Answer(Owner& o, const XSelectionRequestEvent& r) {
    Atom property = None;
    XSelectionEvent reply = SelectionReply(r, &property);
    std::vector<std::string> paths;
    bool cut = false;
    {
        // The list is copied so that no Xlib call below runs with the lock held: OnXIOError takes
        // the same lock on this thread and would wait for itself.
        std::lock_guard<std::mutex> g(o.lock);
        paths = o.paths;
        cut = o.cut;
    }
    if (r.selection == o.clipboard && o.owning) {
        if (r.target == o.targets) {
            // Xlib expects format 32 data as an array of long, also where long has 64 bits; Atom
            // has that width. The count passed below must match this list.
            const Atom list[] = {o.targets, o.uriList, o.gnome, o.utf8, XA_STRING};
            XChangeProperty(r.display, r.requestor, property, XA_ATOM, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(list), 5);
            reply.property = property;
        } else if (r.target == o.uriList || r.target == o.gnome || r.target == o.utf8 || r.target == XA_STRING) {
            std::string text;
            if (r.target == o.uriList) {
                text = FormatUriList(paths);
            } else if (r.target == o.gnome) {
                text = FormatGnomeCopiedFiles(paths, cut);
            } else {
                // Plain text holds the bare paths, not URIs, with a line feed between them and
                // none after the last.
                for (size_t i = 0; i < paths.size(); ++i)
                    text += (i ? "\n" : "") + paths[i];
            }
            XChangeProperty(r.display, r.requestor, property, r.target, 8, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(text.data()), int(text.size()));
            reply.property = property;
        }
    }
    SendSelectionReply(reply);
}

void Serve() {
    Owner& o = O();
    const int fd = ConnectionNumber(o.display.load());
    while (!o.stop) {
        int request = 0;
        bool want = false;
        {
            // Number and wanted state are read together. If two changes came in since the last
            // round, only the newer state is carried out, and its number covers both.
            std::lock_guard<std::mutex> g(o.lock);
            request = o.requested;
            want = o.wantOwner;
        }
        if (request != o.done) {
            if (want) {
                XSetSelectionOwner(o.display, o.clipboard, o.window, CurrentTime);
                // XSetSelectionOwner reports no failure, so the server is asked who owns the
                // selection now.
                o.owning = XGetSelectionOwner(o.display, o.clipboard) == o.window;
            } else if (XGetSelectionOwner(o.display, o.clipboard) == o.window) {
                XSetSelectionOwner(o.display, o.clipboard, None, CurrentTime);
                o.owning = false;
            }
            XFlush(o.display);
            std::lock_guard<std::mutex> g(o.lock);
            // The number read above is stored, not the current one: if requested went from 3 to 4
            // during the X calls, done becomes 3 and the next round handles 4.
            o.done = request;
            o.changed.notify_all();
        }
        // The queue must be emptied before the poll: events Xlib has already read from the socket
        // no longer make the descriptor readable.
        while (XPending(o.display)) {
            XEvent e;
            XNextEvent(o.display, &e);
            if (e.type == SelectionRequest) {
                Answer(o, e.xselectionrequest);
            } else if (e.type == SelectionClear && e.xselectionclear.selection == o.clipboard) {
                o.owning = false;
                o.lost = true;
            }
        }
        pollfd p[2] = {{fd, POLLIN, 0}, {o.wake[0], POLLIN, 0}};
        // The time-out of 200 ms bounds the delay of a change whose wake-up byte could not be
        // written.
        poll(p, 2, 200);
        if (p[1].revents & POLLIN) {
            char drain[16];
            // Several requests may have left several bytes. The pipe is non-blocking, so the read
            // fails once it is empty instead of holding up the thread.
            while (read(o.wake[0], drain, sizeof drain) > 0) {
            }
        }
    }
}

// Asks the serving thread for the ownership state and waits (at most a second) until it is made.
void RequestOwnership(bool want) {
    Owner& o = O();
    std::unique_lock<std::mutex> g(o.lock);
    o.wantOwner = want;
    const int request = ++o.requested;
    const char byte = 1;
    if (write(o.wake[1], &byte, 1) < 0) {
        // the thread looks again within its poll time-out
    }
    // The wait releases the lock, which Serve needs to take up the request. The test is >= because
    // done may skip numbers: with requests 4 and 5 pending it goes from 3 to 5 and frees both
    // waiters. A time-out is not reported to the caller.
    o.changed.wait_for(g, std::chrono::seconds(1), [&] { return o.done >= request; });
}

XErrorHandler g_previousError = nullptr;
XIOErrorHandler g_previousIOError = nullptr;
std::atomic<Display*> g_quietDisplay{nullptr};

// A requestor that went away meanwhile is no fault of ours: errors of the owner's connection (and
// of the one XQuietErrorsOf names) are dropped, those of other connections go to the handler that
// was there.
int OnXError(Display* d, XErrorEvent* e) {
    if (d == O().display || d == g_quietDisplay.load())
        return 0;
    return g_previousError ? g_previousError(d, e) : 0;
}

// A display that went away ends the serving thread, not the process; a later offer starts anew.
int OnXIOError(Display* d) {
    Owner& o = O();
    if (d == o.display) {
        // Xlib cannot free a connection whose server went: it is kept where it can be found.
        static auto* gone = new std::vector<Display*>;
        gone->push_back(d);
        o.display = nullptr;
        o.owning = false;
        std::lock_guard<std::mutex> g(o.lock);
        // Nobody will serve the pending requests any more, so their waiters are released at once
        // instead of after their second.
        o.done = o.requested;
        o.changed.notify_all();
        // The pipe is closed under the lock because RequestOwnership writes to it under the same
        // lock, and so cannot hit a descriptor number reused for something else.
        close(o.wake[0]);
        close(o.wake[1]);
        o.wake[0] = o.wake[1] = -1;
        // Xlib ends the process when this handler returns, so the thread has to end here.
        pthread_exit(nullptr);
    }
    return g_previousIOError ? g_previousIOError(d) : 0;
}

Atom AtomOf(Display* d, const char* name) {
    // False makes the server create an unknown name, so a missing atom is not a case to handle.
    return XInternAtom(d, name, False);
}

void InstallErrorHandlers() {
    static std::once_flag handlers;
    // Once only: a second installation would store OnXError as its own predecessor, and it would
    // then call itself without end.
    std::call_once(handlers, [] {
        g_previousError = XSetErrorHandler(OnXError);
        g_previousIOError = XSetIOErrorHandler(OnXIOError);
    });
}

bool StartOwner() {
    Owner& o = O();
    // An open connection is used again; OnXIOError sets it to null, and the next offer then builds
    // everything anew.
    if (o.display)
        return true;
    InstallErrorHandlers();
    o.display = XOpenDisplay(nullptr);
    if (!o.display)
        return false;
    // The window is never mapped; it gives the selection an owner and the requests an address.
    o.window = XCreateSimpleWindow(o.display, DefaultRootWindow(o.display.load()), -10, -10, 1, 1, 0, 0, 0);
    o.clipboard = AtomOf(o.display, "CLIPBOARD");
    o.targets = AtomOf(o.display, "TARGETS");
    o.uriList = AtomOf(o.display, "text/uri-list");
    o.gnome = AtomOf(o.display, "x-special/gnome-copied-files");
    o.utf8 = AtomOf(o.display, "UTF8_STRING");
    if (pipe2(o.wake, O_NONBLOCK | O_CLOEXEC) != 0)
        return false;
    // Started last, because Serve reads the window, the atoms and the pipe without the lock.
    o.thread = std::thread(Serve);
    o.thread.detach(); // it serves as long as the process lives
    return true;
}

} // namespace

bool XClipboardEnabled() {
    const char* display = std::getenv("DISPLAY");
    const char* headless = std::getenv("MOVANTO_HEADLESS");
    // An empty DISPLAY counts as unset, and only the exact value "1" means headless: "0" or an
    // empty text leaves the bridge on.
    return display && *display && !(headless && std::strcmp(headless, "1") == 0);
}

// There is one place for such a display: a second call replaces the first one's.
void XQuietErrorsOf(Display* display) {
    InstallErrorHandlers();
    g_quietDisplay = display;
}

void XClipboardOffer(const std::vector<std::string>& paths, bool cut) {
    if (!XClipboardEnabled() || !StartOwner())
        return;
    Owner& o = O();
    {
        std::lock_guard<std::mutex> g(o.lock);
        // Stored before ownership is asked for, so the first request already finds the new list.
        // If the selection is ours already, later requests get this list too.
        o.paths = paths;
        o.cut = cut;
    }
    o.lost = false;
    RequestOwnership(true);
}

void XClipboardWithdraw() {
    Owner& o = O();
    // The stored paths stay behind after a withdrawal; Answer refuses them because owning is then
    // false.
    if (!o.display || !o.owning)
        return;
    RequestOwnership(false);
}

bool XClipboardLost() {
    // Reading and clearing are one step, so a loss is reported once and one noted at the same
    // moment is not wiped unseen.
    return O().lost.exchange(false);
}

bool XClipboardRead(std::vector<std::string>* paths, bool* cut) {
    // While this process owns the selection, a read would only bring back its own list.
    if (!paths || !XClipboardEnabled() || O().owning)
        return false;
    Display* d = XOpenDisplay(nullptr);
    if (!d)
        return false;
    const Atom clipboard = AtomOf(d, "CLIPBOARD");
    bool found = false;
    if (XGetSelectionOwner(d, clipboard) != None) {
        const Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), -10, -10, 1, 1, 0, 0, 0);
        const Atom property = AtomOf(d, "MOVANTO_CLIPBOARD");
        // The first format is preferred because it alone tells a cut from a copy; a list taken
        // from text/uri-list is reported as a copy.
        for (const char* target : {"x-special/gnome-copied-files", "text/uri-list"}) {
            XConvertSelection(d, clipboard, AtomOf(d, target), property, w, CurrentTime);
            XFlush(d);
            // Each target has its own second, so an owner that answers neither delays the caller
            // by about two.
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
            bool answered = false, given = false;
            while (!answered && std::chrono::steady_clock::now() < deadline) {
                XEvent e;
                if (XCheckTypedWindowEvent(d, w, SelectionNotify, &e)) {
                    answered = true;
                    given = e.xselection.property != None;
                } else {
                    pollfd p{ConnectionNumber(d), POLLIN, 0};
                    poll(&p, 1, 20);
                }
            }
            if (!given)
                continue;
            Atom type = None;
            int format = 0;
            unsigned long count = 0, after = 0;
            unsigned char* data = nullptr;
            // The length counts 32-bit units: 1 << 22 of them are 16 MiB. Format 8 is required
            // because count is then the number of bytes; the announcement of an incremental
            // transfer has format 32 and is passed over.
            if (XGetWindowProperty(d, w, property, 0, 1 << 22, True, AnyPropertyType, &type, &format, &count,
                                   &after, &data) == Success && data && format == 8) {
                const std::string text(reinterpret_cast<const char*>(data), count);
                bool wasCut = false;
                *paths = std::strcmp(target, "text/uri-list") == 0 ? DecodeUriList(text)
                                                                    : ParseGnomeCopiedFiles(text, &wasCut);
                if (cut)
                    *cut = wasCut;
                // An empty result does not end the search; the next target is tried. The caller's
                // paths may therefore have been overwritten even when false is returned.
                found = !paths->empty();
            }
            if (data)
                XFree(data);
            if (found)
                break;
        }
        XDestroyWindow(d, w);
    }
    XCloseDisplay(d);
    return found;
}

std::string FormatUriList(const std::vector<std::string>& paths) {
    std::string out;
    // Each URI is closed by CR LF, the last one too; an empty list gives an empty text.
    for (const std::string& p : paths)
        out += Encoded(p) + "\r\n";
    return out;
}

std::string FormatGnomeCopiedFiles(const std::vector<std::string>& paths, bool cut) {
    // The verb has the first line to itself and each URI brings the line feed before it, so the
    // text does not end in one.
    std::string out = cut ? "cut" : "copy";
    for (const std::string& p : paths)
        out += "\n" + Encoded(p);
    return out;
}

std::vector<std::string> ParseGnomeCopiedFiles(const std::string& text, bool* cut) {
    const size_t feed = text.find_first_of("\r\n");
    const std::string first = text.substr(0, feed);
    // Any other first line means a different format: the result is empty and *cut keeps its value.
    if (first != "cut" && first != "copy")
        return {};
    if (cut)
        *cut = first == "cut";
    return feed == std::string::npos ? std::vector<std::string>{} : DecodeUriList(text.substr(feed + 1));
}

} // namespace win32::user
