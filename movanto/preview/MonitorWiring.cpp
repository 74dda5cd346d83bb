#include "preview/MonitorWiring.h"

#include "audio/samples/PlaybackState.h"
#include "layout/Layout.h"
#include "layout/LayoutAccess.h"
#include "layout/LayoutCalculator.h"
#include "layout/ScreenLayoutManager.h"
#include "preview/DockedMonitor.h"
#include "preview/MonitorSize.h"
#include "preview/MonitorSizing.h"
#include "preview/MonitorTools.h"
#include "preview/VideoMonitor.h"

namespace {

bool CtrlHeld() {
    return (::GetKeyState(VK_CONTROL) & 0x8000) != 0;
}

const TMonitorToolHooks kToolHooks = {
    &GetMonitorToolState,
    &OnMonitorDoubleClick,
    [](const RECT& selection) { OnMonitorSelectionFinished(selection, CtrlHeld()); },
    [](POINT point) { OnMonitorPointPicked(point, CtrlHeld()); },
    &OnMonitorOverviewClick,
};

// The monitor as a window of the running layout manager, or null.
CLayoutWnd* MonitorLayoutWindow() {
    CGraphics* g = GetGraphicsWindow();
    CScreenLayoutManager* manager = GetScreenLayoutManager();
    CLayoutWnd* layout = g && g->GetSafeHwnd() ? LayoutWndFromCWnd(g) : nullptr;
    return layout && manager && manager->IsRegistered(layout) ? layout : nullptr;
}

// What the program has of the tools' neighbours: whether playback runs. The views' arranger zoom
// and first row, the effect pages, pan-and-zoom and the commercial detection are not there.
const MonitorToolHooks kNeighbourHooks = {
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, [] { return IsPlaying(nullptr, 0); },
};

MonitorWindowHooks WindowHooks() {
    MonitorWindowHooks h;
    h.window = [] {
        CGraphics* g = GetGraphicsWindow();
        return g ? g->m_hWnd : nullptr;
    };
    h.getVideoSize = [](SIZE* out) {
        CGraphics* g = GetGraphicsWindow();
        *out = g ? g->GetVideoAreaSize() : SIZE{0, 0};
        return g != nullptr;
    };
    h.isFullScreen = [] { return IsVideoMonitorFullScreen(); };
    h.refreshFullScreenLayout = [] {
        if (CGraphics* g = GetGraphicsWindow())
            g->RefreshFullScreenLayout();
    };
    h.frameExtent = [] {
        CGraphics* g = GetGraphicsWindow();
        RECT window{};
        if (!g || !::GetWindowRect(g->m_hWnd, &window))
            return SIZE{0, 0};
        const SIZE video = g->GetVideoAreaSize();
        return SIZE{(window.right - window.left) - video.cx, (window.bottom - window.top) - video.cy};
    };
    h.getWorkArea = [](RECT* out) {
        CGraphics* g = GetGraphicsWindow();
        MONITORINFO info{};
        info.cbSize = sizeof info;
        HMONITOR display = g ? ::MonitorFromWindow(g->m_hWnd, MONITOR_DEFAULTTONEAREST) : nullptr;
        if (!display || !::GetMonitorInfoA(display, &info))
            return false;
        *out = info.rcWork;
        return true;
    };
    h.getTransportBarRect = [](RECT* out) {
        auto* docked = dynamic_cast<CTheNewZavirGraphics*>(GetGraphicsWindow());
        if (!docked)
            return false;
        docked->GetBarRect(out, nullptr);
        return true;
    };
    h.getVideoRect = [](RECT* out) {
        CGraphics* g = GetGraphicsWindow();
        if (!g)
            return false;
        g->GetVideoRect(out, nullptr);
        return true;
    };
    h.borders = [] {
        CGraphics* g = GetGraphicsWindow();
        const MonitorBorders b = g ? g->GetBorders() : MonitorBorders{};
        return POINT{b.left, b.top};
    };
    h.setTrackerAspect = [](double aspect) {
        if (CGraphics* g = GetGraphicsWindow())
            g->SetTrackerAspectRatio(aspect);
    };
    h.repaintFrame = [] {
        if (CGraphics* g = GetGraphicsWindow())
            g->RepaintCurrentFrame();
    };
    h.hasLayoutManager = [] { return GetScreenLayoutManager() != nullptr; };
    // The layout holds the monitor's client rectangle; the size code speaks of its video area.
    h.isLayoutWindow = [] { return MonitorLayoutWindow() != nullptr; };
    h.getLayoutRect = [](RECT* out) {
        CGraphics* g = GetGraphicsWindow();
        CLayoutWnd* layout = MonitorLayoutWindow();
        RECT client{};
        if (!g || !layout || !layout->GetLayoutRect(&client, 0))
            return false;
        const MonitorBorders b = g->GetBorders();
        *out = RECT{client.left + b.left, client.top + b.top, client.right - b.right, client.bottom - b.bottom};
        return true;
    };
    h.setLayoutRect = [](const RECT& video, DWORD flags) {
        CGraphics* g = GetGraphicsWindow();
        CLayoutWnd* layout = MonitorLayoutWindow();
        if (!g || !layout)
            return;
        RECT client{};
        g->VideoRectToFrameRect(&client, video);
        // The monitor's new size (stored with a snapshot of every window) reaches the layouts
        // linked to the active one; a size tried for the trial calculation, and the rectangle put
        // back after it, stay in the active layout.
        CLayout* active = layout->m_manager ? layout->m_manager->GetActiveLayout() : nullptr;
        if (flags & LAYOUT_RECT_SNAPSHOT_ALL)
            layout->StoreRect(client, flags);
        else if (active)
            active->SetWindowRect(layout->m_id, client, flags);
    };
    // The active layout's trial calculation with the monitor's stored rectangle (the main frame
    // left where it is, a free layout allowed): 2 when the candidate does not fit.
    h.checkLayout = [] {
        CScreenLayoutManager* manager = GetScreenLayoutManager();
        const uint32_t maximized = manager ? manager->GetActiveMaximizedWindows() : 0;
        return LayoutTrialOutcome(
            CheckLayout(nullptr, LAYOUT_CALC_ALLOW_FREE | LAYOUT_CALC_NOT_MAINFRAME, nullptr, maximized));
    };
    h.applyLayout = [](DWORD flags) {
        ApplyLayoutState(GetActiveLayoutWindows(), GetActiveLayoutOptions(), flags, 0, 0);
    };
    return h;
}

} // namespace

void ConnectMonitorToolsAndSizes() {
    SetMonitorMouseToolHooks(&kToolHooks);
    SetMonitorToolHooks(&kNeighbourHooks);
    static const MonitorWindowHooks hooks = WindowHooks();
    SetMonitorWindowHooks(&hooks);
    ConnectMonitorToResolutionChecks(true);
}

void DisconnectMonitorToolsAndSizes() {
    ConnectMonitorToResolutionChecks(false);
    SetMonitorWindowHooks(nullptr);
    SetMonitorToolHooks(nullptr);
    SetMonitorMouseToolHooks(nullptr);
}
