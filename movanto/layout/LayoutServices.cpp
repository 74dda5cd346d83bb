/*
 * Lists the monitors of the desktop and answers questions of geometry on that list: which monitor
 * holds most of a rectangle, and which other monitor lies nearest to that one. The list is a
 * snapshot taken by BuildMonitorList, so an index from FindMonitorOfRect holds only until the list
 * is built again. Centring asks the system for the primary screen's size instead, and aspect
 * fitting is handed on to the global function of the same name.
 */
#include "layout/LayoutServices.h"

#include "RuViCore/NumericHelpers.h"
#include "core/AspectFit.h"

#include <cmath>
#include <cstring>

namespace screenlayout {

namespace {

BOOL AddMonitor(HMONITOR monitor, HDC, LPRECT, LPARAM data) {
    auto* list = reinterpret_cast<LayoutMonitorList*>(data);
    MONITORINFO info;
    std::memset(&info, 0, sizeof info);
    info.cbSize = sizeof info;
    if (::GetMonitorInfoA(monitor, &info) && !IsRectEmpty(&info.rcMonitor))
        list->push_back({info.rcMonitor, info.rcWork, (info.dwFlags & MONITORINFOF_PRIMARY) != 0});
    // TRUE keeps the enumeration going, so a monitor whose query fails is left out without ending
    // the list.
    return TRUE;
}

long long Overlap(const RECT& a, const RECT& b) {
    RECT i;
    if (!IntersectRect(&i, &a, &b))
        return 0;
    // Widened before the multiplication, since long has 32 bits on Windows.
    return static_cast<long long>(i.right - i.left) * (i.bottom - i.top);
}

} // namespace

void BuildMonitorList(LayoutMonitorList& list) {
    list.clear();
    ::EnumDisplayMonitors(nullptr, nullptr, AddMonitor, reinterpret_cast<LPARAM>(&list));
}

int FindMonitorOfRect(const LayoutMonitorList& list, const RECT& rect) {
    int best = -1;
    long long bestArea = 0;
    for (size_t i = 0; i < list.size(); ++i) {
        const long long area = Overlap(list[i].monitor, rect);
        // Strictly greater: a rectangle that overlaps no monitor keeps -1, and on a tie the
        // earlier monitor wins.
        if (area > bestArea) {
            bestArea = area;
            best = static_cast<int>(i);
        }
    }
    return best;
}

bool FindNearestOtherMonitor(const LayoutMonitorList& list, RECT* out, const RECT& rect) {
    const int own = FindMonitorOfRect(list, rect);
    if (own < 0 || !out)
        return false;
    const RECT& o = list[own].monitor;
    const double ox = (o.left + o.right) / 2.0, oy = (o.top + o.bottom) / 2.0;
    int best = -1;
    long bestDistance = 0;
    for (size_t i = 0; i < list.size(); ++i) {
        if (static_cast<int>(i) == own)
            continue;
        const RECT& m = list[i].monitor;
        const double dx = (m.left + m.right) / 2.0 - ox, dy = (m.top + m.bottom) / 2.0 - oy;
        const long d = RoundToInt(std::sqrt(dx * dx + dy * dy), 0.5);
        // Equal distances keep the earlier monitor.
        if (best < 0 || d < bestDistance) {
            best = static_cast<int>(i);
            bestDistance = d;
        }
    }
    if (best < 0)
        return false;
    *out = list[best].monitor;
    return true;
}

void CenterRectOnScreen(RECT* rect) {
    if (!rect)
        return;
    const int w = rect->right - rect->left, h = rect->bottom - rect->top;
    const int left = (::GetSystemMetrics(SM_CXSCREEN) - w) / 2;
    const int top = (::GetSystemMetrics(SM_CYSCREEN) - h) / 2;
    *rect = RECT{left, top, left + w, top + h};
}

void FitRectToAspect(RECT* out, const RECT& source, double aspect, int mode) {
    (void)mode;
    ::FitRectToAspect(out, source, aspect, FIT_INSIDE_TRUNCATED);
}

} // namespace screenlayout
