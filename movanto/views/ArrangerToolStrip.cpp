/*
 * Builds and runs the row of mode buttons, zoom button and zoom fader at the bottom of an arranger
 * window, and shrinks the area left to the views by its height. The set of windows with a strip
 * decides whether placing and updating do anything, so a window must be entered there first. The
 * fader is subclassed: its press starts a drag that fixes the zoom spans, MoveZoomFader turns
 * positions into view spans while the drag runs, and the release clears it and centres the thumb.
 * The drag state is shared, so one drag runs at a time.
 */
#include "views/ArrangerToolStrip.h"

#include "audio/samples/SampleBaseHelpers.h"
#include "model/ArrangerRows.h"
#include "model/CursorStepping.h"
#include "model/ObjectListServices.h"
#include "model/ProjektConstruction.h"
#include "model/TrackQueries.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "views/ArrangerContextMenus.h"
#include "views/ArrangerView.h"

#include <win32/commctrl.h>

#include <algorithm>
#include <set>

namespace views {

namespace {

struct ModeButton {
    // Serves both as the control's id and as the mouse-mode command it is compared with.
    UINT id;
    const char* text;
};
// The order here is the order from left to right.
constexpr ModeButton kModeButtons[] = {
    {482, "Intelligent"}, {483, "Objets"}, {484, "Courbes"}, {485, "Étirer"},
    {486, "Aperçu"},      {487, "Scrub"},  {488, "Groupe"},
};
// The step from one button to the next; the button itself is 2 pixels narrower, which leaves the
// gap.
constexpr int kModeButtonWidth = 74;
constexpr int kZoomButtonWidth = 60;
constexpr int kFaderWidth = 220;

std::set<HWND> g_stripWindows; // GUI thread only

// A default-constructed value means no drag, and assigning one is how a drag is cleared.
struct FaderDrag {
    bool runs = false;
    ProjektInfo* arrangement = nullptr;
    FaderSpans spans;
};
FaderDrag g_drag;                 // GUI thread only
// The window procedure the faders had before FaderProc replaced it. They share one window class,
// so the first one saved serves them all.
WNDPROC g_trackbarProc = nullptr; // GUI thread only

ProjektInfo* ArrangementOfFader(HWND fader) {
    HWND parent = fader ? GetParent(fader) : nullptr;
    ProjektInfo* a = parent ? ArrangementOfWindow(parent) : nullptr;
    return a && IsOpenArrangement(a) ? a : nullptr;
}

// The fader's press and release begin and end the drag; its moves come as WM_HSCROLL to the
// arranger window.
LRESULT CALLBACK FaderProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    // The drag begins before the trackbar sees the press, because a scroll message sent while it
    // handles the press would be refused by MoveZoomFader without a running drag.
    if (msg == WM_LBUTTONDOWN)
        BeginZoomFaderDrag(ArrangementOfFader(hwnd));
    const LRESULT result = CallWindowProcA(g_trackbarProc, hwnd, msg, wParam, lParam);
    // Losing the mouse to another window ends the drag as well, or it would go on without a
    // release. The end can come twice for one release; the second finds no drag and does nothing.
    if (msg == WM_LBUTTONUP || (msg == WM_CAPTURECHANGED && g_drag.runs && GetCapture() != hwnd))
        EndZoomFaderDrag(hwnd);
    return result;
}

// The 10 by 10 size is provisional; PlaceArrangerToolStrip sets the real one. For a child window
// the menu argument carries the control id.
HWND MakeChild(HWND parent, const char* cls, const char* text, DWORD style, UINT id) {
    return CreateWindowExA(0, cls, text, WS_CHILD | WS_VISIBLE | style, 0, 0, 10, 10, parent,
                           reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)), nullptr, nullptr);
}

} // namespace

