/*
 * Converts between client and window rectangles, carries a rectangle over to another monitor, and
 * tidies list strings in place. Null arguments leave everything unchanged.
 */
#include "layout/LayoutHelpers.h"

#include "RuViCore/NumericHelpers.h"

#include <afxwin.h>

#include <cstdlib>
#include <cstring>

void ClientToWindowRect(CWnd* window, RECT* rect) {
    if (!window || !rect || !window->GetSafeHwnd())
        return;
    window->CalcWindowRect(rect);
}

// CalcWindowRect only enlarges, so the border widths are measured on an enlarged copy and then
// taken off each side. If left 100 grows to 92, the result is 108.
void WindowToClientRect(CWnd* window, RECT* rect) {
    if (!window || !rect || !window->GetSafeHwnd())
        return;
    RECT copy = *rect;
    ClientToWindowRect(window, &copy);
    rect->left += std::abs(copy.left - rect->left);
    rect->top += std::abs(copy.top - rect->top);
    rect->right -= std::abs(copy.right - rect->right);
    rect->bottom -= std::abs(copy.bottom - rect->bottom);
}

bool GetMonitorInfoCopy(HMONITOR monitor, MONITORINFO* out) {
    if (!monitor || !out)
        return false;
    MONITORINFO info;
    std::memset(&info, 0, sizeof info);
    // The size of MONITORINFO: two 16-byte rectangles and two 4-byte fields. GetMonitorInfoA fails
    // without it.
    info.cbSize = 40;
    if (!::GetMonitorInfoA(monitor, &info))
        return false;
    *out = info;
    return true;
}

bool MapRectToMonitor(const RECT* reference, RECT* rect) {
    if (!reference || !rect)
        return false;
    HMONITOR to = ::MonitorFromRect(reference, MONITOR_DEFAULTTONULL);
    HMONITOR from = ::MonitorFromRect(rect, MONITOR_DEFAULTTONULL);
    if (!to || !from || to == from)
        return false;
    MONITORINFO w, v;
    if (!GetMonitorInfoCopy(to, &w) || !GetMonitorInfoCopy(from, &v))
        return false;
    const int vw = v.rcWork.right - v.rcWork.left, vh = v.rcWork.bottom - v.rcWork.top;
    if (vw <= 0 || vh <= 0)
        return false;
    const int ww = w.rcWork.right - w.rcWork.left, wh = w.rcWork.bottom - w.rcWork.top;
    const int width = rect->right - rect->left, height = rect->bottom - rect->top;
    // The offset within the work area is scaled, while width and height stay. An offset of 480 on
    // a 1920 wide area becomes 640 on one 2560 wide.
    const int left = w.rcWork.left + RoundToInt(static_cast<double>(rect->left - v.rcWork.left) * ww / vw, 0.5);
    const int top = w.rcWork.top + RoundToInt(static_cast<double>(rect->top - v.rcWork.top) * wh / vh, 0.5);
    *rect = RECT{left, top, left + width, top + height};
    return true;
}

void RemoveCharacter(char* text, char character) {
    if (!text)
        return;
    char* out = text;
    for (const char* p = text; *p; ++p)
        if (*p != character)
            *out++ = *p;
    *out = '\0';
}

void NormalizeListSeparators(char* text) {
    if (!text)
        return;
    // Spaces must go before commas become spaces, or the new separators would be removed too: "1,
    // 2" becomes "1,2", then "1 2".
    RemoveCharacter(text, ' ');
    for (char* p = text; *p; ++p)
        if (*p == ',')
            *p = ' ';
}
