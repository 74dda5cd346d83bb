/*
 * Runs the video monitor as a window of the screen layout and puts a skinned transport bar along
 * its bottom edge. The window comes either from the creation entry registered at the end or from
 * OpenGraphics. Skin settings give the bar's height, which is reserved as the monitor's bottom
 * border, so a change of skin or of the extended state has to renew the border before the bar is
 * laid out. Messages from the bar's controls are sorted in WindowProc, and most clicks go on
 * through OnCmdMsg to the shared transport shuttle. Full screen takes a detour: a registered
 * window asks the layout manager, which comes back through SetMaximized.
 */
#include "preview/DockedMonitor.h"

#include "audio/TransportCommands.h"
#include "audio/TransportServices.h"
#include "audio/TransportShuttle.h"
#include "core/ProgramPaths.h"
#include "layout/LayoutAccess.h"
#include "layout/ScreenLayoutManager.h"
#include "model/ProjektConstruction.h"
#include "shell/MainFrameCommands.h"

#include <win32/commctrl.h>
#include <win32/profile.h>

#include <algorithm>
#include <new>

// ---- CGraphicsLayoutWnd ----

void CGraphicsLayoutWnd::SetFullScreen(bool on) {
    // A window the manager does not know switches by itself. For a registered one the fourth
    // argument of ApplyLayoutState carries m_id when full screen starts and the fifth when it
    // ends; the other one is 0.
    if (!m_manager || !m_manager->IsRegistered(this)) {
        CGraphics::SetFullScreen(on);
        return;
    }
    // The layout manager applies the layout again and calls SetMaximized.
    ApplyLayoutState(GetActiveLayoutWindows(), GetActiveLayoutOptions(), LAYOUT_APPLY_FORCE, on ? m_id : 0,
                     on ? 0 : m_id);
}

void CGraphicsLayoutWnd::RefreshFullScreenLayout() {
    // The flag is down just for the duration of the base call. It is then set to 1 rather than to
    // its earlier value, so a caller that had cleared it finds it set afterwards.
    m_positionSaving = 0;
    CGraphics::RefreshFullScreenLayout();
    m_positionSaving = 1;
}

BOOL CGraphicsLayoutWnd::CreateLayoutWindow(CWnd* parent, tLayoutWndID id, const char*) {
    // Registration needs a window that exists, so a failed creation returns before the layout has
    // heard of it, and the caller may delete the object. The title argument is not used;
    // UpdateCaption sets the caption.
    if (!CreateModeless(IDD_VIDEO_MONITOR, parent) || !GetSafeHwnd())
        return FALSE;
    RegisterLayoutWindow("Graphics", id, GetScreenLayoutManager(), TRUE);
    UpdateCaption();
    return TRUE;
}