bool AddArrangerToolStrip(HWND w) {
    if (!w || !IsWindow(w))
        return false;
    if (g_stripWindows.count(w))
        return true;
    for (const ModeButton& b : kModeButtons)
        if (!MakeChild(w, "BUTTON", b.text, BS_CHECKBOX | BS_PUSHLIKE, b.id))
            return false;
    if (!MakeChild(w, "BUTTON", "Zoom", BS_PUSHBUTTON, IDC_VIP_ZOOM_MENU_BUTTON))
        return false;
    HWND fader = MakeChild(w, TRACKBAR_CLASSA, "", TBS_HORZ | TBS_NOTICKS, IDC_ZOOM_ARRANGEMENT);
    if (!fader)
        return false;
    // The range has to be set before centring, since CenterZoomFader reads it back from the
    // control.
    SendMessageA(fader, TBM_SETRANGE, FALSE, MAKELPARAM(0, ZOOM_FADER_RANGE));
    CenterZoomFader(fader);
    const auto old = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(fader, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&FaderProc)));
    if (!g_trackbarProc)
        g_trackbarProc = old;
    // Must come before the two calls below, which return at once for a window that is not in the
    // set.
    g_stripWindows.insert(w);
    ForgetArrangerViewsArea(w); // the strip takes its height from the views
    PlaceArrangerToolStrip(w);
    UpdateArrangerToolStrip(w);
    if (ProjektInfo* a = ArrangementOfWindow(w)) {
        LayoutArrangerViews(a, ArrangerViewsArea(w));
        InvalidateRect(w, nullptr, FALSE);
    }
    return true;
}

bool HasArrangerToolStrip(HWND w) {
    if (!w)
        return false;
    const auto it = g_stripWindows.find(w);
    if (it == g_stripWindows.end())
        return false;
    if (!IsWindow(w)) { // a window gone without telling: its strip is forgotten
        g_stripWindows.erase(it);
        return false;
    }
    return true;
}

// A window without a strip is left alone. The drag is cleared only if it belongs to this window's
// arrangement, and the fader is not centred.
void ForgetArrangerToolStrip(HWND w) {
    if (!g_stripWindows.erase(w))
        return;
    ForgetArrangerViewsArea(w);
    if (g_drag.runs && g_drag.arrangement == ArrangementOfWindow(w))
        g_drag = FaderDrag{};
}

// The area is emptied first, so a caller that ignores the result gets an empty rectangle.
bool GetArrangerViewsArea(HWND w, RECT* area) {
    RECT client{};
    *area = client;
    if (!w)
        return false;
    if (!GetClientRect(w, &client)) { // gone: so is its strip
        g_stripWindows.erase(w);
        return false;
    }
    // A client 400 high leaves 376 for the views; one of 10 gives 0 and not -14.
    if (g_stripWindows.count(w))
        client.bottom = std::max<LONG>(client.top, client.bottom - ARRANGER_STRIP_HEIGHT);
    *area = client;
    return true;
}

RECT ArrangerViewsArea(HWND w) {
    RECT client{};
    GetArrangerViewsArea(w, &client);
    return client;
}

// In a client of 1000 by 400 the controls lie at y 378, 20 high. The mode buttons start at x 2 and
// leave x at 520, the zoom button spans 528 to 588, and the fader 776 to 996. No repaint is asked
// for here.
void PlaceArrangerToolStrip(HWND w) {
    if (!HasArrangerToolStrip(w))
        return;
    RECT client{};
    GetClientRect(w, &client);
    const int top = std::max<int>(client.top, client.bottom - ARRANGER_STRIP_HEIGHT) + 2;
    const int height = ARRANGER_STRIP_HEIGHT - 4;
    int x = client.left + 2;
    for (const ModeButton& b : kModeButtons) {
        if (HWND button = GetDlgItem(w, static_cast<int>(b.id)))
            MoveWindow(button, x, top, kModeButtonWidth - 2, height, FALSE);
        x += kModeButtonWidth;
    }
    if (HWND zoom = GetDlgItem(w, IDC_VIP_ZOOM_MENU_BUTTON))
        MoveWindow(zoom, x + 8, top, kZoomButtonWidth, height, FALSE);
    if (HWND fader = GetDlgItem(w, IDC_ZOOM_ARRANGEMENT)) {
        // The fader keeps to the right edge until it would meet the zoom button. At a width of 700
        // it starts at 596 and shrinks to 100; at 600 its width is 0.
        const int left = std::max<int>(x + 8 + kZoomButtonWidth + 8, client.right - kFaderWidth - 4);
        MoveWindow(fader, left, top, std::max<int>(client.right - 4 - left, 0), height, FALSE);
    }
}

