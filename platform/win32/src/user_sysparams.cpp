// System metrics, colours and parameters: the fixed values of a plain desktop; the screen and
// its work area are the monitors' (user_monitors.cpp).
#include "user_internal.h"

#include <atomic>

namespace win32::user {
namespace {

// Answers queries for metrics, colours and system parameters, mostly with constants, and asks the
// monitor helpers for whatever depends on the screen. Colours and their cached brushes sit in two
// parallel arrays guarded by the user lock; changing a colour drops its brush, and the next
// GetSysColorBrush makes a new one. Font smoothing and the screen saver flag are atomics read
// without that lock, and font smoothing also has per-thread values that win over the process-wide
// ones. A successful SetSysColors is broadcast to the windows, while a changed parameter is
// broadcast only when the caller passes SPIF_SENDCHANGE.
COLORREF g_colors[] = {
    RGB(212, 208, 200), // COLOR_SCROLLBAR
    RGB(58, 110, 165),  // COLOR_BACKGROUND
    RGB(10, 36, 106),   // COLOR_ACTIVECAPTION
    RGB(128, 128, 128), // COLOR_INACTIVECAPTION
    RGB(212, 208, 200), // COLOR_MENU
    RGB(255, 255, 255), // COLOR_WINDOW
    RGB(0, 0, 0),       // COLOR_WINDOWFRAME
    RGB(0, 0, 0),       // COLOR_MENUTEXT
    RGB(0, 0, 0),       // COLOR_WINDOWTEXT
    RGB(255, 255, 255), // COLOR_CAPTIONTEXT
    RGB(212, 208, 200), // COLOR_ACTIVEBORDER
    RGB(212, 208, 200), // COLOR_INACTIVEBORDER
    RGB(128, 128, 128), // COLOR_APPWORKSPACE
    RGB(10, 36, 106),   // COLOR_HIGHLIGHT
    RGB(255, 255, 255), // COLOR_HIGHLIGHTTEXT
    RGB(212, 208, 200), // COLOR_BTNFACE
    RGB(128, 128, 128), // COLOR_BTNSHADOW
    RGB(128, 128, 128), // COLOR_GRAYTEXT
    RGB(0, 0, 0),       // COLOR_BTNTEXT
    RGB(212, 208, 200), // COLOR_INACTIVECAPTIONTEXT
    RGB(255, 255, 255), // COLOR_BTNHIGHLIGHT
    RGB(64, 64, 64),    // COLOR_3DDKSHADOW
    RGB(212, 208, 200), // COLOR_3DLIGHT
    RGB(0, 0, 0),       // COLOR_INFOTEXT
    RGB(255, 255, 225), // COLOR_INFOBK
    RGB(181, 181, 181), // 25
    RGB(0, 0, 128),     // COLOR_HOTLIGHT
    RGB(166, 202, 240), // COLOR_GRADIENTACTIVECAPTION
    RGB(192, 192, 192), // COLOR_GRADIENTINACTIVECAPTION
    RGB(10, 36, 106),   // COLOR_MENUHILIGHT
    RGB(212, 208, 200), // COLOR_MENUBAR
};
// The row's position is the COLOR_ index, so rows may not be reordered or dropped; even 25, which
// has no name here, holds its place. The 31 rows make 0 to 30 the valid indexes, and g_brushes
// grows with the table.
constexpr int kColors = sizeof(g_colors) / sizeof(g_colors[0]);
// Filled on first request. Entry k is null or a brush made from g_colors[k], shared by everyone
// who asked for it.
HBRUSH g_brushes[kColors] = {};

// Any thread may ask and set them (the export's worker keeps the screen saver off, the window
// thread reads it).
struct Params {
    // Process-wide value, used by a thread whose t_fontSmoothing is -1.
    std::atomic<BOOL> fontSmoothing{TRUE};
    std::atomic<UINT> fontSmoothingType{FE_FONTSMOOTHINGSTANDARD};
    // The desktop's screen saver works until a program switches it off: the presenter lets it
    // come on whenever nothing holds the display awake.
    std::atomic<BOOL> screenSaveActive{TRUE};
};
Params g_params;
// Font smoothing set without SPIF_UPDATEINIFILE or SPIF_SENDCHANGE holds for the calling thread
// only: a renderer that swaps it around one pass leaves the text of other threads as it was.
thread_local int t_fontSmoothing = -1;    // -1: the process-wide value
// Zero can mean "not set" because SPI_SETFONTSMOOTHINGTYPE accepts nothing but the two FE_
// constants.
thread_local UINT t_fontSmoothingType = 0; // 0: the process-wide value

// One of the two flags is enough to make a change process-wide: winIni 0 gives true,
// SPIF_SENDCHANGE alone gives false.
bool ThreadOnly(UINT winIni) {
    return (winIni & (SPIF_UPDATEINIFILE | SPIF_SENDCHANGE)) == 0;
}

// T fixes how many bytes are written to the caller's buffer, so the argument's type at each call
// matters: a BOOL, int or UINT writes four. A null pointer fails with ERROR_INVALID_PARAMETER.
template <typename T> BOOL Put(PVOID out, T value) {
    if (!out) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *static_cast<T*>(out) = value;
    return TRUE;
}

} // namespace
} // namespace win32::user

