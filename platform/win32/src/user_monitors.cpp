// The monitors: a configured layout (set by the program or its tests, or read from
// MOVANTO_MONITORS, which then also splits the screen SDL shows windows on), else SDL's displays
// while the presenter shows windows, else the screen alone. Monitor
// handles are small numbers over the list's index, so a handle of a list that shrank is refused.
#include "user_internal.h"

#include "win32/present.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

namespace win32::user {

// Filled by the presenter from SDL (present_host.cpp); empty while headless.
void SetDisplayMonitors(const std::vector<MonitorLayoutEntry>& displays);

namespace {

// A base above zero keeps the handle of index 0 from being null, which callers take as "no
// monitor".
constexpr uintptr_t kHandleBase = 0x10001;
constexpr int kMaxMonitors = 32;

// Guards all the lists below. It is not recursive, so code that holds it calls Current() and not
// the public functions that lock it again.
std::mutex g_lock;
std::vector<MonitorLayoutEntry> g_displays;   // SDL's
std::vector<MonitorLayoutEntry> g_configured; // SetMonitorLayout's
// The variable is read once per process; later changes to the environment have no effect.
bool g_envRead = false;
std::vector<MonitorLayoutEntry> g_fromEnv;
std::vector<MonitorLayoutEntry> g_screen; // the screen alone, remade when its size changes

// Fills what a layout may leave out: the work area becomes the whole monitor, the rate 60, and
// index 0 is named DISPLAY1. The name is terminated before it is looked at.
void Normalise(MonitorLayoutEntry& e, int index) {
    if (RectEmpty(e.work))
        e.work = e.rect;
    if (!e.refreshHz)
        e.refreshHz = 60;
    e.name[sizeof e.name - 1] = '\0';
    if (!e.name[0])
        std::snprintf(e.name, sizeof e.name, "\\\\.\\DISPLAY%d", index + 1);
}

std::vector<MonitorLayoutEntry> Take(const MonitorLayoutEntry* entries, int count) {
    std::vector<MonitorLayoutEntry> list;
    // A null pointer gives an empty list. Empty rectangles are dropped and do not count, so
    // default names follow the positions in the resulting list.
    for (int i = 0; entries && i < count && static_cast<int>(list.size()) < kMaxMonitors; ++i) {
        if (RectEmpty(entries[i].rect))
            continue;
        MonitorLayoutEntry e = entries[i];
        Normalise(e, static_cast<int>(list.size()));
        list.push_back(e);
    }
    return list;
}

const std::vector<MonitorLayoutEntry>& FromEnvironment() {
    if (!g_envRead) {
        // Set before parsing, so a malformed text is not tried again and simply leaves the list
        // empty.
        g_envRead = true;
        if (const char* text = std::getenv("MOVANTO_MONITORS")) {
            MonitorLayoutEntry parsed[kMaxMonitors];
            int n = 0;
            if (ParseMonitorLayout(text, parsed, kMaxMonitors, &n))
                g_fromEnv = Take(parsed, n);
        }
    }
    return g_fromEnv;
}

// The list in force, under g_lock; valid until the lock is released.
const std::vector<MonitorLayoutEntry>& Current() {
    // The order of these checks is the precedence: the program's layout, the environment, the
    // displays, the screen. An empty list means "not set", and the last step ensures that the
    // result has at least one entry.
    if (!g_configured.empty())
        return g_configured;
    if (const auto& fromEnv = FromEnvironment(); !fromEnv.empty())
        return fromEnv;
    if (!g_displays.empty())
        return g_displays;
    const RECT screen = MakeRect(0, 0, ScreenWidth(), ScreenHeight());
    // Rebuilt only when the size differs, since callers compare nothing themselves and ask on each
    // query.
    if (g_screen.empty() || !EqualRect(&g_screen.front().rect, &screen)) {
        MonitorLayoutEntry e{};
        e.rect = screen;
        Normalise(e, 0);
        g_screen.assign(1, e);
    }
    return g_screen;
}

HMONITOR HandleOf(size_t index) {
    return reinterpret_cast<HMONITOR>(kHandleBase + index);
}

// The lower bound is checked before the unsigned subtraction, which would wrap otherwise. With two
// monitors 0x10002 gives 1, while 0x10003 gives -1.
int IndexOf(HMONITOR monitor, size_t count) {
    const uintptr_t v = reinterpret_cast<uintptr_t>(monitor);
    if (v < kHandleBase || v - kHandleBase >= count)
        return -1;
    return static_cast<int>(v - kHandleBase);
}

int64_t DistanceSquared(const RECT& r, POINT p) {
    // Right and bottom edges lie outside the rectangle, hence the + 1: for a monitor from 0 to
    // 1920, x 1919 has distance 0 and x 1920 has distance 1.
    const int64_t dx = p.x < r.left ? r.left - p.x : (p.x >= r.right ? p.x - r.right + 1 : 0);
    const int64_t dy = p.y < r.top ? r.top - p.y : (p.y >= r.bottom ? p.y - r.bottom + 1 : 0);
    return dx * dx + dy * dy;
}

HMONITOR Nearest(const std::vector<MonitorLayoutEntry>& list, POINT p) {
    size_t best = 0;
    int64_t bestDistance = INT64_MAX;
    for (size_t i = 0; i < list.size(); ++i) {
        const int64_t d = DistanceSquared(list[i].rect, p);
        // Strictly less, so of two equally near monitors the earlier one wins.
        if (d < bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    return HandleOf(best);
}

} // namespace

void SetDisplayMonitors(const std::vector<MonitorLayoutEntry>& displays) {
    // The list is prepared before the lock is taken, which keeps the locked part down to a move.
    std::vector<MonitorLayoutEntry> list = Take(displays.data(), static_cast<int>(displays.size()));
    std::lock_guard<std::mutex> l(g_lock);
    g_displays = std::move(list);
}

int MonitorCount() {
    std::lock_guard<std::mutex> l(g_lock);
    return static_cast<int>(Current().size());
}

RECT VirtualScreen() {
    std::lock_guard<std::mutex> l(g_lock);
    const auto& list = Current();
    // Starts from the first monitor and grows to the bounding box, gaps included: 0 to 1920 joined
    // with -1280 to 0 spans -1280 to 1920.
    RECT u = list.front().rect;
    for (const auto& e : list) {
        u.left = std::min(u.left, e.rect.left);
        u.top = std::min(u.top, e.rect.top);
        u.right = std::max(u.right, e.rect.right);
        u.bottom = std::max(u.bottom, e.rect.bottom);
    }
    return u;
}

RECT PrimaryWorkArea() {
    std::lock_guard<std::mutex> l(g_lock);
    // The first entry in the list is the primary monitor, the same rule GetMonitorInfoA uses for
    // its flag.
    return Current().front().work;
}

RECT PrimaryMonitor() {
    std::lock_guard<std::mutex> l(g_lock);
    return Current().front().rect;
}

} // namespace win32::user

using namespace win32;
using namespace win32::user;

void win32::SetMonitorLayout(const MonitorLayoutEntry* entries, int count) {
    std::vector<MonitorLayoutEntry> list = Take(entries, count);
    std::lock_guard<std::mutex> l(g_lock);
    // An empty result clears the configured layout, so Current() falls back to the next source.
    g_configured = std::move(list);
}

int win32::GetMonitorLayout(MonitorLayoutEntry* entries, int capacity) {
    std::lock_guard<std::mutex> l(g_lock);
    const auto& list = Current();
    const int n = static_cast<int>(list.size());
    // Copies no more than `capacity` but returns the full count, so a call with null entries tells
    // how much room is needed.
    for (int i = 0; entries && i < std::min(n, capacity); ++i)
        entries[i] = list[static_cast<size_t>(i)];
    return n;
}

namespace {

// One "l,t,r,b" rectangle at p, with sane coordinates and a positive size; p moves past it.
bool ReadEdges(const char*& p, RECT* rect) {
    long l = 0, t = 0, r = 0, b = 0;
    int used = 0;
    // %n stores how many characters were read and does not count as a field, so four is the full
    // result.
    if (std::sscanf(p, "%ld,%ld,%ld,%ld%n", &l, &t, &r, &b, &used) != 4)
        return false;
    // The range check comes before the differences and the casts to int below, so neither can
    // overflow.
    for (long v : {l, t, r, b})
        if (v < -1000000 || v > 1000000)
            return false;
    if (r <= l || b <= t || r - l > 65536 || b - t > 65536)
        return false;
    p += used;
    *rect = MakeRect(static_cast<int>(l), static_cast<int>(t), static_cast<int>(r), static_cast<int>(b));
    return true;
}

// The edge form: "l,t,r,b[/l,t,r,b]" entries separated by semicolons, the optional second
// rectangle the work area, which must lie inside the monitor.
bool ParseEdgeLayout(const char* p, std::vector<MonitorLayoutEntry>* parsed, int capacity) {
    while (*p) {
        MonitorLayoutEntry e{};
        if (!ReadEdges(p, &e.rect))
            return false;
        if (*p == '/') {
            ++p;
            if (!ReadEdges(p, &e.work) || e.work.left < e.rect.left || e.work.top < e.rect.top ||
                e.work.right > e.rect.right || e.work.bottom > e.rect.bottom)
                return false;
        }
        if (*p && *p != ';')
            return false;
        if (static_cast<int>(parsed->size()) >= capacity)
            return false;
        parsed->push_back(e);
        // Steps over the semicolon and looks at what follows in one go: "0,0,800,600;" is refused.
        if (*p == ';' && !*++p)
            return false; // a semicolon with nothing after it
    }
    return !parsed->empty();
}

} // namespace

bool win32::ParseMonitorLayout(const char* text, MonitorLayoutEntry* entries, int capacity, int* count) {
    if (!text || !entries || !count || capacity <= 0)
        return false;
    std::vector<MonitorLayoutEntry> parsed;
    // An 'x' anywhere selects the size form, as the edge form has no use for that letter.
    if (!std::strchr(text, 'x')) {
        if (!ParseEdgeLayout(text, &parsed, capacity))
            return false;
        // The caller's array is written only once the whole text has parsed, so a failure leaves
        // it untouched.
        std::copy(parsed.begin(), parsed.end(), entries);
        *count = static_cast<int>(parsed.size());
        return true;
    }
    const char* p = text;
    while (*p) {
        long w = 0, h = 0, x = 0, y = 0, hz = 0;
        int used = 0;
        char sx = 0, sy = 0;
        // The signs are read as characters and applied afterwards: "1280x1024-1280+0" gives sign
        // '-' and x 1280, so the rectangle runs from -1280,0 to 0,1024.
        if (std::sscanf(p, "%ldx%ld%c%ld%c%ld%n", &w, &h, &sx, &x, &sy, &y, &used) != 6 ||
            (sx != '+' && sx != '-') || (sy != '+' && sy != '-') || w <= 0 || h <= 0 || w > 65536 ||
            h > 65536 || x > 1000000 || y > 1000000)
            return false;
        if (sx == '-')
            x = -x;
        if (sy == '-')
            y = -y;
        p += used;
        // The rate is optional; without it `hz` stays 0, which Normalise later turns into 60.
        if (*p == '@') {
            int more = 0;
            if (std::sscanf(p, "@%ld%n", &hz, &more) != 1 || hz <= 0 || hz > 1000)
                return false;
            p += more;
        }
        if (*p && *p != ',')
            return false;
        if (static_cast<int>(parsed.size()) >= capacity)
            return false;
        MonitorLayoutEntry e{};
        e.rect = MakeRect(static_cast<int>(x), static_cast<int>(y), static_cast<int>(x + w),
                          static_cast<int>(y + h));
        e.refreshHz = static_cast<DWORD>(hz);
        parsed.push_back(e);
        if (*p == ',' && !*++p)
            return false; // a comma with nothing after it
    }
    if (parsed.empty())
        return false;
    std::copy(parsed.begin(), parsed.end(), entries);
    *count = static_cast<int>(parsed.size());
    return true;
}

HMONITOR MonitorFromPoint(POINT point, DWORD flags) {
    std::lock_guard<std::mutex> l(g_lock);
    const auto& list = Current();
    // PtInRect leaves out the right and bottom edges, so a point on the seam between two adjoining
    // monitors belongs to the right or lower one.
    for (size_t i = 0; i < list.size(); ++i)
        if (PtInRect(&list[i].rect, point))
            return HandleOf(i);
    if (flags == MONITOR_DEFAULTTONULL)
        return nullptr;
    return flags == MONITOR_DEFAULTTOPRIMARY ? HandleOf(0) : Nearest(list, point);
}

HMONITOR MonitorFromRect(const RECT* rect, DWORD flags) {
    if (!rect) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    std::lock_guard<std::mutex> l(g_lock);
    const auto& list = Current();
    // The monitor with the largest share of the rectangle.
    int64_t bestArea = 0;
    int best = -1;
    for (size_t i = 0; i < list.size(); ++i) {
        const RECT r = RectIntersect(*rect, list[i].rect);
        if (RectEmpty(r))
            continue;
        // Widened to 64 bits before multiplying, since a large rectangle's area may not fit in 32.
        // On equal areas the earlier monitor stays.
        const int64_t area = int64_t{r.right - r.left} * (r.bottom - r.top);
        if (area > bestArea) {
            bestArea = area;
            best = static_cast<int>(i);
        }
    }
    if (best >= 0)
        return HandleOf(static_cast<size_t>(best));
    if (flags == MONITOR_DEFAULTTONULL)
        return nullptr;
    if (flags == MONITOR_DEFAULTTOPRIMARY)
        return HandleOf(0);
    // Reached when the rectangle touches no monitor, or is empty. The sum is taken in 64 bits so
    // that far-off coordinates cannot overflow.
    const POINT centre{static_cast<LONG>((int64_t{rect->left} + rect->right) / 2),
                       static_cast<LONG>((int64_t{rect->top} + rect->bottom) / 2)};
    return Nearest(list, centre);
}

HMONITOR MonitorFromWindow(HWND hwnd, DWORD flags) {
    RECT r;
    if (!GetWindowRect(hwnd, &r))
        return flags == MONITOR_DEFAULTTONULL ? nullptr
                                              : MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY);
    // A minimised window's rectangle says nothing useful about its monitor, so the one holding the
    // origin is answered, or else the first.
    if (IsIconic(hwnd))
        return MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY);
    return MonitorFromRect(&r, flags);
}