void UpdateArrangerToolStrip(HWND w) {
    if (!HasArrangerToolStrip(w))
        return;
    // A mode that matches no button leaves them all unchecked.
    const UINT current = static_cast<UINT>(MouseModeCommandOfBits(GetEditToolWord()));
    for (const ModeButton& b : kModeButtons)
        if (HWND button = GetDlgItem(w, static_cast<int>(b.id))) {
            const LRESULT want = b.id == current ? BST_CHECKED : BST_UNCHECKED;
            // Asking first spares the buttons whose state is right a needless repaint.
            if (SendMessageA(button, BM_GETCHECK, 0, 0) != want)
                SendMessageA(button, BM_SETCHECK, static_cast<WPARAM>(want), 0);
        }
}

// A null arrangement still clears an earlier drag, and the moves that follow are then refused.
void BeginZoomFaderDrag(ProjektInfo* a) {
    g_drag = FaderDrag{};
    if (!a)
        return;
    g_drag.runs = true;
    g_drag.arrangement = a;
    KeepCurrentViewShown(a);
    const TrackViewState* view = GetCurrentTrackView(a);
    // The spans are fixed at the press. Taken from the view during the drag, they would shift with
    // each zoom, and one fader position would no longer mean one span.
    g_drag.spans = FaderSpansFor(view ? int64_t{view->tvs_End} - view->tvs_Start : 0, view != nullptr);
}

bool ZoomFaderDragRuns() {
    return g_drag.runs;
}

bool ZoomByFader(ProjektInfo* a, int32_t position, int32_t range, const FaderSpans& spans) {
    TrackViewState* view = a ? GetCurrentTrackView(a) : nullptr;
    // Half the range is truncated, so a range of 1 is refused like 0.
    if (!view || static_cast<int32_t>(range * 0.5) <= 0)
        return false;
    const int64_t span = FaderSpan(position, range, spans);
    const int64_t oldSpan = int64_t{view->tvs_End} - view->tvs_Start;
    const int64_t cursor = GetCursorPosition(a);
    int64_t start = cursor - static_cast<int64_t>(span * 0.5);
    int64_t missing = 0;
    // What would lie before 0 is added at the end, keeping the full span: cursor 1000 and span
    // 6000 give start -2000, which becomes 0 to 6000.
    if (start < 0) {
        missing = -start;
        start = 0;
    }
    int64_t end = cursor + static_cast<int64_t>(span * 0.5) + missing;
    // Zooming in, or a wave arrangement, stops at the arrangement's end; otherwise zooming out
    // enlarges the arrangement to hold the span, and nothing is shown if that fails.
    if (end > a->pi_Size) {
        if (span < oldSpan || a->pi_Type == PI_TYPE_WAVE)
            end = a->pi_Size;
        else if (!SetArrangementSize(a, end))
            return false;
    }
    if (end <= start || (start == view->tvs_Start && end == view->tvs_End))
        return false;
    // pi_CurrentView is clamped because it indexes the arrays of first and last tracks.
    const int32_t v = std::clamp(a->pi_CurrentView, 0, MAX_TRACK_VIEWS - 1);
    if (!SetViewSpan(a, v, static_cast<int32_t>(start), static_cast<int32_t>(end), a->pi_ViewFirstTrack[v],
                     a->pi_ViewLastTrack[v], 0))
        return false;
    DrawAllViewsFastThenSlow(a);
    return true;
}

// Moves count only for the arrangement in which the drag began, and only while it is still open.
bool MoveZoomFader(ProjektInfo* a, int32_t position) {
    if (!g_drag.runs || !a || a != g_drag.arrangement || !IsOpenArrangement(a))
        return false;
    return ZoomByFader(a, position, ZOOM_FADER_RANGE, g_drag.spans);
}

void EndZoomFaderDrag(HWND fader) {
    // Remembered before the reset, so that a call without a drag leaves the thumb where it is.
    const bool ran = g_drag.runs;
    g_drag = FaderDrag{};
    if (ran && fader)
        CenterZoomFader(fader);
}

void CenterZoomFader(HWND fader) {
    if (!fader)
        return;
    const LRESULT low = SendMessageA(fader, TBM_GETRANGEMIN, 0, 0);
    const LRESULT high = SendMessageA(fader, TBM_GETRANGEMAX, 0, 0);
    // For the range 0 to 3500 this is 1750.
    SendMessageA(fader, TBM_SETPOS, TRUE, static_cast<LPARAM>((high - low) * 0.5));
}

} // namespace views
