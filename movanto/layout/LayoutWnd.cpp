/*
 * Links a program window to the screen layout: window messages become stored rectangles, size
 * limits, dock calls and layout requests, and the layout's decisions become styles, z-order and
 * moves. BeforeMessage sees a message first and may end it; AfterMessage then dispatches the
 * follow-up handlers. Rectangles exchanged with the layout are client areas in screen coordinates,
 * widened by ClientToWindowRect just before a window is moved. Windows are known to the manager by
 * id, and several may share one. RegisterLayoutWindow needs an existing window handle to enter the
 * window with the manager, and UnregisterLayoutWindow cuts that link, after which nothing is
 * stored.
 */
#include "layout/LayoutWnd.h"

#include "layout/Layout.h"
#include "layout/LayoutAccess.h"
#include "layout/LayoutDock.h"
#include "layout/LayoutHelpers.h"
#include "layout/LayoutServices.h"
#include "layout/ScreenLayoutManager.h"

#include <cstring>

using namespace screenlayout;

namespace {

// Slots that were not registered stay zero, so a reader of the whole table has to expect empty
// entries.
CLayoutWndManager::_creationEntry g_creationTable[32] = {}; // GUI thread only

// Accepts exactly one set bit: 0x6 fails because 0x6 & 0x5 is 0x4. For 0x8 the loop stops at bit 3
// and the slot is 2; 0x8000 gives 14. The main frame's 0x1 gives -1, the same value as an invalid
// id, so it has no slot.
int CreationIndex(tLayoutWndID id) {
    if (!id || (id & (id - 1)))
        return -1;
    int bit = 0;
    while (!(id & (1u << bit)))
        ++bit;
    return bit - 1; // log2(id) - 1
}

// GetClientRect starts at 0,0, so shifting by the screen position of the client origin gives the
// whole client area in screen coordinates.
RECT ScreenClientRect(HWND hwnd) {
    RECT r{};
    ::GetClientRect(hwnd, &r);
    POINT tl{0, 0};
    ::ClientToScreen(hwnd, &tl);
    OffsetRect(&r, tl.x, tl.y);
    return r;
}

bool TouchesAnyMonitor(const RECT& r) {
    return ::MonitorFromRect(&r, MONITOR_DEFAULTTONULL) != nullptr;
}

} // namespace

namespace CLayoutWndManager {

// The entry is copied into the slot of its id; a second registration for the same id replaces the
// first.
bool RegisterCreationEntry(const _creationEntry& entry) {
    const int index = CreationIndex(entry.id);
    if (index < 0 || index >= 32)
        return false;
    g_creationTable[index] = entry;
    return true;
}

const _creationEntry* GetCreationTable() {
    return g_creationTable;
}

} // namespace CLayoutWndManager

// A dynamic cast, so a null pointer or a window that is not also a CLayoutWnd gives null and
// callers can pass in just about any CWnd.
CLayoutWnd* LayoutWndFromCWnd(CWnd* wnd) {
    return dynamic_cast<CLayoutWnd*>(wnd);
}

// Uses the permanent handle map, so a window the program has not wrapped itself gives null and no
// temporary CWnd is made for it.
CLayoutWnd* LayoutWndFromHwnd(HWND hwnd) {
    CWnd* wnd = hwnd ? CWnd::FromHandlePermanent(hwnd) : nullptr;
    return LayoutWndFromCWnd(wnd);
}

CLayoutWnd::CLayoutWnd() = default;

CLayoutWnd::~CLayoutWnd() {
    // The shared flag outlives the object, so code that keeps a copy of it can tell after a
    // callback that the window is gone.
    if (m_alive)
        *m_alive = false;
    UnregisterLayoutWindow();
}

HWND CLayoutWnd::GetLayoutHwnd() const {
    CWnd* wnd = GetLayoutCWnd();
    return wnd ? wnd->GetSafeHwnd() : nullptr;
}

// A non-null result implies that m_manager is set; several methods check only the layout and then
// use the manager directly.
CLayout* CLayoutWnd::ActiveLayout() const {
    return m_manager ? m_manager->GetActiveLayout() : nullptr;
}

