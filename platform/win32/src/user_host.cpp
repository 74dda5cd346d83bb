// The presenter's view of the window manager: notices about top-level windows.
#include "user_internal.h"

namespace win32::user {
namespace {
// Forwards window-manager events to one registered presenter held in an atomic pointer. Each
// notice loads the pointer once, tests that copy and does nothing when no host is set.
std::atomic<IWindowHost*> g_host{nullptr};
} // namespace

IWindowHost* Host() {
    return g_host.load(std::memory_order_acquire);
}

void HostCreated(Window* w) {
    if (IWindowHost* h = Host())
        h->WindowCreated(w->handle);
}
void HostDestroyed(HWND hwnd) {
    if (IWindowHost* h = Host())
        h->WindowDestroyed(hwnd);
}
void HostShown(HWND hwnd, bool visible) {
    if (IWindowHost* h = Host())
        h->WindowShown(hwnd, visible);
}
void HostMoved(HWND hwnd) {
    // The host gets the rectangle along with the handle, so no notice goes out if GetWindowRect
    // fails.
    IWindowHost* h = Host();
    RECT r;
    if (h && GetWindowRect(hwnd, &r))
        h->WindowMoved(hwnd, r);
}
void HostZOrder(HWND hwnd) {
    if (IWindowHost* h = Host())
        h->WindowZOrderChanged(hwnd);
}
void HostActivated(HWND hwnd, bool active) {
    if (IWindowHost* h = Host())
        h->WindowActivated(hwnd, active);
}
void HostText(HWND hwnd) {
    if (IWindowHost* h = Host())
        h->WindowTextChanged(hwnd);
}
void HostPainted(HWND topLevel) {
    if (IWindowHost* h = Host())
        h->WindowPainted(topLevel);
}
void HostCursor(HCURSOR cursor) {
    if (IWindowHost* h = Host())
        h->CursorChanged(cursor);
}
void HostCapture(HWND hwnd) {
    if (IWindowHost* h = Host())
        h->CaptureChanged(hwnd);
}

} // namespace win32::user

namespace win32 {

// Returns the host that was set before, and null turns the notices off. Neither host is deleted
// here, so their lifetime stays with the caller.
IWindowHost* SetWindowHost(IWindowHost* host) {
    return user::g_host.exchange(host);
}

} // namespace win32
