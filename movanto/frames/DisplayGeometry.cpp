#include "frames/DisplayGeometry.h"

#include "core/AppServices.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

namespace {

std::atomic<bool> g_useVerticalBlankWait{false};
std::atomic<void (*)()> g_verticalBlankWaiter{nullptr};
std::atomic<TAskQuestion> g_askQuestion{nullptr};
std::atomic<TPlaceVideoOutputWindow> g_placeVideoWindow{nullptr};
std::atomic<TGetVideoOutputWindowRect> g_getVideoWindowRect{nullptr};

// DirectDraw's enumeration of display devices, looked up in the loaded "ddraw.dll".
using TEnumCallback = BOOL (*)(GUID* guid, char* description, char* driverName, void* context,
                               HMONITOR monitor);
using TEnumerateEx = HRESULT (*)(TEnumCallback callback, void* context, DWORD flags);
constexpr DWORD kAttachedSecondaryDevices = 0x1;

bool IsEmpty(const RECT& r) {
    return r.right <= r.left || r.bottom <= r.top;
}

BOOL EnumerateDevice(GUID* guid, char*, char* driverName, void* context, HMONITOR monitor) {
    auto* list = static_cast<MonitorList*>(context);
    MONITORINFO info{};
    info.cbSize = sizeof(info);
    if (list->count >= MONITOR_LIST_MAX || !monitor || !GetMonitorInfo(monitor, &info) ||
        IsEmpty(info.rcMonitor))
        return TRUE;
    AddMonitorToList(list, info.rcMonitor, info.rcWork, driverName, monitor, guid,
                     (info.dwFlags & MONITORINFOF_PRIMARY) != 0);
    return TRUE;
}

void SingleDisplayFill(MonitorList* list) {
    ResetMonitorList(list);
    RECT screen, work;
    GetScreenRect(&screen);
    GetWorkAreaRect(&work);
    const POINT origin{0, 0};
    AddMonitorToList(list, screen, work, "DISPLAY", MonitorFromPoint(origin, 1 /* primary */), nullptr, true);
    list->primary = 0;
}

} // namespace

void ResetMonitorList(MonitorList* list) {
    if (!list)
        return;
    std::memset(list, 0, sizeof(*list));
    list->primary = -1;
    for (int i = 0; i < MONITOR_LIST_MAX; ++i) {
        list->overlaysMax[i] = -1;
        list->overlaysInUse[i] = -1;
    }
}

bool AddMonitorToList(MonitorList* list, const RECT& monitorRect, const RECT& workRect, const char* name,
                      HMONITOR monitor, GUID* deviceId, bool primary) {
    if (!list || list->count < 0 || list->count >= MONITOR_LIST_MAX || IsEmpty(monitorRect))
        return false;
    const int i = list->count++;
    list->monitorRect[i] = monitorRect;
    list->workRect[i] = workRect;
    const double ratio =
        double(monitorRect.right - monitorRect.left) / double(monitorRect.bottom - monitorRect.top);
    list->wide[i] = ratio >= 2.0 ? 1 : 0;
    list->monitor[i] = monitor;
    list->deviceId[i] = deviceId;
    std::snprintf(list->deviceName[i], sizeof(list->deviceName[i]), "%s", name ? name : "");
    if (primary)
        list->primary = i;
    // A desktop spanned over two monitors: two halves (when there is room for the second).
    if (ratio > 2.0 && list->count < MONITOR_LIST_MAX) {
        const int j = list->count++;
        const LONG half = (monitorRect.right - monitorRect.left) / 2;
        std::memcpy(list->deviceName[j], list->deviceName[i], sizeof(list->deviceName[i]));
        list->monitorRect[j] = list->monitorRect[i];
        list->workRect[j] = list->workRect[i];
        list->monitor[j] = monitor;
        list->deviceId[j] = deviceId;
        list->wide[j] = 1;
        list->hasOverlay[j] = list->hasOverlay[i];
        list->overlaysMax[j] = list->overlaysMax[i];
        list->overlaysInUse[j] = list->overlaysInUse[i];
        list->monitorRect[i].right -= half;
        list->monitorRect[j].left += half;
    }
    return true;
}