RECT CLayoutWnd::ClientScreenRect() const {
    HWND h = GetLayoutHwnd();
    return h ? ScreenClientRect(h) : RECT{};
}

// Without a window handle the name, id and manager entry are left alone and just the manager
// pointer and m_showable are set. With one, the id is set before AddWindow, so the manager never
// receives the window without it.
void CLayoutWnd::RegisterLayoutWindow(const char* name, tLayoutWndID id, CScreenLayoutManager* manager,
                                      BOOL showable) {
    m_manager = manager ? manager : GetScreenLayoutManager();
    HWND hwnd = GetLayoutHwnd();
    if (hwnd) {
        if (name)
            m_name = name;
        m_id = id;
        if (m_manager)
            m_manager->AddWindow(this);
        // ApplyLayoutStyle works from this remembered style, so it has to be taken before the
        // first style change.
        m_appliedStyle = static_cast<DWORD>(::GetWindowLongA(hwnd, GWL_STYLE));
        m_positionSaving = 1;
        if (HICON icon = GetLayoutIcon()) {
            ::SendMessageA(hwnd, WM_SETICON, 1, reinterpret_cast<LPARAM>(icon));
            ::SendMessageA(hwnd, WM_SETICON, 0, reinterpret_cast<LPARAM>(icon));
        }
    }
    CLayout* layout = ActiveLayout();
    _tLayoutWindowInfo info;
    // The order of the tests matters: info is filled only when GetWindowInfo succeeds, and
    // insertAfter must not be read before that.
    if (hwnd && layout && layout->GetWindowInfo(id, &info) && info.insertAfter) {
        bool done = false;
        for (CLayoutWnd* other : m_manager->GetWindows()) {
            if (other == this || other->m_id != id || !other->GetLayoutHwnd() ||
                !::IsWindowVisible(other->GetLayoutHwnd()))
                continue;
            // A visible window of the same id already has its place in the z-order. Going behind
            // the window just above it puts the newcomer into the same place; when nothing lies
            // above, the id from the layout record decides.
            HWND above = ::GetWindow(other->GetLayoutHwnd(), GW_HWNDPREV);
            if (above)
                InsertAfterWindow(CWnd::FromHandle(above));
            else
                InsertAfterId(info.insertAfter);
            done = true;
            break;
        }
        if (!done)
            InsertAfterId(info.insertAfter);
    }
    m_showable = showable ? 1 : 0;
}

// May be called repeatedly: the first call clears the manager, so the destructor does nothing more
// after WM_DESTROY has already unregistered the window.
void CLayoutWnd::UnregisterLayoutWindow() {
    if (m_manager)
        m_manager->RemoveWindow(this);
    m_manager = nullptr;
}

// Without a window handle the object deletes itself, so it must come from new and must not be
// touched after this call.
void CLayoutWnd::DestroyLayoutWindow() {
    CWnd* wnd = GetLayoutCWnd();
    if (wnd && wnd->GetSafeHwnd())
        wnd->DestroyWindow();
    else
        delete this;
}

void CLayoutWnd::StoreRectIfAllowed(const RECT& rect, DWORD flags) {
    if (CanSavePosition())
        StoreRect(rect, flags);
}

// Walks the siblings from the bottom of the z-order upwards, so the lowest window with the wanted
// id is the anchor. All windows sharing this window's id are then placed directly behind it, the
// anchor itself excepted. True means that an anchor was found, even if there was nothing to move.
bool CLayoutWnd::InsertAfterId(tLayoutWndID id) {
    HWND own = GetLayoutHwnd();
    if (!own || !m_manager)
        return false;
    HWND start = ::GetWindow(own, GW_HWNDLAST);
    for (HWND h = start; h; h = ::GetWindow(h, GW_HWNDPREV)) {
        CLayoutWnd* wnd = LayoutWndFromHwnd(h);
        if (!wnd || wnd->m_id != id)
            continue;
        for (CLayoutWnd* mine : m_manager->GetWindows())
            if (mine->m_id == m_id && mine->GetLayoutHwnd() && mine->GetLayoutHwnd() != h)
                ::SetWindowPos(mine->GetLayoutHwnd(), h, 0, 0, 0, 0, SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE);
        return true;
    }
    return false;
}