void CGraphicsLayoutWnd::PlaceUntilTheLayoutDoes(CWnd* mainWindow) {
    RECT placed{};
    CScreenLayoutManager* manager = GetScreenLayoutManager();
    // A non-empty rectangle from the layout wins, and the window is left alone. The default place
    // below is for a missing manager or a layout without a place for this window.
    if (manager && manager->GetLayoutWindowRect(m_id, &placed, 0) && !::IsRectEmpty(&placed))
        return;
    // Docked in the main window's client area, at its top right, with a quarter-PAL video area.
    SetVideoAreaSize(384, 288);
    // Without a main window, or when the monitor is itself the main window, it stays a top-level
    // window with just its size set.
    if (!mainWindow || !mainWindow->GetSafeHwnd() || mainWindow->m_hWnd == m_hWnd)
        return;
    // Win32 wants WS_CHILD set and WS_POPUP cleared before SetParent gives a top-level window a
    // parent.
    ModifyStyle(WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME, WS_CHILD | WS_CLIPSIBLINGS);
    ::SetParent(m_hWnd, mainWindow->m_hWnd);
    // The left edge leaves 8 pixels to the right of the window: a client width of 1280 and a
    // window width of 400 give 1280 - 400 - 8 = 872. If the main window is too narrow the result
    // would be negative, and max holds it at 0.
    RECT client{}, own{};
    ::GetClientRect(mainWindow->m_hWnd, &client);
    ::GetWindowRect(m_hWnd, &own);
    ::SetWindowPos(m_hWnd, HWND_TOP, std::max<LONG>(0, client.right - RectWidth(own) - 8), 96, 0, 0,
                   SWP_NOSIZE | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    // Set a second time because dropping the caption and the thick frame changed the space around
    // the video area, so the outer size from the first call no longer fits 384 x 288.
    SetVideoAreaSize(384, 288);
}

BOOL CGraphicsLayoutWnd::ApplyLayoutStyle(uint32_t windows, uint32_t options) {
    if (m_fullScreen)
        return FALSE; // full screen keeps its own style
    return CGraphicsLayoutWindowBase::ApplyLayoutStyle(windows, options);
}

// The manager's way into and out of full screen. FALSE means the window was already in the wanted
// state and nothing was done; force runs the switch again even then.
BOOL CGraphicsLayoutWnd::SetMaximized(BOOL maximize, BOOL force) {
    const bool on = maximize != FALSE;
    if (on == m_fullScreen && !force)
        return FALSE;
    // The embedded state is read once, before the switch, because it is needed on both sides of
    // it: the window leaves its parent before full screen starts and returns to it after full
    // screen has ended.
    CWnd* main = AfxGetMainWnd();
    const bool embedded = m_hWnd && (GetActiveLayoutOptions() & LAYOUT_OPT_EMBEDDED);
    if (embedded && on) {
        // Embedded: full screen is a top-level window at the same place of the screen.
        RECT screen{};
        ::GetWindowRect(m_hWnd, &screen);
        ::SetParent(m_hWnd, nullptr);
        // In this direction the order is the reverse of docking: SetParent with null comes first,
        // then WS_CHILD is cleared. SWP_FRAMECHANGED in the next call makes the new style take
        // effect.
        ModifyStyle(WS_CHILD, WS_POPUP);
        ::SetWindowPos(m_hWnd, nullptr, screen.left, screen.top, RectWidth(screen), RectHeight(screen),
                       SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    }
    // The qualified call is needed. This class's own SetFullScreen would apply the layout again,
    // and that leads back here.
    CGraphics::SetFullScreen(on);
    if (embedded && !on && main && main->GetSafeHwnd() && main->m_hWnd != m_hWnd) {
        // Back where it was, a child of the main frame again.
        RECT screen{};
        ::GetWindowRect(m_hWnd, &screen);
        // Style first, then the parent, as for any window that becomes a child. The rectangle was
        // taken in screen coordinates, but a child is placed in its parent's client coordinates:
        // with the client origin at (100, 50), a window at (900, 146) goes to (800, 96).
        ModifyStyle(WS_POPUP, WS_CHILD);
        ::SetParent(m_hWnd, main->m_hWnd);
        ::MapWindowPoints(nullptr, main->m_hWnd, reinterpret_cast<POINT*>(&screen), 2);
        ::SetWindowPos(m_hWnd, nullptr, screen.left, screen.top, RectWidth(screen), RectHeight(screen),
                       SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    }
    return TRUE;
}

int CGraphicsLayoutWnd::OnWindowPosChanging(UINT ignored, WINDOWPOS* pos) {
    // Changes made in full screen or by the monitor's own resizing bypass the layout's handling,
    // which would otherwise treat them like a move of a docked window.
    if (m_fullScreen || m_geometryChange)
        return 1;
    return CGraphicsLayoutWindowBase::OnWindowPosChanging(ignored, pos);
}

void CGraphicsLayoutWnd::GetWindowRectForLayout(RECT* out, const RECT* rect) const {
    if (!out)
        return;
    if (!rect) {
        *out = RECT{};
        return;
    }
    VideoRectToFrameRect(out, *rect);
}

// True is also the answer when nothing can be compared: no check wanted, no window, no layout
// rectangle or no parent. False needs proof that the layout's place and the parent are on the same
// display. Both lookups fall back to the nearest monitor, so a place outside every screen still
// counts for one.
bool CGraphicsLayoutWnd::IsOnOtherDisplay(bool check) {
    if (!check || !m_hWnd)
        return true;
    RECT layoutRect{};
    if (!m_manager || !m_manager->GetLayoutWindowRect(m_id, &layoutRect, 0) || ::IsRectEmpty(&layoutRect))
        return true;
    HWND parent = ::GetParent(m_hWnd);
    if (!parent)
        return true;
    return ::MonitorFromRect(&layoutRect, MONITOR_DEFAULTTONEAREST) !=
           ::MonitorFromWindow(parent, MONITOR_DEFAULTTONEAREST);
}

// ---- CNewZavirWindowCGraph ----

void CNewZavirWindowCGraph::GetSkinSource(CString& iniFile, CString& section) {
    // The section is the same for each source; only the file differs. An explicitly set skin file
    // comes first, then the surface's settings file, then the strip in the program's folder.
    section = "NEWTRAKO:CGRAPH";
    if (!m_skinFile.IsEmpty()) {
        iniFile = m_skinFile;
        return;
    }
    // The settings file of the surface when it describes the bar, else the program's strip.
    const CString surface = ProfilePrimaryFile(0x10009);
    // Only the number of characters copied matters, so a value cut off at 16 bytes does no harm. A
    // key that is missing or has an empty value gives 0 and leads on to the program's strip.
    char probe[16] = {};
    if (!surface.IsEmpty() &&
        GetPrivateProfileStringA("NEWTRAKO:CGRAPH", "zavir_rect", "", probe, sizeof probe, surface) > 0) {
        iniFile = surface;
        return;
    }
    char path[MAX_PATH] = {};
    GetProgramFilePath(path, "Bitmaps/newtrako/newtrako.ini", sizeof path);
    iniFile = path;
}

// ---- CTheNewZavirGraphics ----

CTheNewZavirGraphics::CTheNewZavirGraphics() {
    // Reserves the strip before there is a window. WM_INITDIALOG works the height out again.
    SetBottomBorder(GetBarHeight());
}

CTheNewZavirGraphics::~CTheNewZavirGraphics() = default;

// Returns 1 only when this call made the monitor. 0 stands for a monitor that is already open as
// well as for a failure.
int CTheNewZavirGraphics::OpenGraphics(bool show) {
    if (GetGraphicsWindow())
        return 0;
    // The main screen opens the monitor once the settings file is known.
    LoadVideoMonitorSettings();
    auto* monitor = new (std::nothrow) CTheNewZavirGraphics;
    if (!monitor)
        return 0;
    CWnd* main = AfxGetMainWnd();
    BOOL created;
    // With a layout manager the window is registered under its fixed id. Without one it is a plain
    // modeless dialog.
    if (GetScreenLayoutManager()) {
        char title[256] = "";
        ::LoadStringA(nullptr, IDS_GRAPHICS_LAYOUT_TITLE, title, sizeof title);
        created = monitor->CreateLayoutWindow(main, GRAPHICS_LAYOUT_WINDOW_ID, title[0] ? title : nullptr);
    } else {
        created = monitor->CreateModeless(IDD_VIDEO_MONITOR, main);
    }
    if (!created) {
        // Until creation succeeds the object belongs to this function. Afterwards no pointer is
        // kept here; other code finds the monitor through GetGraphicsWindow.
        delete monitor;
        return 0;
    }
    monitor->PlaceUntilTheLayoutDoes(main);
    if (show)
        monitor->ShowWindow(SW_SHOWNOACTIVATE);
    return 1;
}

int CTheNewZavirGraphics::GetBarHeight() {
    // A fixed bar has no height of its own in the skin, so the current bottom border is handed
    // back unchanged.
    if (GetSkinInt("zavir_rect_fixed", 0) != 0)
        return m_borders.bottom;
    // The extended height falls back to the normal one when the skin has none. With height_normal
    // 60, height_extended 90 and height_offset 4 the result is 64, or 94 when extended.
    int height = GetSkinInt("height_normal", MONITOR_BORDER_BOTTOM);
    if (IsExtended())
        height = GetSkinInt("height_extended", height);
    return height + GetSkinInt("height_offset", 0);
}

void CTheNewZavirGraphics::UpdateBarHeight() {
    if (GetSkinInt("zavir_rect_fixed", 0) != 0)
        return;
    // The size of the video area must be read before the border changes. Setting it again at the
    // end lets the window take up the difference instead of the picture: a bar going from 60 to 90
    // makes the window 30 pixels taller.
    const SIZE area = GetVideoAreaSize();
    const int before = m_borders.bottom;
    const int height = GetBarHeight();
    m_borders.bottom = height;
    if (!m_fullScreen)
        m_normalBorders.bottom = height;
    if (height == before)
        return;
    // A full-screen window cannot grow, so its inner layout is worked out anew instead.
    if (m_fullScreen)
        RefreshFullScreenLayout();
    else
        SetVideoAreaSize(area.cx, area.cy);
}

// Finds the bar's place in client coordinates; either output may be null. A non-empty zavir_fixed
// is used as it stands. Otherwise the bar hangs on the lower edge of the client area, and without
// a window that area is empty.
void CTheNewZavirGraphics::GetBarRect(RECT* out, RECT* out2) {
    RECT client{};
    if (m_hWnd)
        ::GetClientRect(m_hWnd, &client);
    RECT bar{};
    const RECT fixed = GetZavirSkinRect("zavir_fixed", RECT{0, 0, 0, 0});
    if (!::IsRectEmpty(&fixed)) {
        bar = fixed;
    } else {
        const RECT skin =
            GetZavirSkinRect(IsExtended() ? "zavir_rect_extended" : "zavir_rect", RECT{0, 0, 0, 0});
        bar = client;
        // Takes the skin rectangle's height up from the lower edge. With a client area of 800 x
        // 600 and a skin rectangle of 640 x 60, top is 600 + 0 - 60 = 540. If the reserved strip
        // is 80 high, the later shift of (60 - 80) / 2 = -10 gives 530 to 590, the middle of the
        // strip from 520 to 600.
        bar.top = client.bottom + skin.top - skin.bottom;
        const int barHeight = GetBarHeight();
        if (GetSkinInt("zavir_rect_fixed", 0) != 0) {
            // Here the bar keeps exactly the skin's width and height and is centred, even if it is
            // wider than the client area; left is then negative.
            const LONG left = (RectWidth(client) + skin.left - skin.right) / 2;
            const LONG top = bar.top + (RectHeight(skin) - barHeight) / 2;
            bar = RECT{left, top, left + RectWidth(skin), top + RectHeight(skin)};
            // These four numbers are insets for the single edges, not the corners of a rectangle.
            const RECT deflate = GetZavirSkinRect("zavir_rect_deflate", RECT{0, 0, 0, 0});
            bar.left += deflate.left;
            bar.top += deflate.top;
            bar.right -= deflate.right;
            bar.bottom -= deflate.bottom;
        } else {
            ::OffsetRect(&bar, 0, (RectHeight(skin) - barHeight) / 2);
            // A narrower skin is centred: 640 in 800 gives 80 to 720. A width of 0, or one equal
            // to the client's, leaves the bar across the full client width.
            if (RectWidth(skin) > 0 && RectWidth(skin) < RectWidth(client)) {
                bar.left = client.left + (RectWidth(client) - RectWidth(skin)) / 2;
                bar.right = bar.left + RectWidth(skin);
            } else if (RectWidth(skin) > RectWidth(client)) {
                // A skin wider than the window is cut to the space between the side borders.
                bar.left = client.left + m_borders.left;
                bar.right = client.right - m_borders.right;
            }
        }
    }
    if (out)
        *out = bar;
    if (out2)
        *out2 = client;
}

void CTheNewZavirGraphics::GetClientRects(RECT* layout, RECT* client) {
    GetBarRect(layout, client);
}

int CTheNewZavirGraphics::GetTransportBarHeight() const {
    return m_barShown ? m_normalBorders.bottom : 0;
}

void CTheNewZavirGraphics::ShowTransportBar(bool show) {
    m_barShown = show;
    SetVisible(show);
    Layout(nullptr);
    if (m_hWnd)
        ::InvalidateRect(m_hWnd, nullptr, TRUE);
}

void CTheNewZavirGraphics::ToggleExtended() {
    // The base class has to switch the state first, because GetBarHeight chooses its skin key by
    // IsExtended.
    CNewZavirWindowCGraph::ToggleExtended();
    UpdateBarHeight();
}

void CTheNewZavirGraphics::OnLayoutApplied(DWORD applyFlags, BOOL maximized) {
    CGraphicsLayoutWnd::OnLayoutApplied(applyFlags, maximized);
    if (!(applyFlags & LAYOUT_APPLY_CHANGED))
        return;
    // The border comes before Layout, since the bar's place depends on the bar height.
    SetBottomBorder(GetBarHeight());
    Layout(nullptr);
}

bool CTheNewZavirGraphics::PaintMonitorBackground(CDC* dc) {
    CNewZavirWindowBase::PaintBackground(dc);
    return CGraphics::PaintMonitorBackground(dc);
}

void CTheNewZavirGraphics::OnWindPressed(bool forward) {
    CTransportShuttleButtons& shuttle = GetTransportShuttle();
    // An action still running is ended first, so the wind starts from a clean state. If Start
    // refuses, no action or speed is set.
    shuttle.EndShuttleAction();
    if (shuttle.Start(nullptr, 0)) {
        // The stored action is what OnWindReleased and OnUpdateWind compare with later. The sign
        // of the base speed gives the direction, and the speed then set is the one the shuttle
        // reports.
        shuttle.SetAction(forward ? SHUTTLE_ACTION_WIND_FORWARD : SHUTTLE_ACTION_WIND_REVERSE);
        shuttle.SetBaseSpeed(forward ? 2.0 : -2.0);
        shuttle.SetSpeed(shuttle.GetShuttleSpeed());
    }
}

void CTheNewZavirGraphics::OnWindReleased(bool forward) {
    CTransportShuttleButtons& shuttle = GetTransportShuttle();
    // Ends the wind only if it is still this button's. When another action has taken over in the
    // meantime, a late release must not stop it.
    if (shuttle.GetAction() == (forward ? SHUTTLE_ACTION_WIND_FORWARD : SHUTTLE_ACTION_WIND_REVERSE))
        shuttle.EndShuttleAction();
}

void CTheNewZavirGraphics::OnUpdateWind(CCmdUI* ui, bool forward) {
    CTransportShuttleButtons& shuttle = GetTransportShuttle();
    ui->Enable(shuttle.IsAvailable());
    // 2 is the third check state of MFC, neither off (0) nor on (1).
    ui->SetCheck(shuttle.GetAction() == (forward ? SHUTTLE_ACTION_WIND_FORWARD : SHUTTLE_ACTION_WIND_REVERSE) ? 2
                                                                                                             : 0);
}

void CTheNewZavirGraphics::OnUpdateBandStatus(CCmdUI* ui, int32_t action) {
    CTransportShuttleButtons& shuttle = GetTransportShuttle();
    ui->Enable(shuttle.IsAvailable());
    // Unlike the wind buttons, these also need the monitor to be the active window to show as set.
    ui->SetCheck(shuttle.GetAction() == action && IsWindowActive() ? 2 : 0);
}

void CTheNewZavirGraphics::OnRecord() {
    TransportRecord(GetCurrentArrangement());
}

void CTheNewZavirGraphics::OnGoToStart() {
    CTransportShuttleButtons& shuttle = GetTransportShuttle();
    shuttle.EndShuttleAction();
    if (shuttle.Start(nullptr, 0)) {
        // The jump is made at speed 0, with offset and position both cleared. The former speed is
        // put back before Stop, so it is not lost by the jump.
        const double speed = shuttle.GetSpeed();
        shuttle.SetSpeed(0.0);
        shuttle.SetOffset(0.0);
        shuttle.SetPosition(0.0);
        shuttle.SetSpeed(speed);
        shuttle.Stop();
    }
}

// Handles two kinds of call: state updates, where extra is the CCmdUI, and clicks. True means the
// id was dealt with; false lets OnCmdMsg pass it on to the monitor.
bool CTheNewZavirGraphics::RouteBarCommand(UINT id, int code, void* extra) {
    if (code == CN_UPDATE_COMMAND_UI) {
        auto* ui = static_cast<CCmdUI*>(extra);
        if (!ui)
            return false;
        switch (id) {
        case 52403:
        case 52434:
            OnUpdateExtendedButtons(ui);
            return true;
        case 52418:
            OnUpdateBandStatus(ui, SHUTTLE_ACTION_JOG);
            return true;
        case 52420:
            OnUpdateBandStatus(ui, SHUTTLE_ACTION_SHUTTLE);
            return true;
        case 52419:
        case 52421:
            OnUpdateShuttleDependentButton(ui);
            return true;
        case 52407:
            OnUpdateWind(ui, false);
            return true;
        case 52410:
            OnUpdateWind(ui, true);
            return true;
        case 52411:
            OnUpdateRecord(ui);
            return true;
        case 52406:
            ui->Enable(GetTransportShuttle().IsAvailable());
            return true;
        case 52402:
            OnUpdateSlider(ui);
            return true;
        case 52415:
            OnUpdateTakeButton(ui);
            return true;
        case 52416:
            OnUpdateInOutButtons(ui);
            return true;
        case 52422:
            OnUpdateTimeDisplay(ui);
            return true;
        case 52423:
            // The same function serves both kinds of call: with a CCmdUI it is asked for the
            // button's state, with null it is the click.
            SelectNeighbourObject(false, ui);
            return true;
        case 52424:
            SelectNeighbourObject(true, ui);
            return true;
        case 52405:
            OnUpdateFullScreenButton(ui);
            return true;
        case 52433:
            OnUpdateDocumentButton(ui);
            return true;
        case 52404:
        case 52435:
            OnUpdateExplorerButtons(ui);
            return true;
        default:
            // These six ids have a state here but no click case below, so their clicks go on to
            // the monitor's routing.
            if (id >= 52427 && id <= 52432) {
                OnUpdateFileToArrangementButtons(ui);
                return true;
            }
            return false;
        }
    }
    if (code != CN_COMMAND)
        return false;
    switch (id) {
    case 52403:
    case 52434:
        ToggleExtended();
        return true;
    case 52411:
        OnRecord();
        return true;
    case 52406:
        OnGoToStart();
        return true;
    case 52415:
        OnTakeButton();
        return true;
    case 52416:
        OnTakeMenu();
        return true;
    case 52423:
        SelectNeighbourObject(false, nullptr);
        return true;
    case 52424:
        SelectNeighbourObject(true, nullptr);
        return true;
    case 52433:
        OnInsertModeMenu();
        return true;
    case 52404:
    case 52435:
        ExecuteTransportCommand(0, nullptr);
        return true;
    default:
        // Buttons that only have an update case end here too, such as 52405. The wind buttons
        // 52407 and 52410 act on press and release in OnBarControlMessage instead.
        return false;
    }
}

BOOL CTheNewZavirGraphics::OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* handlerInfo) {
    // The base class gets the address of a copy, so whatever it writes there does not alter the id
    // used by the later steps. If it claims the message, its own result is returned, which may be
    // 0.
    int requested = static_cast<int>(id);
    int result = 0;
    if (CNewZavirWindowCGraph::OnCmdMsg(&requested, code, extra, handlerInfo, &result))
        return result;
    if (RouteBarCommand(id, code, extra))
        return TRUE;
    return CGraphicsLayoutWnd::OnCmdMsg(id, code, extra, handlerInfo);
}

// A drag comes as start, positions and end, and value counts only for positions. A position that
// arrives without a drag, or with no slider found, is turned into a complete press, move and
// release.
void CTheNewZavirGraphics::OnSliderMessage(UINT message, int value) {
    if (message == QVM_FADER_DRAGSTART) {
        OnSliderPressed();
    } else if (message == QVM_FADER_DRAGEND) {
        OnSliderReleased();
    } else if (QV_Fader* slider = GetSlider(); slider && slider->IsDragging()) {
        OnSliderMoved(value);
    } else {
        // A page step beside the thumb: one jump of the play position.
        OnSliderPressed();
        OnSliderMoved(value);
        OnSliderReleased();
    }
}

// True means the message is finished and *result is the answer; false sends it on to the monitor.
// The caller presets *result to 0, so branches that leave it alone answer 0.
bool CTheNewZavirGraphics::OnBarControlMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    // A control's WM_COMMAND carries its window handle in lParam. Menus and accelerators send 0
    // there and are not taken.
    if (message == WM_COMMAND && lParam) {
        const UINT id = LOWORD(wParam), code = HIWORD(wParam);
        // Winding lasts as long as the button is held, so press and release are needed here rather
        // than the click.
        if ((id == 52407 || id == 52410) && (code == QVBN_PRESSED || code == QVBN_RELEASED)) {
            if (code == QVBN_PRESSED)
                OnWindPressed(id == 52410);
            else
                OnWindReleased(id == 52410);
            return true;
        }
        // The bar's own buttons run through the command routing.
        if (GetControlWindow(id) == reinterpret_cast<HWND>(lParam) && (code == BN_CLICKED || code == QVBN_CLICKED)) {
            *result = 0;
            return OnCmdMsg(id, CN_COMMAND, nullptr, nullptr) != FALSE;
        }
        return false;
    }
    // The slider reports through its own messages (OnSliderMessage); its scroll messages say
    // the same again.
    if (message == WM_HSCROLL && lParam && reinterpret_cast<HWND>(lParam) == GetControlWindow(52402))
        return true;
    if (message == WM_NOTIFY && lParam) {
        auto* header = reinterpret_cast<NMHDR*>(lParam);
        if (header->code != TTN_NEEDTEXT)
            return false;
        // The bar's controls first; the others are the monitor's.
        auto* info = reinterpret_cast<NMTTDISPINFO*>(lParam);
        // idFrom is read as a window handle, which is what tools registered with TTF_IDISHWND
        // deliver.
        if (!OnToolTipText(reinterpret_cast<HWND>(header->idFrom), info))
            return false;
        *result = TRUE;
        return true;
    }
    return false;
}

LRESULT CTheNewZavirGraphics::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_CREATE: {
        const LRESULT r = CGraphicsLayoutWnd::WindowProc(message, wParam, lParam);
        // -1 means the base class refused the window, so no controls are made on it.
        if (r == -1 || !m_createBarAtCreation)
            return r;
        // A posted message is handled after the creation call has returned, which puts off the bar
        // until the window is complete.
        if (GetSkinInt("late_creation", 0) != 0) {
            ::PostMessageA(m_hWnd, ZAVIR_LATE_CREATION_MESSAGE, 0, 0);
            return r;
        }
        // Without late creation, a bar that cannot be made fails the whole window.
        return CreateControls() ? r : -1;
    }
    case WM_INITDIALOG: {
        // A dialog gets no WM_CREATE of its own here: the bar comes with the dialog's start.
        const LRESULT r = CGraphicsLayoutWnd::WindowProc(message, wParam, lParam);
        // The check keeps a second set of controls from being made when WM_CREATE has already done
        // it.
        if (m_createBarAtCreation && !ControlsCreated()) {
            if (GetSkinInt("late_creation", 0) != 0)
                ::PostMessageA(m_hWnd, ZAVIR_LATE_CREATION_MESSAGE, 0, 0);
            else
                CreateControls();
        }
        // The height from the constructor is brought up to date; if it differs, the window is
        // resized around the unchanged video area.
        UpdateBarHeight();
        return r;
    }
    case ZAVIR_LATE_CREATION_MESSAGE:
        // The controls may have been made between posting and arrival of this message.
        if (!ControlsCreated())
            CreateControls();
        return 0;
    case WM_SIZE: {
        // The monitor handles its new size first, then the bar is fitted to the new client area.
        const LRESULT r = CGraphicsLayoutWnd::WindowProc(message, wParam, lParam);
        Layout(nullptr);
        return r;
    }
    case QVM_FADER_DRAGSTART:
    case QVM_FADER_HPOS:
    case QVM_FADER_DRAGEND:
        // Messages from other faders leave the switch and reach the monitor.
        if (static_cast<UINT>(wParam) == 52402) {
            OnSliderMessage(message, int(lParam));
            return 0;
        }
        break;
    default: {
        LRESULT result = 0;
        if (OnBarControlMessage(message, wParam, lParam, &result))
            return result;
        break;
    }
    }
    return CGraphicsLayoutWnd::WindowProc(message, wParam, lParam);
}

// ---- Registration ----

namespace {

CLayoutWnd* NewGraphicsLayoutWindow() {
    // The layout makes the main screen's monitor once the settings file is known.
    LoadVideoMonitorSettings();
    // Only allocates, and gives null when memory runs out; making the window is a separate step.
    return new (std::nothrow) CTheNewZavirGraphics;
}

void ToggleMonitorFullScreen() {
    // The monitor is looked up at each command, since it may not be open; the command then does
    // nothing.
    if (CGraphics* monitor = GetGraphicsWindow())
        monitor->SetFullScreen(!monitor->IsFullScreen());
}

} // namespace

void RegisterVideoMonitorWindow() {
    // The entry uses the same id as OpenGraphics, so both ways of creation lead to the same place
    // in the layout. Only functions are registered, so no monitor has to exist yet.
    CLayoutWndManager::RegisterCreationEntry(
        {&NewGraphicsLayoutWindow, GRAPHICS_LAYOUT_WINDOW_ID, 0, IDS_GRAPHICS_LAYOUT_TITLE});
    SetMainFrameCommandHandler(ID_MAINFRAME_MONITOR_MAXIMIZE, &ToggleMonitorFullScreen);
}
