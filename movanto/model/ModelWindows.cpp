// Window services of the model: the floating windows and moving a band of child windows.
#include "model/ModelMessages.h"

#include "win32/user.h"

#include <vector>

namespace {

// The floating windows' handles: GUI thread only.
HWND g_floating[FLOATING_WINDOW_COUNT] = {};

// Horizontal extent of the band in client coordinates.
constexpr int kBandLeft = -10000;
constexpr int kBandRight = 1000;

struct ShiftedChild {
    HWND window;
    RECT rect;
};

// Gives the child's rectangle in the parent's client coordinates, the system that the band uses
// and that MoveWindow expects for a child.
bool ChildClientRect(HWND parent, HWND child, RECT* rect) {
    if (!GetWindowRect(child, rect))
        return false;
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(rect), 2);
    return true;
}

} // namespace

void SetFloatingWindow(TFloatingWindow which, HWND window) {
    if (which >= 0 && which < FLOATING_WINDOW_COUNT)
        g_floating[which] = window;
}

void BringFloatingWindowsToTop() {
    for (HWND window : g_floating) {
        // A registered window may have been destroyed without being set back to null, hence the
        // check of the handle.
        if (window && IsWindow(window))
            SetWindowPos(window, HWND_TOP, 0, 0, 0, 0,
                         SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE | SWP_NOOWNERZORDER);
    }
}

void ShiftChildWindows(HWND parent, int top, int bottom, BOOL apply) {
    if (!parent || !IsWindow(parent))
        return;
    const RECT band{kBandLeft, top, kBandRight, bottom};
    const int bandHeight = bottom - top;
    // Children are only collected during the walk and changed afterwards, since GW_HWNDNEXT needs
    // a live window and an unchanged order.
    std::vector<HWND> inside;
    std::vector<ShiftedChild> moved;
    for (HWND child = GetWindow(parent, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        RECT r;
        if (!ChildClientRect(parent, child, &r))
            continue;
        if (bandHeight > 0 && r.left >= band.left && r.right <= band.right && r.top >= band.top &&
            r.bottom <= band.bottom) {
            inside.push_back(child);
            continue;
        }
        // With a band of 100..150, a child at 120..200 has shift 20 and cut 30 and ends at
        // 100..150. One at 200..220 has its shift limited from 100 to 50 and ends at 150..170. One
        // at 80..120 starts above the band, so it stays at 80 and loses 20 at the bottom. An empty
        // or reversed band gives shift and cut 0 and changes nothing.
        int shift = r.top - top;
        if (shift > bandHeight)
            shift = bandHeight;
        if (shift < 0)
            shift = 0;
        RECT overlap;
        const int cut = IntersectRect(&overlap, &r, &band) ? overlap.bottom - overlap.top : 0;
        if (shift == 0 && cut == 0)
            continue;
        RECT n = r;
        n.top -= shift;
        n.bottom -= shift + cut;
        moved.push_back({child, n});
    }
    // This happens with or without apply, which governs only the moves below.
    for (HWND child : inside)
        DestroyWindow(child);
    if (!apply)
        return;
    for (const ShiftedChild& c : moved)
        MoveWindow(c.window, c.rect.left, c.rect.top, c.rect.right - c.rect.left, c.rect.bottom - c.rect.top,
                   TRUE);
}