bool CLayoutWnd::InsertAfterWindow(CWnd* wnd) {
    if (!wnd || !wnd->GetSafeHwnd())
        return false;
    // For a layout window the id counts and not the handle: the group goes behind the lowest
    // window of that id, which may be a different one from wnd.
    if (CLayoutWnd* layoutWnd = LayoutWndFromCWnd(CWnd::FromHandlePermanent(wnd->GetSafeHwnd())))
        return InsertAfterId(layoutWnd->m_id);
    if (!m_manager)
        return false;
    for (CLayoutWnd* mine : m_manager->GetWindows())
        if (mine->m_id == m_id && mine->GetLayoutHwnd())
            ::SetWindowPos(mine->GetLayoutHwnd(), wnd->GetSafeHwnd(), 0, 0, 0, 0,
                           SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE);
    return true;
}

void CLayoutWnd::CenterOnPrimaryScreen(RECT* rect) {
    CenterRectOnScreen(rect);
}

BOOL CLayoutWnd::CreateLayoutWindow(CWnd*, tLayoutWndID, const char*) {
    return FALSE;
}

// Swaps the free and embedded style bits and tells whether the remembered style changed. A bit
// contained in both sets survives, because the added bits are put in after the others are removed.
BOOL CLayoutWnd::ApplyLayoutStyle(uint32_t, uint32_t options) {
    HWND hwnd = GetLayoutHwnd();
    if (!hwnd)
        return FALSE;
    // The frame change can send move and size messages, whose handlers would store a half-changed
    // rectangle as the window's position. CanSavePosition refuses until the flag is set again
    // below.
    m_positionSaving = 0;
    const bool isFree = (options & LAYOUT_OPT_FREE) != 0;
    const DWORD add = isFree ? GetFreeStyle() : GetEmbeddedStyle();
    const DWORD remove = isFree ? GetEmbeddedStyle() : GetFreeStyle();
    const DWORD old = m_appliedStyle;
    const DWORD style = (old & ~remove) | add;
    if (style == old) {
        ::SetWindowPos(hwnd, nullptr, 0, 0, 0, 0, 0x37);
    } else if (isFree) {
        // The frame of the free style is taken at once, so that the client area the layout
        // places is the window's from the first move on.
        CWnd::ModifyStyle(hwnd, GetEmbeddedStyle(), GetFreeStyle(), SWP_FRAMECHANGED | SWP_NOACTIVATE | SWP_NOREDRAW);
    } else if (options & LAYOUT_OPT_EMBEDDED) {
        CWnd::ModifyStyle(hwnd, GetFreeStyle(), GetEmbeddedStyle(), SWP_FRAMECHANGED | SWP_NOACTIVATE | SWP_NOREDRAW);
    }
    m_appliedStyle = style;
    m_positionSaving = 1;
    return style != old;
}

// A window the layout does not allow is left as it is. The parent is changed first and the style
// bits afterwards, since SetParent itself does not change WS_CHILD or WS_POPUP.
BOOL CLayoutWndChangeStyle::ApplyLayoutStyle(uint32_t windows, uint32_t options) {
    CLayout* layout = ActiveLayout();
    HWND hwnd = GetLayoutHwnd();
    if (!layout || !hwnd || !(layout->GetAllowedWindows() & m_id))
        return FALSE;
    if (options & LAYOUT_OPT_FREE) {
        if (::GetAncestor(hwnd, GA_ROOT) != hwnd)
            ::SetParent(hwnd, nullptr);
    } else {
        CLayoutWnd* frame = m_manager->FindWindow(LAYOUT_WINDOW_VISIBLE_MAINFRAME);
        HWND frameHwnd = frame ? frame->GetLayoutHwnd() : nullptr;
        // Skipped when the window already lies somewhere below the main frame, so a deeper parent
        // is kept, and for the main frame itself, which cannot be its own parent.
        if (frameHwnd && frameHwnd != hwnd && ::GetAncestor(hwnd, GA_ROOT) != frameHwnd)
            ::SetParent(hwnd, frameHwnd);
    }
    return CLayoutWnd::ApplyLayoutStyle(windows, options);
}