int EnumerateMonitors(MonitorList* list) {
    if (!list)
        return 0;
    ResetMonitorList(list);
    if (GetSystemMetrics(SM_CMONITORS) > 1) {
        HMODULE ddraw = GetModuleHandleA("ddraw.dll");
        auto enumerate =
            ddraw ? reinterpret_cast<TEnumerateEx>(GetProcAddress(ddraw, "DirectDrawEnumerateExA")) : nullptr;
        if (enumerate && SUCCEEDED(enumerate(&EnumerateDevice, list, kAttachedSecondaryDevices)) &&
            list->count > 0)
            return 0;
    }
    SingleDisplayFill(list);
    return 0;
}

int FindMonitorIndex(const MonitorList* list, const RECT& rect) {
    if (!list)
        return -1;
    HMONITOR monitor = MonitorFromRect(&rect, MONITOR_DEFAULTTONULL);
    if (!monitor)
        return -1;
    const LONG centre = rect.left + (rect.right - rect.left) / 2;
    for (int i = 0; i < list->count && i < MONITOR_LIST_MAX; ++i) {
        if (list->monitor[i] != monitor)
            continue;
        if (!list->wide[i])
            return i;
        const RECT& first = list->monitorRect[i];
        if (centre >= first.left && centre < first.right)
            return i;
        if (i + 1 < list->count && list->monitor[i + 1] == monitor &&
            centre >= list->monitorRect[i + 1].left && centre < list->monitorRect[i + 1].right)
            return i + 1;
        return -1;
    }
    return -1;
}

RECT GetMonitorRect(const MonitorList* list, int index, bool useWork) {
    RECT result{-1, -1, -1, -1};
    if (!list || index < 0 || index >= list->count || index >= MONITOR_LIST_MAX)
        return result;
    result = list->monitorRect[index];
    const RECT& work = list->workRect[index];
    if (useWork && !IsEmpty(result) && !IsEmpty(work)) {
        RECT clipped{std::max(result.left, work.left), std::max(result.top, work.top),
                     std::min(result.right, work.right), std::min(result.bottom, work.bottom)};
        if (!IsEmpty(clipped))
            result = clipped;
    }
    return result;
}

const RECT* GetMonitorRectForRect(const MonitorList* list, const RECT& rect, bool useWork) {
    static thread_local RECT result;
    const int index = FindMonitorIndex(list, rect);
    if (index < 0)
        return nullptr;
    result = GetMonitorRect(list, index, useWork);
    return &result;
}

bool FindNearestOtherMonitor(const MonitorList* list, const RECT& rect, RECT* out) {
    const int own = FindMonitorIndex(list, rect);
    if (own < 0 || !out)
        return false;
    auto centre = [](const RECT& r) {
        return POINT{r.left + (r.right - r.left) / 2, r.top + (r.bottom - r.top) / 2};
    };
    const POINT c = centre(list->monitorRect[own]);
    int best = -1;
    long bestDistance = 0;
    for (int i = 0; i < list->count && i < MONITOR_LIST_MAX; ++i) {
        if (i == own)
            continue;
        const POINT o = centre(list->monitorRect[i]);
        const long distance = std::lround(std::hypot(double(o.x - c.x), double(o.y - c.y)));
        if (best < 0 || distance < bestDistance) {
            best = i;
            bestDistance = distance;
        }
    }
    if (best < 0)
        return false;
    *out = GetMonitorRect(list, best, true);
    return true;
}

void GetScreenRect(RECT* out) {
    if (out)
        *out = RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
}