using namespace win32;
using namespace win32::user;

int GetSystemMetrics(int index) {
    // Used by the full-screen, track and maximized cases below; SM_CXSCREEN and SM_CYSCREEN
    // measure the primary monitor's rectangle instead.
    int cx = ScreenWidth(), cy = ScreenHeight();
    switch (index) {
    case SM_CXSCREEN: {
        const RECT primary = PrimaryMonitor();
        return primary.right - primary.left;
    }
    case SM_CYSCREEN: {
        const RECT primary = PrimaryMonitor();
        return primary.bottom - primary.top;
    }
    // The origin of the virtual screen need not be 0: it is negative when a monitor lies left of
    // or above the primary one.
    case SM_XVIRTUALSCREEN:
        return VirtualScreen().left;
    case SM_YVIRTUALSCREEN:
        return VirtualScreen().top;
    case SM_CXVIRTUALSCREEN:
        return VirtualScreen().right - VirtualScreen().left;
    case SM_CYVIRTUALSCREEN:
        return VirtualScreen().bottom - VirtualScreen().top;
    case SM_CMONITORS:
        return MonitorCount();
    case SM_CXVSCROLL:
    case SM_CYHSCROLL:
    case SM_CYVSCROLL:
    case SM_CXHSCROLL:
    case SM_CYVTHUMB:
    case SM_CXHTHUMB:
        return 16;
    case SM_CYCAPTION:
        return 19;
    case SM_CYSMCAPTION:
        return 15;
    case SM_CXBORDER:
    case SM_CYBORDER:
        return 1;
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME:
        return 3;
    case SM_CXFRAME:
    case SM_CYFRAME:
        return 4;
    case SM_CXEDGE:
    case SM_CYEDGE:
        return 2;
    case SM_CXICON:
    case SM_CYICON:
    case SM_CXCURSOR:
    case SM_CYCURSOR:
        return 32;
    case SM_CXSMICON:
    case SM_CYSMICON:
        return 16;
    case SM_CYMENU:
        return 19;
    case SM_CXSIZE:
    case SM_CYSIZE:
    case SM_CXMENUSIZE:
    case SM_CYMENUSIZE:
        return 18;
    case SM_CXSMSIZE:
    case SM_CYSMSIZE:
        return 15;
    case SM_CXFULLSCREEN:
        return cx;
    // The same 19 that SM_CYCAPTION returns, so the two belong together: a height of 1080 gives
    // 1061.
    case SM_CYFULLSCREEN:
        return cy - 19;
    case SM_CXMIN:
    case SM_CXMINTRACK:
        return 112;
    case SM_CYMIN:
    case SM_CYMINTRACK:
        return 27;
    case SM_CXMAXTRACK:
        return cx + 12;
    case SM_CYMAXTRACK:
        return cy + 12;
    case SM_CXMAXIMIZED:
        return cx + 8;
    case SM_CYMAXIMIZED:
        return cy + 8;
    case SM_CXDOUBLECLK:
    case SM_CYDOUBLECLK:
    case SM_CXDRAG:
    case SM_CYDRAG:
        return 4;
    case SM_CXMENUCHECK:
    case SM_CYMENUCHECK:
        return 13;
    case SM_MOUSEPRESENT:
    case SM_MOUSEWHEELPRESENT:
        return 1;
    case SM_CMOUSEBUTTONS:
        return 3;
    case SM_SWAPBUTTON:
    case SM_REMOTESESSION:
        return 0;
    // An unknown index gives 0 without setting an error, so a caller cannot tell it from a metric
    // that is really 0.
    default:
        return 0;
    }
}

// An index outside the table gives 0, which is also the value of black.
DWORD GetSysColor(int index) {
    if (index < 0 || index >= kColors)
        return 0;
    Lock l(UserLock());
    return g_colors[index];
}

HBRUSH GetSysColorBrush(int index) {
    if (index < 0 || index >= kColors)
        return nullptr;
    Lock l(UserLock());
    // A reference into the cache, so the brush made below is stored for the next caller as well.
    // The lock spans the check and the creation, so two threads cannot both make one.
    HBRUSH& b = g_brushes[index];
    // Someone may have deleted the shared brush: make it again.
    LOGBRUSH lb;
    if (!b || GetObjectA(b, sizeof lb, &lb) == 0)
        b = CreateSolidBrush(g_colors[index]);
    return b;
}