// Takes a client area in screen coordinates and returns TRUE only when the window was really
// moved. A maximised window is refused, so its normal rectangle has to be applied after restoring.
BOOL CLayoutWnd::MoveToRect(const RECT* rect) {
    HWND hwnd = GetLayoutHwnd();
    if (!rect || !hwnd || IsMaximized())
        return FALSE;
    RECT client = *rect;
    RECT current{};
    ::GetWindowRect(hwnd, &current);
    HWND parent = ::GetParent(hwnd);
    const bool child = (::GetWindowLongA(hwnd, GWL_STYLE) & WS_CHILD) && parent;
    // MoveWindow expects parent client coordinates for a child. With the parent's client origin at
    // 100,50, a left/top of 300,200 becomes 200,150. The current rectangle is converted as well,
    // so that the comparison below is made in one coordinate system.
    if (child) {
        POINT a{client.left, client.top}, b{client.right, client.bottom};
        ::ScreenToClient(parent, &a);
        ::ScreenToClient(parent, &b);
        client = RECT{a.x, a.y, b.x, b.y};
        POINT c{current.left, current.top}, d{current.right, current.bottom};
        ::ScreenToClient(parent, &c);
        ::ScreenToClient(parent, &d);
        current = RECT{c.x, c.y, d.x, d.y};
    }
    RECT outer = client;
    ClientToWindowRect(GetLayoutCWnd(), &outer);
    // Just for top-level windows: a child's rectangle is relative to its parent by now and cannot
    // be tested against monitors.
    if (!child && !::IsIconic(hwnd) && !TouchesAnyMonitor(outer))
        CenterOnPrimaryScreen(&outer);
    if (IsRectEmpty(rect) || EqualRect(&outer, &current))
        return FALSE;
    ::MoveWindow(hwnd, outer.left, outer.top, outer.right - outer.left, outer.bottom - outer.top, TRUE);
    // The client area that was asked for is stored, in screen coordinates, and not the outer
    // rectangle given to MoveWindow.
    StoreRectIfAllowed(*rect, 0);
    return TRUE;
}

// Reads the style bit directly; SetMaximized sets and clears this bit itself, so both agree
// without ShowWindow's maximise commands.
BOOL CLayoutWnd::IsMaximized() const {
    HWND hwnd = GetLayoutHwnd();
    return hwnd && (::GetWindowLongA(hwnd, GWL_STYLE) & WS_MAXIMIZE);
}

