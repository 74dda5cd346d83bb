/*
 * Holds the one table of monitor hooks and wraps it in queries that give a defined answer when a
 * hook is empty. SetMonitorWindowHooks copies the caller's table in, or empties it for null, and
 * most queries first check that a window exists.
 */
#include "preview/MonitorSizing.h"

#include "core/ServiceSeams.h"

namespace {

MonitorWindowHooks& Hooks() {
    static MonitorWindowHooks hooks;
    return hooks;
}

} // namespace

void SetMonitorWindowHooks(const MonitorWindowHooks* hooks) {
    NoteServiceSeam("SetMonitorWindowHooks", hooks != nullptr);
    // A copy, so the caller's table need not outlive the call; references from
    // GetMonitorWindowHooks see the new content.
    Hooks() = hooks ? *hooks : MonitorWindowHooks{};
    NoteServiceTable("SetMonitorWindowHooks", &Hooks());
}

const MonitorWindowHooks& GetMonitorWindowHooks() {
    return Hooks();
}

HWND MonitorWindowHandle() {
    const MonitorWindowHooks& h = Hooks();
    return h.window ? h.window() : nullptr;
}

bool MonitorExists() {
    return MonitorWindowHandle() != nullptr;
}

bool GetVideoMonitorSize(SIZE* out) {
    SIZE size{0, 0};
    const MonitorWindowHooks& h = Hooks();
    const bool known = MonitorExists() && h.getVideoSize && h.getVideoSize(&size);
    // Drops whatever a failing hook may have written, so out is filled in every case and the width
    // and height queries can read it unchecked.
    if (!known)
        size = SIZE{0, 0};
    if (out)
        *out = size;
    return known;
}

LONG MonitorVideoWidth() {
    SIZE s;
    GetVideoMonitorSize(&s);
    return s.cx;
}

LONG MonitorVideoHeight() {
    SIZE s;
    GetVideoMonitorSize(&s);
    return s.cy;
}

bool MonitorIsFullScreen() {
    const MonitorWindowHooks& h = Hooks();
    return MonitorExists() && h.isFullScreen && h.isFullScreen();
}

bool GetMonitorWorkArea(RECT* out) {
    RECT r{0, 0, 0, 0};
    const MonitorWindowHooks& h = Hooks();
    // An empty or inverted rectangle counts as unknown.
    const bool known =
        MonitorExists() && h.getWorkArea && h.getWorkArea(&r) && r.right > r.left && r.bottom > r.top;
    if (out)
        *out = known ? r : RECT{0, 0, 0, 0};
    return known;
}

bool GetMonitorTransportBarRect(RECT* out) {
    RECT r{0, 0, 0, 0};
    const MonitorWindowHooks& h = Hooks();
    const bool known = MonitorExists() && h.getTransportBarRect && h.getTransportBarRect(&r);
    if (out)
        *out = known ? r : RECT{0, 0, 0, 0};
    return known;
}

bool MonitorHasLayoutManager() {
    // Asked even without a monitor window.
    const MonitorWindowHooks& h = Hooks();
    return h.hasLayoutManager && h.hasLayoutManager();
}