BOOL SetSysColors(int count, const INT* indexes, const COLORREF* colors) {
    // A count of 0 passes even with null arrays; it changes nothing but still broadcasts.
    if (count < 0 || (count > 0 && (!indexes || !colors))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    {
        Lock l(UserLock());
        for (int i = 0; i < count; ++i) {
            int k = indexes[i];
            // A bad index is skipped and the rest of the list still applies.
            if (k < 0 || k >= kColors)
                continue;
            // Keeps just the three colour bytes: 0x02D4D0C8 is stored as 0x00D4D0C8.
            g_colors[k] = colors[i] & 0x00FFFFFF;
            // The cached brush still has the old colour. A handle given out earlier dies here, so
            // callers have to ask again after WM_SYSCOLORCHANGE.
            if (g_brushes[k]) {
                DeleteObject(g_brushes[k]);
                g_brushes[k] = nullptr;
            }
        }
    }
    // Sent after the lock is released, so window procedures do not run under it.
    SendNotifyMessageA(HWND_BROADCAST, WM_SYSCOLORCHANGE, 0, 0);
    return TRUE;
}

BOOL SystemParametersInfoA(UINT action, UINT uiParam, PVOID pvParam, UINT winIni) {
    BOOL ok = TRUE;
    bool changed = false;
    switch (action) {
    case SPI_GETWORKAREA:
        ok = Put(pvParam, PrimaryWorkArea());
        break;
    case SPI_GETFONTSMOOTHING:
        // The thread's own value comes first; 0 counts as set, since only -1 means none.
        ok = Put(pvParam, t_fontSmoothing >= 0 ? static_cast<BOOL>(t_fontSmoothing) : g_params.fontSmoothing.load());
        break;
    case SPI_SETFONTSMOOTHING:
        if (ThreadOnly(winIni)) {
            t_fontSmoothing = uiParam ? TRUE : FALSE;
        } else {
            g_params.fontSmoothing = uiParam ? TRUE : FALSE;
            // A process-wide change also drops the calling thread's override, or that thread would
            // go on reading its old value. Overrides of other threads stay.
            t_fontSmoothing = -1;
        }
        changed = true;
        break;
    case SPI_GETFONTSMOOTHINGTYPE:
        ok = Put(pvParam, t_fontSmoothingType ? t_fontSmoothingType : g_params.fontSmoothingType.load());
        break;
    case SPI_SETFONTSMOOTHINGTYPE: {
        // The value travels in the pointer argument itself; pvParam is not dereferenced.
        auto v = static_cast<UINT>(reinterpret_cast<uintptr_t>(pvParam));
        if (v != FE_FONTSMOOTHINGSTANDARD && v != FE_FONTSMOOTHINGCLEARTYPE) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        if (ThreadOnly(winIni)) {
            t_fontSmoothingType = v;
        } else {
            g_params.fontSmoothingType = v;
            t_fontSmoothingType = 0;
        }
        changed = true;
        break;
    }
    case SPI_GETSCREENSAVEACTIVE:
        ok = Put(pvParam, g_params.screenSaveActive.load());
        break;
    case SPI_SETSCREENSAVEACTIVE:
        g_params.screenSaveActive = uiParam ? TRUE : FALSE;
        changed = true;
        break;
    case SPI_GETSCREENSAVETIMEOUT:
        ok = Put(pvParam, 0);
        break;
    case SPI_GETWHEELSCROLLLINES:
        ok = Put(pvParam, 3u);
        break;
    case SPI_GETDRAGFULLWINDOWS:
        ok = Put(pvParam, static_cast<BOOL>(TRUE));
        break;
    case SPI_GETKEYBOARDDELAY:
        ok = Put(pvParam, 1);
        break;
    case SPI_GETKEYBOARDSPEED:
        ok = Put(pvParam, 31);
        break;
    case SPI_GETBEEP:
        ok = Put(pvParam, static_cast<BOOL>(TRUE));
        break;
    case SPI_GETMENUDROPALIGNMENT:
        ok = Put(pvParam, static_cast<BOOL>(FALSE));
        break;
    case SPI_GETMENUSHOWDELAY:
        ok = Put(pvParam, 400);
        break;
    case SPI_GETICONTITLEWRAP:
        ok = Put(pvParam, static_cast<BOOL>(TRUE));
        break;
    case SPI_GETBORDER:
        ok = Put(pvParam, 1);
        break;
    case SPI_GETSCREENREADER:
        ok = Put(pvParam, static_cast<BOOL>(FALSE));
        break;
    case SPI_ICONHORIZONTALSPACING:
        // A null pointer succeeds here and stores nothing, unlike the queries that go through Put.
        if (pvParam)
            ok = Put(pvParam, 75);
        break;
    case SPI_GETMOUSE:
        // Put checks and writes a single value; this action fills three ints, so it tests the
        // pointer itself.
        if (!pvParam) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        static_cast<int*>(pvParam)[0] = 6;
        static_cast<int*>(pvParam)[1] = 10;
        static_cast<int*>(pvParam)[2] = 1;
        break;
    default:
        // Desktop settings this layer does not keep (wallpaper, accessibility, metrics records).
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Queries leave changed false and so never broadcast, whatever winIni holds.
    if (ok && changed && (winIni & SPIF_SENDCHANGE))
        SendNotifyMessageA(HWND_BROADCAST, WM_SETTINGCHANGE, action, 0);
    return ok;
}