BOOL CLayoutWnd::SetMaximized(BOOL maximize, BOOL force) {
    HWND hwnd = GetLayoutHwnd();
    if (!ActiveLayout() || !hwnd)
        return FALSE;
    if (maximize && (!IsMaximized() || force)) {
        RECT r{};
        // The normal rectangle is applied while the maximise bit is still clear, so the move and
        // size handlers can store it as the position to return to. With force on a maximised
        // window the bit is already set and nothing is stored.
        if (GetLayoutRect(&r, 0)) {
            ClientToWindowRect(GetLayoutCWnd(), &r);
            ::MoveWindow(hwnd, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
        }
        if (GetLayoutRect(&r, LAYOUT_RECT_WORK_AREA)) {
            ClientToWindowRect(GetLayoutCWnd(), &r);
            // The bit has to be set before the next move. Otherwise CanSavePosition would still
            // agree and the work-area rectangle would overwrite the normal position.
            CWnd::ModifyStyle(hwnd, 0, WS_MAXIMIZE, 0);
            ::MoveWindow(hwnd, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
            ::BringWindowToTop(hwnd);
            return TRUE;
        }
        return FALSE;
    }
    if (!maximize && (IsMaximized() || force)) {
        // Must come first, because MoveToRect below refuses a window that still has the maximise
        // bit.
        CWnd::ModifyStyle(hwnd, WS_MAXIMIZE, 0, 0);
        // A hidden window is restored without being shown.
        if (::IsWindowVisible(hwnd))
            ::ShowWindow(hwnd, SW_SHOWNOACTIVATE);
        RECT r{};
        if (GetLayoutRect(&r, 0))
            MoveToRect(&r);
        return TRUE;
    }
    return FALSE;
}

// The rectangle is looked up by id, so windows sharing an id get the same one.
BOOL CLayoutWnd::GetLayoutRect(RECT* rect, DWORD flags) {
    return m_manager && m_manager->GetLayoutWindowRect(m_id, rect, flags);
}

// The dock is handed the drag rectangle itself. The result 0 makes BeforeMessage pass WM_SIZING
// on; 1 would end the message there.
int CLayoutWnd::OnSizing(UINT edge, RECT* rect) {
    CLayout* layout = ActiveLayout();
    if (layout && layout->GetDock())
        layout->GetDock()->OnSizing(this, edge, rect);
    return 0;
}

int CLayoutWnd::OnMoving(UINT, RECT* rect) {
    CLayout* layout = ActiveLayout();
    if (layout && layout->GetDock())
        layout->GetDock()->OnMoving(this, rect);
    return 0;
}

int CLayoutWnd::OnGetMinMaxInfo(UINT, MINMAXINFO* info) {
    CLayout* layout = ActiveLayout();
    SIZE min;
    if (info && layout && layout->GetMinSize(m_id, &min, 0)) {
        // The layout's minimum is a client size, while Windows wants a window size. With a frame
        // of 8 at the sides and bottom and 31 on top, 400 x 300 becomes -8,-31,408,308 and so 416
        // x 339.
        RECT r{0, 0, min.cx, min.cy};
        ClientToWindowRect(GetLayoutCWnd(), &r);
        info->ptMinTrackSize = POINT{r.right - r.left, r.bottom - r.top};
    }
    return 1;
}

// Limits a requested size to the layout's maximum, each direction on its own. When a size was
// examined the result 0 ends the message in BeforeMessage; a pure move, or a window without a
// record or maximum, is passed on.
int CLayoutWnd::OnWindowPosChanging(UINT, WINDOWPOS* pos) {
    CLayout* layout = ActiveLayout();
    SIZE max;
    if (pos && layout && layout->HasRecord(m_id) && layout->GetMaxSize(m_id, &max, 0)) {
        RECT r{0, 0, max.cx, max.cy};
        ClientToWindowRect(GetLayoutCWnd(), &r);
        if (!(pos->flags & SWP_NOSIZE)) {
            if (pos->cx > r.right - r.left)
                pos->cx = r.right - r.left;
            if (pos->cy > r.bottom - r.top)
                pos->cy = r.bottom - r.top;
            return 0;
        }
    }
    return 1;
}

// Maximising and restoring go through the manager, so the whole layout is applied again with its
// visible windows and options unchanged. Returning 0 keeps the default handling from doing it a
// second time.
int CLayoutWnd::OnSysCommand(UINT command, LPARAM) {
    // Windows uses the low four bits itself: a double-click on the caption arrives as 0xF032 and
    // would not equal SC_MAXIMIZE, 0xF030, without the mask.
    const UINT c = command & 0xFFF0;
    const bool maximize = c == SC_MAXIMIZE && !IsMaximized();
    const bool restore = c == SC_RESTORE && IsMaximized();
    if (!maximize && !restore)
        return 1;
    CLayout* layout = ActiveLayout();
    if (!layout)
        return 1;
    tLayoutApplyRequest request{layout->GetVisibleWindows(), layout->GetOptions(), LAYOUT_APPLY_FORCE,
                                maximize ? m_id : 0u, restore ? m_id : 0u};
    m_manager->ApplyLayoutState(request);
    return 0;
}

int CLayoutWnd::OnDestroyBefore(WPARAM, LPARAM) {
    UnregisterLayoutWindow();
    return 1;
}

int CLayoutWnd::OnCreateBefore(WPARAM, LPARAM) {
    // The caption controls a window's description can place ("ID_MAIN_MAXIMIZE", "ID_MAIN_RESTORE",
    // "IDC_ACTIVE_FRAME", "ID_MAIN_CLOSE", "IDC_MAIN_CAPTION") come with the skinned main-screen
    // windows' designers; a plain window has none to register with.
    return 0;
}

void CLayoutWnd::OnMoved(WPARAM, LPARAM lParam) {
    HWND hwnd = GetLayoutHwnd();
    if (!hwnd || !::IsWindowVisible(hwnd))
        return;
    StoreRectIfAllowed(ClientScreenRect(), 0);
    CLayout* layout = ActiveLayout();
    // The coordinates are signed 16-bit values. Left of the primary monitor the low word may be
    // 0xFF38, which must become -200 and not 65336.
    if (layout && layout->GetDock())
        layout->GetDock()->OnMoved(this, POINT{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))});
}