BOOL GetMonitorInfoA(HMONITOR monitor, LPMONITORINFO info) {
    std::lock_guard<std::mutex> l(g_lock);
    const auto& list = Current();
    const int index = IndexOf(monitor, list.size());
    if (index < 0) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (!info || info->cbSize < sizeof(MONITORINFO)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const MonitorLayoutEntry& e = list[static_cast<size_t>(index)];
    info->rcMonitor = e.rect;
    info->rcWork = e.work;
    info->dwFlags = index == 0 ? MONITORINFOF_PRIMARY : 0;
    // cbSize tells which structure the caller passed; the device name is written only when there
    // is room for it.
    if (info->cbSize >= sizeof(MONITORINFOEXA)) {
        auto* ex = reinterpret_cast<MONITORINFOEXA*>(info);
        std::memcpy(ex->szDevice, e.name, sizeof ex->szDevice);
        ex->szDevice[CCHDEVICENAME - 1] = '\0';
    }
    return TRUE;
}

BOOL EnumDisplayMonitors(HDC dc, const RECT* clip, MONITORENUMPROC proc, LPARAM data) {
    if (!proc) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::vector<MonitorLayoutEntry> list;
    {
        std::lock_guard<std::mutex> l(g_lock);
        // Works on a copy with the lock released, because the callback may well call
        // GetMonitorInfoA, which takes the same lock.
        list = Current();
    }
    for (size_t i = 0; i < list.size(); ++i) {
        RECT r = list[i].rect;
        if (clip) {
            // The callback receives the part inside the clip, not the whole monitor, and monitors
            // outside it are passed over.
            r = RectIntersect(r, *clip);
            if (RectEmpty(r))
                continue;
        }
        // A callback that returns FALSE ends the enumeration, and the caller sees FALSE as well.
        if (!proc(HandleOf(i), dc, &r, data))
            return FALSE;
    }
    return TRUE;
}