void GetWorkAreaRect(RECT* out) {
    if (!out)
        return;
    if (!SystemParametersInfoA(SPI_GETWORKAREA, 0, out, 0) || IsEmpty(*out))
        GetScreenRect(out);
}

void CentreRectOnScreen(RECT* rect) {
    if (!rect)
        return;
    RECT screen;
    GetScreenRect(&screen);
    const LONG w = rect->right - rect->left, h = rect->bottom - rect->top;
    rect->left = screen.left + (screen.right - screen.left) / 2 - w / 2;
    rect->top = screen.top + (screen.bottom - screen.top) / 2 - h / 2;
    rect->right = rect->left + w;
    rect->bottom = rect->top + h;
}

namespace {

// The work area of the monitor holding the rectangle, from the given list or one made now.
bool WorkAreaFor(const MonitorList* list, const RECT& rect, RECT* area) {
    MonitorList own;
    if (!list) {
        EnumerateMonitors(&own);
        list = &own;
    }
    const RECT* found = GetMonitorRectForRect(list, rect, true);
    if (!found || IsEmpty(*found))
        return false;
    *area = *found;
    return true;
}

} // namespace

bool FitMainFrameToMonitor(const MonitorList* list, RECT* out) {
    HWND window = GetMainFrameHwnd();
    RECT frame{}, area{};
    if (!window || !GetWindowRect(window, &frame) || !WorkAreaFor(list, frame, &area))
        return false;
    const bool fills = EqualRect(&frame, &area) != FALSE;
    if (out)
        *out = area;
    else if (!fills)
        SetWindowPos(window, nullptr, area.left, area.top, area.right - area.left, area.bottom - area.top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
    return fills;
}

bool FitVideoWindowToMonitor(const MonitorList* list, RECT* out, bool force) {
    TGetVideoOutputWindowRect getRect = g_getVideoWindowRect.load();
    TPlaceVideoOutputWindow place = g_placeVideoWindow.load();
    RECT window{}, area{};
    if (!getRect || !place || !getRect(&window) || !WorkAreaFor(list, window, &area))
        return false;
    const bool fills = EqualRect(&window, &area) != FALSE;
    if (out)
        *out = area;
    if (!fills || force)
        place(area);
    return fills;
}

void SetVideoOutputWindowPlacement(TPlaceVideoOutputWindow place, TGetVideoOutputWindowRect getRect) {
    g_placeVideoWindow.store(place);
    g_getVideoWindowRect.store(getRect);
}

void SetUseVerticalBlankWait(bool use) {
    g_useVerticalBlankWait.store(use);
}
void SetVerticalBlankWaiter(void (*waiter)()) {
    g_verticalBlankWaiter.store(waiter);
}

void WaitForVerticalBlank(bool onlyIfEnabled) {
    if (onlyIfEnabled && !g_useVerticalBlankWait.load())
        return;
    if (auto waiter = g_verticalBlankWaiter.load())
        waiter();
}

void SetAskQuestion(TAskQuestion ask) {
    g_askQuestion.store(ask);
}

bool ConfirmVideoOutputDisplay() {
    TAskQuestion ask = g_askQuestion.load();
    if (!ask)
        return false;
    MonitorList list;
    EnumerateMonitors(&list);
    const char* name = "DISPLAY1";
    RECT frame{};
    const HWND main = GetMainFrameHwnd();
    if (main && GetWindowRect(main, &frame)) {
        const int index = FindMonitorIndex(&list, frame);
        if (index >= 0 && list.deviceName[index][0])
            name = list.deviceName[index];
    }
    CString format, text;
    if (!format.LoadString(IDS_VIDEO_OUTPUT_QUESTION))
        format = "%s";
    text.Format(format, name);
    // The first button is "Continuer": choosing it confirms.
    return ask(text, IDS_VIDEO_OUTPUT_CONTINUE, IDS_VIDEO_OUTPUT_CANCEL, MB_ICONEXCLAMATION) == 1;
}