void CLayoutWnd::OnSized(WPARAM, LPARAM) {
    HWND hwnd = GetLayoutHwnd();
    if (!hwnd || !::IsWindowVisible(hwnd))
        return;
    StoreRectIfAllowed(ClientScreenRect(), 0);
    CLayout* layout = ActiveLayout();
    if (layout && layout->GetDock())
        layout->GetDock()->OnSized(this);
}

void CLayoutWnd::OnDestroyed(WPARAM, LPARAM) {
    if (GetLayoutHwnd())
        StoreRectIfAllowed(ClientScreenRect(), 0);
}

// Brings a window back whose monitor has gone; one that still touches a monitor stays where it is.
// Minimised windows are left out because Windows parks them off-screen, where they would look
// lost.
void CLayoutWnd::OnDisplayChange(WPARAM, LPARAM) {
    HWND hwnd = GetLayoutHwnd();
    if (!hwnd || !::IsWindowVisible(hwnd) || ::IsIconic(hwnd))
        return;
    RECT r{};
    ::GetWindowRect(hwnd, &r);
    if (TouchesAnyMonitor(r))
        return;
    CenterOnPrimaryScreen(&r);
    ::MoveWindow(hwnd, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
}

void CLayoutWnd::OnEnterSizeMove(WPARAM, LPARAM) {
    CLayout* layout = ActiveLayout();
    if (layout && layout->GetDock())
        layout->GetDock()->OnEnterSizeMove(this);
}

void CLayoutWnd::OnExitSizeMove(WPARAM, LPARAM) {
    CLayout* layout = ActiveLayout();
    if (layout && layout->GetDock())
        layout->GetDock()->OnExitSizeMove();
}

void CLayoutWnd::OnActivate(WPARAM, LPARAM) {
    if (m_manager)
        m_manager->FindLayout(m_manager->GetActiveLayoutNumber());
}

void CLayoutWnd::OnCreateAfter(WPARAM, LPARAM) {}

// Registration waits until WM_CREATE has been handled, as it needs the window handle. The null
// manager selects the one from GetScreenLayoutManager.
void CNelkMDIChildLayoutWnd::OnCreateAfter(WPARAM wParam, LPARAM lParam) {
    CLayoutWnd::OnCreateAfter(wParam, lParam);
    RegisterLayoutWindow("Arranger", LAYOUT_WINDOW_VISIBLE_PROJECT, nullptr, TRUE);
}

// Recalculates just when the window is being shown and the active layout counts its id among the
// visible windows; hiding changes nothing here.
void CNelkMDIChildLayoutWnd::OnShowWindowAfter(WPARAM show, LPARAM) {
    CLayout* layout = ActiveLayout();
    if (show && layout && (layout->GetVisibleWindows() & m_id))
        m_manager->RecalculateLayout(false);
}

// False while ApplyLayoutStyle is changing the frame and while the window is maximised, so neither
// state replaces the normal position.
BOOL CLayoutWnd::CanSavePosition() const {
    return m_positionSaving && !IsMaximized();
}

void CLayoutWnd::StoreRect(const RECT& rect, DWORD flags) {
    if (m_manager)
        m_manager->SetWindowRectLinked(m_id, rect, flags);
}

HICON CLayoutWnd::GetLayoutIcon() {
    // The program's icon resource 101; null while the resources hold no icons.
    return reinterpret_cast<HICON>(::LoadImageA(::GetModuleHandleA(nullptr), MAKEINTRESOURCEA(101), IMAGE_ICON, 0, 0, 0));
}

void CLayoutWnd::SetActiveFrame(BOOL active) {
    HWND hwnd = GetLayoutHwnd();
    HWND item = hwnd ? ::GetDlgItem(hwnd, IDC_ACTIVE_FRAME) : nullptr;
    if (item)
        ::ShowWindow(item, active ? SW_SHOW : SW_HIDE);
}

// kPass lets the message continue; other values are the message's result, such as -1 to make
// WM_CREATE fail or 1 for a handled WM_SIZING. Most handlers return nonzero to pass, but
// OnCreateBefore, OnSizing and OnMoving pass with 0, so the convention must be checked when one is
// overridden.
LRESULT CLayoutWnd::BeforeMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    // Ends a show message for a window whose id is not among the manager's active windows. Hiding
    // is not held back, nor is a window that has no id or manager yet.
    if (message == WM_SHOWWINDOW && wParam == 1 && m_id && m_manager && !(m_manager->GetActiveWindows() & m_id))
        return 0;
    switch (message) {
    case WM_CREATE:
        return OnCreateBefore(wParam, lParam) == -1 ? -1 : kPass;
    case WM_DESTROY:
        return OnDestroyBefore(wParam, lParam) ? kPass : 0;
    case WM_MOVE:
        return OnMoveBefore(wParam, lParam) ? kPass : 0;
    case WM_SIZE:
        return OnSizeBefore(wParam, lParam) ? kPass : 0;
    case WM_CLOSE:
        return OnCloseBefore(wParam, lParam) ? kPass : 0;
    case WM_GETMINMAXINFO:
        return OnGetMinMaxInfo(0, reinterpret_cast<MINMAXINFO*>(lParam)) ? kPass : 0;
    case WM_WINDOWPOSCHANGING:
        return OnWindowPosChanging(0, reinterpret_cast<WINDOWPOS*>(lParam)) ? kPass : 0;
    case WM_WINDOWPOSCHANGED:
        return OnWindowPosChangedBefore(wParam, lParam) ? kPass : 0;
    case WM_STYLECHANGING:
        return OnStyleChangingBefore(wParam, lParam) ? kPass : 0;
    case WM_NCMOUSEMOVE:
        return OnNcMouseMoveBefore(wParam, lParam) ? kPass : 0;
    case WM_NCLBUTTONDOWN:
        return OnNcLButtonDownBefore(wParam, lParam) ? kPass : 0;
    case WM_NCLBUTTONUP:
        return OnNcLButtonUpBefore(wParam, lParam) ? kPass : 0;
    case WM_SYSCOMMAND:
        return OnSysCommand(static_cast<UINT>(wParam), lParam) ? kPass : 0;
    case WM_SIZING:
        return OnSizing(static_cast<UINT>(wParam), reinterpret_cast<RECT*>(lParam)) == 1 ? 1 : kPass;
    case WM_MOVING:
        return OnMoving(0, reinterpret_cast<RECT*>(lParam)) == 1 ? 1 : kPass;
    default:
        return kPass;
    }
}

// The handlers return nothing, so they can react to a message here but cannot change its result.
void CLayoutWnd::AfterMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_CREATE:
        OnCreateAfter(wParam, lParam);
        break;
    case WM_DESTROY:
        OnDestroyed(wParam, lParam);
        break;
    case WM_MOVE:
        OnMoved(wParam, lParam);
        break;
    case WM_SIZE:
        OnSized(wParam, lParam);
        break;
    case WM_ACTIVATE:
        OnActivate(wParam, lParam);
        break;
    case WM_SETFOCUS:
        OnSetFocusAfter(wParam, lParam);
        break;
    case WM_SHOWWINDOW:
        OnShowWindowAfter(wParam, lParam);
        break;
    case WM_WINDOWPOSCHANGED:
        OnWindowPosChangedAfter(wParam, lParam);
        break;
    case WM_DISPLAYCHANGE:
        OnDisplayChange(wParam, lParam);
        break;
    case WM_INITDIALOG:
        OnInitDialogAfter(wParam, lParam);
        break;
    case WM_MOVING:
        OnMovingAfter(wParam, lParam);
        break;
    case WM_ENTERSIZEMOVE:
        OnEnterSizeMove(wParam, lParam);
        break;
    case WM_EXITSIZEMOVE:
        OnExitSizeMove(wParam, lParam);
        break;
    default:
        break;
    }
}
