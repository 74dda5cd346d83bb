#include "shell/MainFrame.h"

#include "legacy/TN_Menu.h"

#include <strings.h>

#include "audio/Playback.h"
#include "audio/PlayCursor.h"
#include "audio/TransportShuttle.h"
#include "audio/TransportState.h"
#include "audio/samples/PlaybackState.h"
#include "audio/samples/StatusProgress.h"
#include "shell/AppObject.h"
#include "core/Logger.h"
#include "core/MessageDrain.h"
#include "core/ServiceSeams.h"
#include "dialogs/RequesterHost.h"
#include "layout/Layout.h"
#include "layout/LayoutAccess.h"
#include "layout/LayoutHelpers.h"
#include "layout/ScreenLayoutManager.h"
#include "model/NewProjects.h"
#include "model/ProjectFinding.h"
#include "model/ProjektConstruction.h"
#include "model/records/ProjektInfo.h"
#include "shell/IdleGate.h"
#include "shell/MainFrameApp.h"
#include "shell/MainFrameCommands.h"
#include "shell/MainFrameServices.h"
#include "shell/ProgramSettings.h"
#include "shell/ProjectOpening.h"
#include "shell/SkinFileNames.h"
#include "shell/UsageCounters.h"

#include <WOXUniButton.h>
#include <afxcmdroute.h>
#include <afxext.h>
#include <afxpriv.h>
#include <mmsystem.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <iterator>

namespace {

CMainFrame* g_frame = nullptr; // GUI thread only
std::atomic<const TMainFrameToolBarHooks*> g_toolBarHooks{nullptr};
std::atomic<MainFrameConnectorHook> g_connectorHook{nullptr};
std::atomic<MainFrameRecorderStepHook> g_recorderStepHook{nullptr};
std::atomic<MainFrameDueRecordingHook> g_dueRecordingHook{nullptr};
std::atomic<MainFramePluginErrorHook> g_pluginErrorHook{nullptr};
TMainFrameDiscHooks g_discHooks{};         // GUI thread only
TMainFrameTitleHook g_titleHook = nullptr; // GUI thread only
TMainFrameExplorerHooks g_explorerHooks{}; // GUI thread only

constexpr int kMenuBarHeight = 26;
constexpr int kMenuButtonWidth = 86;
constexpr int kStatusHeight = 22;
constexpr int kProgressWidth = 200;

// The menu-bar buttons in the order the frame adds them.
struct MenuButton {
    UINT id;
    const char* text;
    UINT number; // the bar keeps it with the button
};
// The last one stands at the right end of the bar.
const MenuButton kMenuButtons[] = {
    {IDC_MENU_FILE, "Fichier", 0},    {IDC_MENU_EDIT, "Edition", 10},      {IDC_MENU_EFFECTS, "Effets", 11},
    {IDC_MENU_WINDOW, "Fenêtre", 12}, {IDC_MENU_SERVICES, "Services", 14}, {IDC_MENU_WIZARD, "Assistant", 13},
    {IDC_MENU_HELP, "Aide", 2},       {IDC_MENU_EXTRA, "Extras", 15},
};

// The frame's window actions for its command table.
void CloseAction() {
    if (g_frame && g_frame->m_hWnd)
        g_frame->PostMessage(WM_CLOSE);
}
void ShowAction(int command) {
    if (g_frame && g_frame->m_hWnd)
        g_frame->ShowWindow(command);
}
const TMainFrameWindowActions kActions{CloseAction, ShowAction};

// The frame's part of the duties the windows inside it rely on.
void DutyInfoText(const char* text) {
    if (g_frame)
        g_frame->SetInfoText(text);
}
HACCEL DutyAccelerators() {
    return GetMainFrameAccelerators();
}
CWOX_ToolTip* DutyToolTip() {
    return g_frame && g_frame->m_toolTip.m_hWnd ? &g_frame->m_toolTip : nullptr;
}
const TMainFrameDuties kDuties{DutyToolTip, DutyInfoText, DutyAccelerators};

// The status progress draws into the frame's status line (on the GUI thread; the frame's windows
// belong to it).
void PaintProgress(bool running, int32_t barPixels, const char* text) {
    if (g_frame && IsGuiThread())
        g_frame->ShowProgress(running, barPixels, running ? text : nullptr);
}

bool PlaybackBlocksIdle() {
    return IsPlayingFlagSet();
}

// Top-level windows the frame owns (tool windows, modeless dialogs).
BOOL CALLBACK CollectOwned(HWND hwnd, LPARAM param) {
    auto* frame = reinterpret_cast<CMainFrame*>(param);
    if (::GetWindow(hwnd, GW_OWNER) == frame->m_hWnd)
        ::PostMessageA(hwnd, WM_CLOSE, 0, 0);
    return TRUE;
}

// The caption's buttons, right to left: close, maximise or restore, minimise; in the caption's
// own coordinates (width and height of the caption).
struct CaptionButton {
    UINT command;
    CRect rect;
};
int CaptionButtons(int width, int height, bool zoomed, CaptionButton* out) {
    const int size = height - 4 > 8 ? height - 4 : 8;
    const UINT commands[3] = {ID_MAINFRAME_CLOSE, zoomed ? ID_MAINFRAME_RESTORE : ID_MAINFRAME_MAXIMIZE,
                              ID_MAINFRAME_MINIMIZE};
    int right = width - 2;
    for (int i = 0; i < 3; ++i) {
        out[i].command = commands[i];
        out[i].rect = CRect(right - size, 2, right, 2 + size);
        right -= size + 2;
    }
    return 3;
}

void DrawCaptionButton(CDC* dc, const CaptionButton& button) {
    const CRect& r = button.rect;
    dc->FillSolidRect(r, RGB(212, 208, 200));
    dc->Draw3dRect(r, RGB(255, 255, 255), RGB(64, 64, 64));
    CRect glyph = r;
    glyph.DeflateRect(r.Width() / 4, r.Height() / 4);
    CPen pen(PS_SOLID, 2, RGB(0, 0, 0));
    CPen* old = dc->SelectObject(&pen);
    switch (button.command) {
    case ID_MAINFRAME_CLOSE:
        dc->MoveTo(glyph.left, glyph.top);
        dc->LineTo(glyph.right, glyph.bottom);
        dc->MoveTo(glyph.right, glyph.top);
        dc->LineTo(glyph.left, glyph.bottom);
        break;
    case ID_MAINFRAME_MINIMIZE:
        dc->MoveTo(glyph.left, glyph.bottom);
        dc->LineTo(glyph.right, glyph.bottom);
        break;
    default: {
        // Maximise: one frame; restore: two.
        dc->SelectStockObject(NULL_BRUSH);
        CRect box = glyph;
        if (button.command == ID_MAINFRAME_RESTORE) {
            box.DeflateRect(0, 0, 2, 2);
            box.OffsetRect(0, 2);
        }
        dc->Rectangle(box);
        break;
    }
    }
    dc->SelectObject(old);
}

} // namespace

IMPLEMENT_DYNAMIC(CMainFrame, CMDIFrameWnd)

BEGIN_MESSAGE_MAP(CMainFrame, CMDIFrameWnd)
ON_WM_CLOSE()
ON_WM_DESTROY()
ON_WM_TIMER()
ON_WM_ENTERIDLE()
ON_WM_ERASEBKGND()
ON_WM_QUERYENDSESSION()
ON_WM_NCLBUTTONDOWN()
ON_COMMAND(ID_WINDOW_NEW, &CMainFrame::OnNewMovieWindow)
ON_UPDATE_COMMAND_UI(ID_WINDOW_CASCADE, &CMainFrame::OnUpdateArrangeMovieWindows)
ON_UPDATE_COMMAND_UI(ID_WINDOW_TILE_HORZ, &CMainFrame::OnUpdateArrangeMovieWindows)
ON_UPDATE_COMMAND_UI(ID_WINDOW_TILE_VERT, &CMainFrame::OnUpdateArrangeMovieWindows)
ON_MESSAGE(MM_WOM_DONE, &CMainFrame::OnWaveOutDone)
ON_MESSAGE(MM_WIM_DATA, &CMainFrame::OnWaveInData)
ON_MESSAGE(WM_PLAY_ENDED, &CMainFrame::OnPlayEnded)
ON_MESSAGE(WM_MAINFRAME_OFFLINE_PROGRESS, &CMainFrame::OnOfflineProgress)
ON_MESSAGE(WM_MAINFRAME_PREVIEW_STATE, &CMainFrame::OnPreviewState)
ON_MESSAGE(WM_MAINFRAME_CACHE_BEEP, &CMainFrame::OnCacheBeep)
ON_MESSAGE(WM_USER + 23, &CMainFrame::OnRequesterFlex)
ON_MESSAGE(WM_USER + 26, &CMainFrame::OnRequesterWox)
ON_MESSAGE(WM_MAINFRAME_OPEN_PATH, &CMainFrame::OnOpenPath)
ON_MESSAGE(WM_MAINFRAME_PROJECT_BACKUP, &CMainFrame::OnProjectBackup)
ON_MESSAGE(WM_MAINFRAME_DISC_SPACE, &CMainFrame::OnDiscSpace)
ON_MESSAGE(WM_MAINFRAME_HELPER_0418, &CMainFrame::OnConnectorNotice)
ON_MESSAGE(WM_USER + 1044, &CMainFrame::OnNewsFeedNotice)
ON_MESSAGE(WM_MAINFRAME_PLUGIN_REFUSED, &CMainFrame::OnPluginError)
ON_MESSAGE(1143, &CMainFrame::OnOwnerAbsent)
ON_MESSAGE(1184, &CMainFrame::OnOwnerAbsent)
ON_MESSAGE(2069, &CMainFrame::OnOwnerAbsent)
ON_MESSAGE(2255, &CMainFrame::OnRunUpdater)
ON_MESSAGE(WM_MAINFRAME_CAPTION_PAINT, &CMainFrame::OnCaptionPaint)
END_MESSAGE_MAP()

void SetMainFrameRecorderStepHook(MainFrameRecorderStepHook hook) {
    NoteServiceSeam("SetMainFrameRecorderStepHook", hook != nullptr);
    g_recorderStepHook.store(hook);
}

void SetMainFrameDueRecordingHook(MainFrameDueRecordingHook hook) {
    NoteServiceSeam("SetMainFrameDueRecordingHook", hook != nullptr);
    g_dueRecordingHook.store(hook);
}

void SetMainFrameConnectorHook(MainFrameConnectorHook hook) {
    NoteServiceSeam("SetMainFrameConnectorHook", hook != nullptr);
    g_connectorHook.store(hook);
}

void SetMainFramePluginErrorHook(MainFramePluginErrorHook hook) {
    NoteServiceSeam("SetMainFramePluginErrorHook", hook != nullptr);
    g_pluginErrorHook.store(hook);
}

void SetMainFrameExplorerHooks(const TMainFrameExplorerHooks* hooks) {
    NoteServiceSeam("SetMainFrameExplorerHooks", hooks != nullptr);
    g_explorerHooks = hooks ? *hooks : TMainFrameExplorerHooks{};
    NoteServiceTable("SetMainFrameExplorerHooks", &g_explorerHooks);
}

namespace {
std::atomic<TMainFrameHelperMessageHook> g_helperMessageHook{nullptr};
} // namespace

void SetMainFrameHelperMessageHook(TMainFrameHelperMessageHook hook) {
    NoteServiceSeam("SetMainFrameHelperMessageHook", hook != nullptr);
    g_helperMessageHook.store(hook);
}

namespace {
std::atomic<TMainFrameNewsFeedHook> g_newsFeedHook{nullptr};
} // namespace

void SetMainFrameNewsFeedHook(TMainFrameNewsFeedHook hook) {
    NoteServiceSeam("SetMainFrameNewsFeedHook", hook != nullptr);
    g_newsFeedHook.store(hook);
}

LRESULT CMainFrame::OnNewsFeedNotice(WPARAM code, LPARAM value) {
    const TMainFrameNewsFeedHook hook = g_newsFeedHook.load();
    return hook ? hook(code, value) : 0;
}

namespace {
std::atomic<TMainFrameUpdaterHook> g_updaterHook{nullptr};
} // namespace

static std::atomic<TMainFrameWaveInHook> g_waveInHook{nullptr}; // set at start-up

void SetWaveInDataHook(TMainFrameWaveInHook hook) {
    NoteServiceSeam("SetWaveInDataHook", hook != nullptr);
    g_waveInHook.store(hook);
}

namespace {
TMainFrameShutDownHook g_shutDownHook = nullptr; // set at start-up
} // namespace

void SetMainFrameShutDownHook(TMainFrameShutDownHook hook) {
    NoteServiceSeam("SetMainFrameShutDownHook", hook != nullptr);
    g_shutDownHook = hook;
}

void SetMainFrameUpdaterHook(TMainFrameUpdaterHook hook) {
    NoteServiceSeam("SetMainFrameUpdaterHook", hook != nullptr);
    g_updaterHook.store(hook);
}

void SetMainFrameDiscHooks(const TMainFrameDiscHooks* hooks) {
    NoteServiceSeam("SetMainFrameDiscHooks", hooks != nullptr);
    g_discHooks = hooks ? *hooks : TMainFrameDiscHooks{};
    NoteServiceTable("SetMainFrameDiscHooks", &g_discHooks);
}

void SetMainFrameTitleHook(TMainFrameTitleHook hook) {
    NoteServiceSeam("SetMainFrameTitleHook", hook != nullptr);
    g_titleHook = hook;
}

void SetMainFrameToolBarHooks(const TMainFrameToolBarHooks* hooks) {
    NoteServiceSeam("SetMainFrameToolBarHooks", hooks != nullptr);
    g_toolBarHooks.store(hooks);
    NoteServiceTableSource("SetMainFrameToolBarHooks", [] { return g_toolBarHooks.load(); });
}

CMainFrame::CMainFrame() = default;

CMainFrame::~CMainFrame() {
    if (g_frame == this)
        g_frame = nullptr;
}

CMainFrame* GetMainFrameWindow() {
    return g_frame;
}

BOOL CMainFrame::CreateMainFrame(const RECT& rect) {
    if (!Create(nullptr, "Movanto", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, rect, nullptr, nullptr, 0,
                nullptr))
        return FALSE;
    g_frame = this;
    SetMainFrameHwnd(m_hWnd);
    if (CWinApp* app = AfxGetApp())
        app->m_pMainWnd = this;
    m_status.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 0, 0), this, IDC_MAINFRAME_STATUS);
    m_progress.Create(WS_CHILD | PBS_SMOOTH, CRect(0, 0, 0, 0), &m_status, IDC_MAINFRAME_PROGRESS);
    m_progress.SetRange32(0, 200);
    CreateMenuButtons();
    if (const TMainFrameToolBarHooks* hooks = g_toolBarHooks.load())
        m_toolBar = hooks->create(this, m_screenMode);
    m_toolTip.Create(this);
    ReloadSkin();
    m_caption.Attach(this, WM_MAINFRAME_CAPTION_PAINT, &CMainFrame::CaptionRest, this);
    RegisterLayoutWindow("MainFrame", 1, nullptr, TRUE);
    if (m_hWndMDIClient && m_mdiClient.SubclassWindow(m_hWndMDIClient))
        m_mdiClient.RegisterLayoutWindow("MDIClient", LAYOUT_WINDOW_VISIBLE_MDICLIENT, nullptr, TRUE);
    SetTimer(kMainFramePlayTimer, kMainFramePlayMillis, nullptr);
    SetTimer(kMainFramePreviewTimer, kMainFramePreviewMillis, nullptr);
    SetTimer(kMainFrameRecorderTimer, kMainFrameRecorderMillis, nullptr);
    SetMainFrameWindowActions(&kActions);
    SetMainFrameDuties(&kDuties);
    SetMainFrameInfoTextHandler(DutyInfoText);
    SetStatusProgressPainter(PaintProgress);
    // The idle release of finished playback waits while something plays.
    m_idleBlocker = AddIdleBlocker(PlaybackBlocksIdle);
    m_idleTask = AddIdleTask(ReleaseFinishedPlayUnits);
    RegisterMainFrameMenus();
    RecalcLayout();
    return TRUE;
}

void CMainFrame::CreateMenuButtons() {
    for (size_t i = 0; i < std::size(kMenuButtons); ++i)
        m_buttons[i].Create(kMenuButtons[i].text, WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON,
                            CRect(0, 0, kMenuButtonWidth, kMenuBarHeight), this, kMenuButtons[i].id);
    // The bar's navigation in the buttons' order; the assistant button is pressed, not opened,
    // when the keys or the mouse move onto it.
    static const TMainMenuBarHooks hooks{
        [](UINT id) { return g_frame ? g_frame->OpenMainMenuPullDown(id) : FALSE; }, nullptr, nullptr,
        nullptr};
    m_menuBar.SetHooks(hooks);
    for (const MenuButton& b : kMenuButtons)
        m_menuBar.AddButton(b.id, b.number, b.id != IDC_MENU_WIZARD);
}

CWnd* CMainFrame::GetMenuButton(UINT buttonId) {
    for (size_t i = 0; i < std::size(kMenuButtons); ++i)
        if (kMenuButtons[i].id == buttonId && m_buttons[i].m_hWnd)
            return &m_buttons[i];
    return nullptr;
}

void CMainFrame::ReloadSkin() {
    m_skin.DeleteObject();
    m_captionSkin.picture.DeleteObject();
    m_barSkin.picture.DeleteObject();
    CString path;
    if (GetSkinnedFileName(path, "Bitmaps/MainFrameBkg.bmp", true, true) != 1) {
        GlobalLogPrintfOwnLevel("main frame: no skin background; the caption stays plain");
        return;
    }
    HANDLE image = ::LoadImageA(nullptr, path, IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE);
    if (!image) {
        GlobalLogPrintfOwnLevel("main frame: %s could not be read; the caption stays plain",
                                static_cast<const char*>(path));
        return;
    }
    m_skin.Attach(reinterpret_cast<HBITMAP>(image));
}

void CMainFrame::RecalcLayout(BOOL) {
    if (!m_hWnd)
        return;
    CRect client;
    GetClientRect(&client);
    int x = 0;
    for (size_t i = 0; i < std::size(m_buttons); ++i) {
        CButton& b = m_buttons[i];
        const bool right = i + 1 == std::size(m_buttons);
        if (b.m_hWnd)
            b.MoveWindow(right ? std::max(x, int(client.right) - kMenuButtonWidth) : x, 0, kMenuButtonWidth,
                         kMenuBarHeight);
        x += kMenuButtonWidth;
    }
    const int statusTop = client.bottom - kStatusHeight;
    if (m_status.m_hWnd) {
        m_status.MoveWindow(0, statusTop, client.Width(), kStatusHeight);
        int parts[2] = {client.Width() - kProgressWidth - 4, -1};
        m_status.SetParts(2, parts);
        CRect pane;
        if (m_progress.m_hWnd && m_status.GetRect(1, &pane)) {
            pane.DeflateRect(2, 2);
            m_progress.MoveWindow(pane);
        }
    }
    // The tool bars take their edges of what the menu bar and the status line leave.
    CRect area(0, kMenuBarHeight, client.Width(), std::max(statusTop, kMenuBarHeight));
    AfxDockControlBars(this, area);
    m_room = area;
    if (!m_hWndMDIClient)
        return;
    if (!LayoutPlacesClient()) {
        ::MoveWindow(m_hWndMDIClient, area.left, area.top, area.Width(), area.Height(), TRUE);
        return;
    }
    // The layout places the client and the windows that follow it from the frame's new size.
    if (CScreenLayoutManager* manager = m_mdiClient.m_manager)
        manager->RecalculateLayout(false);
}

bool CMainFrame::LayoutPlacesClient() const {
    CScreenLayoutManager* manager = m_mdiClient.m_manager;
    const CLayout* layout = manager && m_mdiClient.GetSafeHwnd() ? manager->GetActiveLayout() : nullptr;
    return layout && (layout->GetVisibleWindows() & LAYOUT_WINDOW_VISIBLE_MDICLIENT);
}

void CMDIClientLayoutWnd::OnWindowInfoChanging(_tLayoutWindowInfo* info) {
    if (info)
        info->flags |= LAYOUT_WND_FLAG_IGNORE_SAVED_SIZE;
}

BOOL CMDIClientLayoutWnd::MoveToRect(const RECT* rect) {
    // Whatever a layout's rules say, the client leaves the frame's bars uncovered.
    CMainFrame* frame = m_hWnd ? dynamic_cast<CMainFrame*>(GetParent()) : nullptr;
    const RECT room = frame ? frame->LayoutRoomOnScreen() : RECT{};
    if (!rect || IsRectEmpty(&room))
        return CLayoutWnd::MoveToRect(rect);
    RECT outer = *rect;
    ClientToWindowRect(this, &outer);
    RECT kept;
    if (!IntersectRect(&kept, &outer, &room))
        return CLayoutWnd::MoveToRect(rect);
    WindowToClientRect(this, &kept);
    return CLayoutWnd::MoveToRect(&kept);
}

BOOL CMainFrame::MoveToRect(const RECT*) {
    return FALSE;
}

BOOL CMainFrame::OverrideLayoutRect(RECT* rect, DWORD flags) {
    // The work area of its monitor and a snapshot stay the layout's answers.
    if (!rect || !m_hWnd || (flags & (LAYOUT_RECT_WORK_AREA | LAYOUT_RECT_SAVED)))
        return FALSE;
    CRect r;
    if (flags & LAYOUT_RECT_WINDOW_SIZE) {
        GetWindowRect(&r);
    } else {
        // The tool bars and the status line are the frame's own: the layout arranges its windows
        // in the rest of the client area, the menu bar's strip at its top.
        GetClientRect(&r);
        ClientToScreen(&r);
        if (!m_room.IsRectEmpty()) {
            // The room the bars leave; the rules that fill the frame take its whole window, so
            // its borders are taken off the sides and the bottom.
            const RECT room = LayoutRoomOnScreen();
            RECT outer = room;
            ClientToWindowRect(this, &outer);
            r = CRect(room.left + (room.left - outer.left), room.top, room.right - (outer.right - room.right),
                      room.bottom - (outer.bottom - room.bottom));
        }
    }
    *rect = r;
    return TRUE;
}

RECT CMainFrame::LayoutRoomOnScreen() const {
    CRect room = m_room;
    if (m_hWnd && !room.IsRectEmpty())
        const_cast<CMainFrame*>(this)->ClientToScreen(&room);
    return room;
}

BOOL CMainFrame::SetMaximized(BOOL maximize, BOOL force) {
    if (!m_hWnd)
        return FALSE;
    const bool zoomed = IsZoomed() != FALSE;
    if (!force && zoomed == (maximize != FALSE))
        return FALSE;
    if (!IsWindowVisible()) {
        // Still hidden at the start: shown so.
        m_nCmdShowPending = maximize ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL;
        return TRUE;
    }
    ShowWindow(maximize ? SW_MAXIMIZE : SW_RESTORE);
    return TRUE;
}

void CMainFrame::OnSized(WPARAM wParam, LPARAM lParam) {
    CLayoutWnd::OnSized(wParam, lParam);
    if (!m_inLayoutUpdate && (wParam == SIZE_MAXIMIZED || wParam == SIZE_RESTORED))
        MarkMainFrameMaximized(wParam == SIZE_MAXIMIZED);
}

void CMainFrame::OnLayoutApplied(DWORD, BOOL) {
    // What the layout keeps of the frame is where the frame is.
    if (m_hWnd)
        StoreRectIfAllowed(ClientScreenRect(), 0);
}

void MarkMainFrameMaximized(bool maximized) {
    CScreenLayoutManager* manager = GetScreenLayoutManager();
    if (!manager)
        return;
    for (CLayout* layout : manager->GetLayouts()) {
        _tLayoutWindowInfo info;
        if (!layout->GetWindowInfo(LAYOUT_WINDOW_VISIBLE_MAINFRAME, &info) || (info.isMaximized != 0) == maximized)
            continue;
        info.isMaximized = maximized ? 1 : 0;
        layout->SetWindowInfo(LAYOUT_WINDOW_VISIBLE_MAINFRAME, info);
    }
}

void CMainFrame::DrawStretchedSkin(CDC* dc, StretchedSkin& cache, int width, int height, int sourceHeight) {
    if (width <= 0 || height <= 0)
        return;
    CDC memory;
    memory.CreateCompatibleDC(dc);
    if (!cache.picture.m_hObject || cache.width != width || cache.height != height ||
        cache.sourceHeight != sourceHeight) {
        cache.picture.DeleteObject();
        cache.width = cache.height = cache.sourceHeight = 0;
        if (!cache.picture.CreateCompatibleBitmap(dc, width, height))
            return;
        CDC source;
        source.CreateCompatibleDC(dc);
        BITMAP info{};
        m_skin.GetBitmap(&info);
        CBitmap* oldSource = source.SelectObject(&m_skin);
        CBitmap* oldTarget = memory.SelectObject(&cache.picture);
        memory.StretchBlt(0, 0, width, height, &source, 0, 0, info.bmWidth,
                          sourceHeight > 0 && sourceHeight < info.bmHeight ? sourceHeight : info.bmHeight,
                          SRCCOPY);
        memory.SelectObject(oldTarget);
        source.SelectObject(oldSource);
        cache.width = width;
        cache.height = height;
        cache.sourceHeight = sourceHeight;
    }
    CBitmap* old = memory.SelectObject(&cache.picture);
    dc->BitBlt(0, 0, width, height, &memory, 0, 0, SRCCOPY);
    memory.SelectObject(old);
}

BOOL CMainFrame::OnEraseBkgnd(CDC* pDC) {
    CRect client;
    GetClientRect(&client);
    CRect bar(0, 0, client.right, kMenuBarHeight);
    if (m_skin.m_hObject) {
        DrawStretchedSkin(pDC, m_barSkin, bar.Width(), bar.Height(), kMenuBarHeight);
    } else {
        pDC->FillSolidRect(bar, ::GetSysColor(COLOR_BTNFACE));
    }
    return TRUE;
}

LRESULT CMainFrame::OnCaptionPaint(WPARAM wParam, LPARAM lParam) {
    auto* request = reinterpret_cast<CaptionPaintRequest*>(lParam);
    if (!request || !request->dc)
        return 0;
    CDC* dc = request->dc;
    const CRect area(0, 0, request->width, request->height);
    const bool active = wParam != 0;
    if (m_skin.m_hObject) {
        DrawStretchedSkin(dc, m_captionSkin, area.Width(), area.Height(), 0);
    } else {
        dc->FillSolidRect(area, ::GetSysColor(active ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION));
    }
    CString title;
    GetWindowText(title);
    dc->SetBkMode(TRANSPARENT);
    dc->SetTextColor(active ? RGB(255, 255, 255) : RGB(200, 200, 200));
    CRect text = area;
    text.left += 6;
    CaptionButton buttons[3];
    const int count = CaptionButtons(area.Width(), area.Height(), IsZoomed() != FALSE, buttons);
    text.right = buttons[count - 1].rect.left - 4;
    dc->DrawText(title, text, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS);
    for (int i = 0; i < count; ++i)
        DrawCaptionButton(dc, buttons[i]);
    return 0;
}

int CMainFrame::CaptionButtonAt(CPoint screen) {
    CRect caption;
    CSubclassWnd::GetCaptionRect(&caption, m_hWnd, FALSE);
    CRect window;
    GetWindowRect(&window);
    const CPoint at(screen.x - window.left - caption.left, screen.y - window.top - caption.top);
    CaptionButton buttons[3];
    const int count = CaptionButtons(caption.Width(), caption.Height(), IsZoomed() != FALSE, buttons);
    for (int i = 0; i < count; ++i)
        if (buttons[i].rect.PtInRect(at))
            return int(buttons[i].command);
    return 0;
}

void CMainFrame::OnNcLButtonDown(UINT nHitTest, CPoint point) {
    // The caption's own buttons are the frame's commands.
    if (const int command = CaptionButtonAt(point)) {
        PostMessage(WM_COMMAND, WPARAM(command), 0);
        return;
    }
    CMDIFrameWnd::OnNcLButtonDown(nHitTest, point);
}

// ---- Commands ----

namespace {

// The WM_COMMAND of a menu or key that a frame routes on this thread, from the message's start
// until its command is offered: the active movie window, asked of the MDI client once for the
// enabled check and the command both, the application, and the frame's own entries of the id,
// looked up once for both. The route lives on the stack of the frame's OnCommand and is named per
// thread: another thread that asks the frame for a command never takes this one's route, and
// nothing of it lives in the frame, which a command may destroy.
struct CommandRoute {
    const CMainFrame* frame = nullptr; // null: no command is being routed
    CMDIChildWnd* child = nullptr;
    UINT id = 0;
    CWinApp* app = nullptr;
    bool ownKnown = false;
    AFX_CMDENTRIES own{nullptr, nullptr};
};
thread_local CommandRoute* t_route = nullptr;

} // namespace

BOOL CMainFrame::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
    CommandRoute* route = t_route;
    if (route && route->frame == this) {
        // The same order as the MDI frame's: the active movie, then the frame and the application.
        // The command itself is the last to take the kept movie window: what its handler routes
        // asks the client again (the handler may close or change the movie).
        CMDIChildWnd* child = route->child;
        const bool command = nCode == CN_COMMAND;
        if (command)
            route->frame = nullptr;
        if (child && child->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
            return TRUE;
        if (nID == route->id && (command || nCode == CN_UPDATE_COMMAND_UI)) {
            // The frame's own order: its active view, its own maps, the application.
            CView* view = GetActiveView();
            if (view && view->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
                return TRUE;
            if (!route->ownKnown) {
                route->own = FindCommandEntries(nID);
                route->ownKnown = true;
            }
            const AFX_MSGMAP_ENTRY* own = command ? route->own.command : route->own.update;
            if (own && DispatchCommandEntry(own, nID, pExtra, pHandlerInfo))
                return TRUE;
            if (route->app && route->app->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
                return TRUE;
        } else if (CFrameWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) {
            return TRUE;
        }
    } else if (CMDIFrameWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) {
        return TRUE;
    }
    if (pHandlerInfo)
        return FALSE;
    return RouteMainFrameCommand(nID, nCode, pExtra);
}

namespace {

// What a command target's OnCmdMsg is: the framework's own of a class (the target's class and
// those between have none of their own) or another. Where the compiler does not name an object's
// OnCmdMsg (only GCC does), none is taken for the framework's: every target is asked.
using OnCmdMsgCall = BOOL (*)(CCmdTarget*, UINT, int, void*, AFX_CMDHANDLERINFO*);
enum RoutingOf { kMovieWindowRouting, kViewRouting, kDocumentRouting, kTargetRouting };
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpmf-conversions"
OnCmdMsgCall OnCmdMsgOf(CCmdTarget* target) {
    return (OnCmdMsgCall)(target->*(&CCmdTarget::OnCmdMsg));
}
// The framework's OnCmdMsg of a movie window, its view, its document and any other target (its
// document template, the application), in the order of RoutingOf.
const OnCmdMsgCall kFrameworkRouting[4] = {
    (OnCmdMsgCall)(&CFrameWnd::OnCmdMsg), (OnCmdMsgCall)(&CView::OnCmdMsg),
    (OnCmdMsgCall)(&CDocument::OnCmdMsg), (OnCmdMsgCall)(&CCmdTarget::OnCmdMsg)};
#pragma GCC diagnostic pop
bool RoutesAsTheFramework(CCmdTarget* target, int routing) {
    return OnCmdMsgOf(target) == kFrameworkRouting[routing];
}
#else
bool RoutesAsTheFramework(CCmdTarget*, int) {
    return false;
}
#endif

// Whether the target's own routing hands the id on to the framework's of its kind untouched, as
// its class declares.
bool PassesOnUntouched(CCmdTarget* target, UINT id) {
    const AFX_OWNCOMMANDIDS answers = AfxOwnCommandIdsOf(typeid(*target));
    return answers && !answers(id);
}

} // namespace

[[gnu::noinline]] void CMainFrame::FillResolvedCommand(ResolvedCommand& kept, UINT id, CWinApp* app,
                                                       const std::type_info* appType) const {
    // The program's application, or one of a class of its own that routes as every command target.
    const bool appMapsOnly =
        AfxRoutesByMapsOnly<CNelk4App>(app) || (app && RoutesAsTheFramework(app, kTargetRouting));
    const AFX_CMDENTRIES own = FindCommandEntries(id);
    const AFX_CMDENTRIES appEntries = appMapsOnly ? app->FindCommandEntries(id) : AFX_CMDENTRIES{nullptr, nullptr};
    const bool tableOnly =
        !own.update && !own.command && (!app || appMapsOnly) && !appEntries.update && !appEntries.command;
    kept = ResolvedCommand{id, app, appType, appMapsOnly, tableOnly, own, appEntries};
}

inline const CMainFrame::ResolvedCommand& CMainFrame::ResolveCommand(UINT id) {
    CWinApp* app = AfxGetApp();
    const std::type_info* appType = app ? &typeid(*app) : nullptr;
    ResolvedCommand& kept = m_resolvedCommands[id % std::size(m_resolvedCommands)];
    if (kept.id != id || kept.app != app || kept.appType != appType) [[unlikely]]
        FillResolvedCommand(kept, id, app, appType);
    return kept;
}

namespace {

// The movie window's link of the route: 0 the window, 1 its view, 2 the view's document, 3 the
// document's template; null where there is none.
CCmdTarget* MovieLink(CMDIChildWnd* child, int link) {
    CView* view = child->GetActiveView();
    CDocument* doc = view ? view->GetDocument() : nullptr;
    CCmdTarget* const links[4] = {child, view, doc, doc ? doc->GetDocTemplate() : nullptr};
    return links[link];
}

} // namespace

[[gnu::noinline]] const CMainFrame::ResolvedMovieCommand& CMainFrame::FillResolvedMovieCommand(UINT id,
                                                                                              CMDIChildWnd* child) {
    // The movie window asks its view (which asks its document, which asks its template), its own
    // maps, then the application; the frame then its own maps, the application, the table. A
    // target that routes by the framework's way only adds its maps' entries; one with a routing
    // of its own is asked, and asks those after it in its part of the route itself.
    const ResolvedCommand& frameWay = ResolveCommand(id);
    ResolvedMovieCommand kept{id, frameWay.app, frameWay.appType};
    kept.declarations = AfxOwnCommandIdsDeclarations();
    kept.planned = !frameWay.own.update && !frameWay.own.command &&
                   (!frameWay.appMapsOnly || (!frameWay.appEntries.update && !frameWay.appEntries.command));
    const bool appOwnRouting = frameWay.app && !frameWay.appMapsOnly;
    for (int link = 0; link < 4; ++link) {
        CCmdTarget* target = MovieLink(child, link);
        if (!target)
            continue;
        kept.types[link] = &typeid(*target);
        if (kept.chainCall >= 0)
            continue;
        if (!RoutesAsTheFramework(target, link) && !PassesOnUntouched(target, id)) {
            kept.chainCall = static_cast<int8_t>(link);
            continue;
        }
        const AFX_CMDENTRIES entries = target->FindCommandEntries(id);
        kept.planned = kept.planned && !entries.update && !entries.command;
    }
    // The application is asked by the movie window's routing (within the call of a window of its
    // own), then by the frame's.
    kept.appCalls = appOwnRouting ? (kept.chainCall == 0 ? 1 : 2) : 0;
    kept.tableOnly = kept.planned && kept.chainCall < 0 && kept.appCalls == 0;
    ResolvedMovieCommand& slot = m_resolvedMovieCommands[id % std::size(m_resolvedMovieCommands)];
    slot = kept;
    return slot;
}

inline const CMainFrame::ResolvedMovieCommand& CMainFrame::ResolveMovieCommand(UINT id, CMDIChildWnd* child) {
    // The usual movie: its window, view, document and template, before the application.
    const CView* view = child->GetActiveView();
    const CDocument* doc = view ? view->GetDocument() : nullptr;
    const CDocTemplate* docTemplate = doc ? doc->GetDocTemplate() : nullptr;
    const CWinApp* app = AfxGetApp();
    const ResolvedMovieCommand& kept = m_resolvedMovieCommands[id % std::size(m_resolvedMovieCommands)];
    if (docTemplate && app && kept.id == id && kept.app == app && kept.types[0] == &typeid(*child) &&
        kept.types[1] == &typeid(*view) && kept.types[2] == &typeid(*doc) &&
        kept.types[3] == &typeid(*docTemplate) && kept.appType == &typeid(*app) &&
        kept.declarations == AfxOwnCommandIdsDeclarations()) [[likely]]
        return kept;
    return FillResolvedMovieCommand(id, child);
}

BOOL CMainFrame::RouteResolvedCommand(CMainFrame* frame, const ResolvedCommand& resolved, UINT nID, int nCode,
                                      void* pExtra) {
    // What OnCmdMsg does without a movie window and a view: the frame, the application, the table.
    const bool command = nCode == CN_COMMAND;
    if (const AFX_MSGMAP_ENTRY* own = command ? resolved.own.command : resolved.own.update)
        if (frame->DispatchCommandEntry(own, nID, pExtra, nullptr))
            return TRUE;
    if (CWinApp* app = resolved.app) {
        if (!resolved.appMapsOnly) {
            if (app->OnCmdMsg(nID, nCode, pExtra, nullptr))
                return TRUE;
        } else if (const AFX_MSGMAP_ENTRY* entry = command ? resolved.appEntries.command : resolved.appEntries.update) {
            if (app->DispatchCommandEntry(entry, nID, pExtra, nullptr))
                return TRUE;
        }
    }
    return RouteMainFrameCommand(nID, nCode, pExtra);
}

LRESULT CMainFrame::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // The menu bar sees the pull-downs' selections before the class library, and the program's
    // deactivation.
    if (message == WM_MENUSELECT)
        m_menuBar.OnMenuSelect(LOWORD(wParam), HIWORD(wParam), reinterpret_cast<HMENU>(lParam));
    else if (message == WM_ACTIVATEAPP)
        m_menuBar.OnActivateApp(static_cast<BOOL>(wParam));
    else if (message == WM_MENUCHAR) {
        // The skinned menus answer their mnemonics (entries without a text of the system's).
        LRESULT answer = 0;
        if (TN_Menu::RouteOwnerMessage(message, wParam, lParam, &answer) && answer)
            return answer;
    }
    // A command goes straight to its routing (what the window procedure below does with it): the
    // caption painter, the layout and the frame's other messages have no part in it.
    if (message == WM_COMMAND)
        return CommandProc(wParam, lParam);
    // The caption painter takes its few messages here, in place of a hook every message would
    // pass through.
    if (m_caption.Wants(message))
        return m_caption.Dispatch(message, wParam, lParam);
    return FrameWindowProc(message, wParam, lParam);
}

// Apart from WindowProc, which the frame's other messages pass through without the room a
// command's way needs.
[[gnu::noinline]] LRESULT CMainFrame::CommandProc(WPARAM wParam, LPARAM lParam) {
    // A menu or key command whose way is kept and still holds: nothing of the route is asked
    // again (only a CMainFrame itself keeps ways). Each way ends the message itself, so that this
    // part keeps nothing of its own.
    const UINT id = LOWORD(wParam);
    const KeptRoute& kept = m_keptRoutes[id % std::size(m_keptRoutes)];
    if (kept.id == id && lParam == 0 && kept.generation == AfxCommandRouteGeneration()) [[likely]] {
        if (kept.table)
            return KeptTableCommandProc(wParam);
        return KeptPlanCommandProc(wParam, kept);
    }
    return UnkeptCommandProc(wParam, lParam);
}

[[gnu::noinline]] LRESULT CMainFrame::KeptTableCommandProc(WPARAM wParam) {
    const KeptRoute& kept = m_keptRoutes[LOWORD(wParam) % std::size(m_keptRoutes)];
    return RouteTableCommand(wParam, &kept) ? 1 : DefWindowProc(WM_COMMAND, wParam, 0);
}

[[gnu::noinline]] LRESULT CMainFrame::KeptPlanCommandProc(WPARAM wParam, const KeptRoute& kept) {
    return RoutePlannedMovieCommand(wParam, kept.asked, kept.app, kept.appCalls, &kept)
               ? 1
               : DefWindowProc(WM_COMMAND, wParam, 0);
}

[[gnu::noinline]] LRESULT CMainFrame::UnkeptCommandProc(WPARAM wParam, LPARAM lParam) {
    return RouteUnkeptCommand(wParam, lParam) ? 1 : DefWindowProc(WM_COMMAND, wParam, lParam);
}

namespace {

// A kept way that ends in the table holds the table entry's handler and condition, when the id
// is the table's own.
template <class Kept> void KeepTableEntry(Kept& kept) {
    if (TMainFrameTableCommand entry{}; GetMainFrameTableCommand(kept.id, &entry)) {
        kept.tableEntry = true;
        kept.run = entry.run;
        kept.enabled = entry.enabled;
    }
}

} // namespace

inline BOOL CMainFrame::RouteUnkeptCommand(WPARAM wParam, LPARAM lParam) {
    // For exactly a CMainFrame, OnCommand's ways are taken here.
    if (typeid(*this) != typeid(CMainFrame))
        return OnCommand(wParam, lParam);
    // Taken before the way is resolved: a change while it is resolved leaves the kept way unused.
    const uint64_t generation = AfxCommandRouteGeneration();
    const UINT id = LOWORD(wParam);
    KeptRoute& kept = m_keptRoutes[id % std::size(m_keptRoutes)];
    CMDIChildWnd* planned = nullptr;
    if (TakesTableRoute(wParam, lParam, &planned)) {
        kept = KeptRoute{generation, id, true};
        KeepTableEntry(kept);
        return RouteTableCommand(wParam);
    }
    if (planned) {
        const ResolvedMovieCommand& plan = m_resolvedMovieCommands[id % std::size(m_resolvedMovieCommands)];
        CCmdTarget* const asked = plan.chainCall >= 0 ? MovieLink(planned, plan.chainCall) : nullptr;
        kept = KeptRoute{generation, id, false, false, plan.appCalls, asked, plan.app};
        KeepTableEntry(kept);
        return RoutePlannedMovieCommand(wParam, asked, plan.app, plan.appCalls);
    }
    return RouteCommand(wParam, lParam);
}

LRESULT CMainFrame::CaptionRest(void* frame, UINT message, WPARAM wParam, LPARAM lParam) {
    return static_cast<CMainFrame*>(frame)->FrameWindowProc(message, wParam, lParam);
}

LRESULT CMainFrame::FrameWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // The idle pass's update goes straight to the frame's message map: the layout has no part in
    // it.
    if (message == WM_IDLEUPDATECMDUI)
        return CMDIFrameWnd::WindowProc(message, wParam, lParam);
    // Registered messages lie at 0xC000 and above.
    if (message >= 0xC000) {
        LRESULT answer = 0;
        if (TMainFrameHelperMessageHook hook = g_helperMessageHook.load(); hook && hook(message, wParam, lParam, &answer))
            return answer;
        static const UINT helper[3] = {::RegisterWindowMessageA("CmOpenMessage"),
                                       ::RegisterWindowMessageA("CmCloseMessage"),
                                       ::RegisterWindowMessageA("CmSyncMessage")};
        for (UINT m : helper)
            if (m != 0 && message == m)
                return 0;
    }
    if (message == WM_NCPAINT && PaintBorder())
        return 0;
    // The online services' service list was updated: their menu entries are made again.
    if (message == 2069) {
        NotifyMainFrameServiceListUpdated();
        return 0;
    }
    if (message == WM_DEVICECHANGE && g_explorerHooks.deviceChange) {
        const LRESULT result = CLayoutWndTmpl<CMDIFrameWnd, CLayoutWnd>::WindowProc(message, wParam, lParam);
        g_explorerHooks.deviceChange(static_cast<UINT>(wParam), static_cast<DWORD_PTR>(lParam));
        return result;
    }
    return CLayoutWndTmpl<CMDIFrameWnd, CLayoutWnd>::WindowProc(message, wParam, lParam);
}

bool CMainFrame::PaintBorder() {
    // The caption painter draws the whole caption over what the default drawing put there: the
    // frame draws only its sizing border and its client edge, as the default does. Anything else
    // of the non-client area (a menu, scroll bars, other edges, borders of two colours) is left to
    // the default.
    if (m_caption.GetHookedWindow() != m_hWnd || ::GetMenu(m_hWnd))
        return false;
    const DWORD style = GetStyle();
    if ((style & (WS_THICKFRAME | WS_VSCROLL | WS_HSCROLL)) != WS_THICKFRAME ||
        (style & WS_CAPTION) != WS_CAPTION || (GetExStyle() & (WS_EX_STATICEDGE | WS_EX_DLGMODALFRAME)))
        return false;
    if (::GetSysColor(COLOR_ACTIVEBORDER) != ::GetSysColor(COLOR_INACTIVEBORDER))
        return false;
    CRect window;
    GetWindowRect(&window);
    CRect client;
    GetClientRect(&client);
    ClientToScreen(&client);
    client.OffsetRect(-window.left, -window.top);
    window.OffsetRect(-window.left, -window.top);
    if (window.IsRectEmpty())
        return true;
    HDC dc = ::GetWindowDC(m_hWnd);
    if (!dc)
        return true;
    const bool clientEdge = (GetExStyle() & WS_EX_CLIENTEDGE) != 0;
    const int frame = ::GetSystemMetrics(SM_CXFRAME);
    const int edge = clientEdge ? ::GetSystemMetrics(SM_CXEDGE) : 0;
    // The border is drawn once per size and colours into a picture of the window's size; a paint
    // copies its pieces, each in one pass down the rows, where drawing them anew walks the rows
    // once per line of the edges.
    const COLORREF colours[] = {::GetSysColor(COLOR_ACTIVEBORDER), ::GetSysColor(COLOR_3DLIGHT),
                                ::GetSysColor(COLOR_3DHILIGHT),    ::GetSysColor(COLOR_3DSHADOW),
                                ::GetSysColor(COLOR_3DDKSHADOW),   ::GetSysColor(COLOR_3DFACE)};
    CDC* target = CDC::FromHandle(dc);
    CDC memory;
    memory.CreateCompatibleDC(target);
    BorderPicture& cache = m_borderPicture;
    if (!cache.picture.m_hObject || cache.size != window.Size() || cache.client != client ||
        !std::equal(std::begin(colours), std::end(colours), std::begin(cache.colours))) {
        cache.picture.DeleteObject();
        if (!cache.picture.CreateCompatibleBitmap(target, window.Width(), window.Height())) {
            ::ReleaseDC(m_hWnd, dc);
            return false;
        }
        CBitmap* old = memory.SelectObject(&cache.picture);
        RECT r = window;
        ::DrawEdge(memory.m_hDC, &r, EDGE_RAISED, BF_RECT | BF_ADJUST);
        for (int i = 2; i < frame; ++i) {
            ::FrameRect(memory.m_hDC, &r, ::GetSysColorBrush(COLOR_ACTIVEBORDER));
            ::InflateRect(&r, -1, -1);
        }
        if (clientEdge) {
            CRect ring = client;
            ring.InflateRect(edge, edge);
            ::DrawEdge(memory.m_hDC, &ring, EDGE_SUNKEN, BF_RECT);
        }
        memory.SelectObject(old);
        cache.size = window.Size();
        cache.client = client;
        std::copy(std::begin(colours), std::end(colours), std::begin(cache.colours));
    }
    // The pieces around the caption, which the caption painter draws.
    const int W = window.Width(), H = window.Height();
    const int captionBottom = client.top - edge;
    const CRect pieces[] = {
        {0, 0, W, frame},                 // above the caption
        {0, frame, frame, captionBottom}, // beside it
        {W - frame, frame, W, captionBottom},
        {0, captionBottom, W, client.top},           // below it
        {0, client.top, client.left, client.bottom}, // beside the client area
        {client.right, client.top, W, client.bottom},
        {0, client.bottom, W, H}, // below it
    };
    CBitmap* old = memory.SelectObject(&cache.picture);
    for (const CRect& piece : pieces)
        if (piece.Width() > 0 && piece.Height() > 0)
            target->BitBlt(piece.left, piece.top, piece.Width(), piece.Height(), &memory, piece.left,
                           piece.top, SRCCOPY);
    memory.SelectObject(old);
    ::ReleaseDC(m_hWnd, dc);
    return true;
}

// The usual command of a menu or key: an id that only the command table takes, nothing in front of
// the frame but a movie window that passes it on untouched. Everything else goes the whole way
// (RouteCommand).
[[gnu::always_inline]] inline bool CMainFrame::TakesTableRoute(WPARAM wParam, LPARAM lParam,
                                                               CMDIChildWnd** plannedChild) {
    const UINT id = LOWORD(wParam);
    if (lParam != 0 || id == 0 || id >= AFX_IDM_FIRST_MDICHILD || InModalState() || GetActiveView())
        return false;
    CMDIChildWnd* const child = MDIGetActive();
    if (child) [[unlikely]] {
        const ResolvedMovieCommand& plan = ResolveMovieCommand(id, child);
        if (plannedChild && plan.planned && !plan.tableOnly)
            *plannedChild = child;
        return plan.tableOnly;
    }
    return ResolveCommand(id).tableOnly;
}

BOOL CMainFrame::RouteByMoviePlan(UINT id, CCmdTarget* asked, CWinApp* app, int appCalls, const KeptRoute* table) {
    // Only the movie's target with a routing of its own and the application, when it has one, are
    // asked before the table (the frame is not used: the command may destroy it, and a kept table
    // entry is copied).
    const bool keptEntry = table && table->tableEntry;
    const TMainFrameTableCommand entry = keptEntry ? TMainFrameTableCommand{table->run, table->enabled}
                                                   : TMainFrameTableCommand{nullptr, nullptr};
    return AfxRouteMenuCommand(id, [asked, app, appCalls, keptEntry, entry](UINT nID, int code, void* extra) {
        if (asked && asked->OnCmdMsg(nID, code, extra, nullptr))
            return TRUE;
        for (int i = 0; i < appCalls; ++i)
            if (app->OnCmdMsg(nID, code, extra, nullptr))
                return TRUE;
        if (keptEntry)
            return RouteMainFrameTableCommand(entry, nID, code, extra);
        return RouteMainFrameCommand(nID, code, extra);
    });
}

[[gnu::noinline]] BOOL CMainFrame::RoutePlannedMovieCommand(WPARAM wParam, CCmdTarget* asked, CWinApp* app,
                                                              int appCalls, const KeptRoute* table) {
    // A plan TakesTableRoute has found, as RouteTableCommand routes the table's commands.
    const bool outer = IsCurrentMessageMenuCommand();
    SetCurrentMessageIsMenuCommand(HIWORD(wParam) == 0);
    CommandRoute* const outerRoute = t_route;
    t_route = nullptr;
    const BOOL done = RouteByMoviePlan(LOWORD(wParam), asked, app, appCalls, table);
    t_route = outerRoute;
    SetCurrentMessageIsMenuCommand(outer);
    return done;
}

inline BOOL CMainFrame::RouteTableCommand(WPARAM wParam, const KeptRoute* kept) {
    // A command of a menu (not of a key) is counted as a menu use while it runs; the outer routing's
    // route is put back after it (the command may have destroyed the frame). A kept table entry
    // is checked and run as RouteMainFrameMenuCommand does (copied: the command may destroy the
    // frame).
    void (*const run)() = kept && kept->tableEntry ? kept->run : nullptr;
    bool (*const enabled)() = run ? kept->enabled : nullptr;
    const bool keptEntry = kept && kept->tableEntry;
    const bool outer = IsCurrentMessageMenuCommand();
    SetCurrentMessageIsMenuCommand(HIWORD(wParam) == 0);
    CommandRoute* const outerRoute = t_route;
    t_route = nullptr;
    BOOL done = TRUE;
    if (!keptEntry)
        done = RouteMainFrameMenuCommand(LOWORD(wParam));
    else if (run && (!enabled || enabled()))
        run();
    t_route = outerRoute;
    SetCurrentMessageIsMenuCommand(outer);
    return done;
}

BOOL CMainFrame::OnCommand(WPARAM wParam, LPARAM lParam) {
    // A class derived from the frame may route commands of its own: it takes the whole way.
    if (typeid(*this) == typeid(CMainFrame) && TakesTableRoute(wParam, lParam, nullptr))
        return RouteTableCommand(wParam);
    return RouteCommand(wParam, lParam);
}

const CMainFrame::ResolvedMovieCommand* CMainFrame::MoviePlan(UINT id, CMDIChildWnd* child) {
    if (!child || GetActiveView() || typeid(*this) != typeid(CMainFrame))
        return nullptr;
    const ResolvedMovieCommand& plan = ResolveMovieCommand(id, child);
    return plan.planned ? &plan : nullptr;
}

[[gnu::noinline]] BOOL CMainFrame::RouteCommand(WPARAM wParam, LPARAM lParam) {
    const UINT id = LOWORD(wParam);
    // The menu-bar buttons open their menus.
    if (lParam != 0 && HIWORD(wParam) == BN_CLICKED && id >= IDC_MENU_FILE && id <= IDC_MENU_SERVICES) {
        OpenMainMenuPullDown(id);
        return TRUE;
    }
    // A command of a menu (not of a key or a control) is counted as a menu use while it runs.
    const bool menu = lParam == 0 && HIWORD(wParam) == 0;
    const bool outer = IsCurrentMessageMenuCommand();
    SetCurrentMessageIsMenuCommand(menu);
    // A command handler may send commands of its own, or change the active movie: each routing
    // asks again, and the outer one's is put back (also when the handler destroyed the frame).
    // Commands of menus and keys are asked whether they are enabled before they run.
    CommandRoute* const outerRoute = t_route;
    BOOL done = FALSE;
    if (lParam == 0 && id != 0 && id < AFX_IDM_FIRST_MDICHILD && !InModalState()) {
        CMDIChildWnd* const child = MDIGetActive();
        if (!child && !GetActiveView() && typeid(*this) == typeid(CMainFrame)) {
            // Nothing in front of the frame: its route of the id is known (copied, because the
            // command may destroy the frame).
            const ResolvedCommand resolved = ResolveCommand(id);
            t_route = nullptr;
            done = AfxRouteMenuCommand(id, [this, &resolved](UINT nID, int code, void* extra) {
                return RouteResolvedCommand(this, resolved, nID, code, extra);
            });
        } else if (const ResolvedMovieCommand* plan = MoviePlan(id, child)) {
            // A movie window whose targets' maps hold nothing of the id.
            t_route = nullptr;
            CCmdTarget* const asked = plan->chainCall >= 0 ? MovieLink(child, plan->chainCall) : nullptr;
            done = RouteByMoviePlan(id, asked, plan->app, plan->appCalls);
        } else {
            CommandRoute route{this, child, id, AfxGetApp()};
            t_route = &route;
            done = CMDIFrameWnd::OnCommand(wParam, lParam);
        }
    } else {
        t_route = nullptr;
        done = CMDIFrameWnd::OnCommand(wParam, lParam);
    }
    t_route = outerRoute;
    SetCurrentMessageIsMenuCommand(outer);
    return done;
}

void CMainFrame::OnNewMovieWindow() {
    // The application's new-window command, which the movies' document template takes.
    if (!SendAppCommand(ID_NELK_WINDOW_NEW))
        GlobalLogPrintfOwnLevel("main frame: no document template takes the new-window command");
}

void CMainFrame::OnUpdateArrangeMovieWindows(CCmdUI* ui) {
    // The layout's rules place the movie windows in the client it places: cascaded or tiled they
    // would leave the places the screen gives them.
    ui->Enable(MDIGetActive() != nullptr && !LayoutPlacesClient());
}

HACCEL CMainFrame::GetDefaultAccelerator() {
    return GetMainFrameAccelerators();
}

namespace {

// Keys typed into an edit field are its text: the table's keys without Ctrl or Alt (Delete, Home,
// letters) are left to the field, while those with either still reach the table.
bool IsTypingIntoEdit(const MSG* msg) {
    char name[8] = {};
    if (!msg->hwnd || ::GetClassNameA(msg->hwnd, name, sizeof name) <= 0 || strcasecmp(name, "Edit") != 0)
        return false;
    return ::GetKeyState(VK_CONTROL) >= 0 && ::GetKeyState(VK_MENU) >= 0;
}

} // namespace

BOOL CMainFrame::PreTranslateMessage(MSG* pMsg) {
    // The menu bar sees the keys and clicks first (Alt alone enters its keyboard mode).
    if (m_menuBar.PreTranslateMessage(pMsg))
        return TRUE;
    if (pMsg->message >= WM_KEYFIRST && pMsg->message <= WM_KEYLAST && !IsTypingIntoEdit(pMsg)) {
        if (HACCEL keys = GetMainFrameAccelerators(); keys && ::TranslateAcceleratorA(m_hWnd, keys, pMsg))
            return TRUE;
    }
    return CMDIFrameWnd::PreTranslateMessage(pMsg);
}

BOOL CMainFrame::OpenMainMenuPullDown(UINT buttonId) {
    const UINT menuId = MainMenuOfButton(buttonId, m_screenMode == 2);
    CWnd* button = GetMenuButton(buttonId);
    if (!menuId || !button)
        return FALSE;
    m_menuBar.OpenButtonMenu(buttonId);
    CRect place;
    button->GetWindowRect(&place);
    // A button in the right half of the frame opens its menu leftwards from its right edge, so
    // that the menu stays inside the frame.
    CRect frame;
    GetWindowRect(&frame);
    const bool leftwards = place.CenterPoint().x > frame.CenterPoint().x;
    // Below the button, kept on the virtual screen.
    const int screenRight = ::GetSystemMetrics(SM_XVIRTUALSCREEN) + ::GetSystemMetrics(SM_CXVIRTUALSCREEN);
    const int screenBottom = ::GetSystemMetrics(SM_YVIRTUALSCREEN) + ::GetSystemMetrics(SM_CYVIRTUALSCREEN);
    if (place.left > screenRight - 20)
        place.OffsetRect(screenRight - 20 - place.left, 0);
    if (place.bottom > screenBottom - 20)
        place.OffsetRect(0, screenBottom - 20 - place.bottom);
    BOOL shown = FALSE;
    {
        TN_Menu menu;
        if (BuildSkinnedMenu(menu, menuId, TNM_MAIN_PULLDOWN) && ::GetMenuItemCount(menu.m_hMenu) > 0) {
            m_menuBar.SetOpenPullDown(menu.m_hMenu);
            button->SendMessage(BM_SETSTATE, TRUE, 0);
            const LONG x = leftwards ? place.right : place.left;
            shown = menu.TrackPopupMenu(leftwards ? TPM_RIGHTALIGN : 0, x, place.bottom, this);
            // The button may have gone while its pull-down was open.
            if (GetMenuButton(buttonId) == button && button->m_hWnd)
                button->SendMessage(BM_SETSTATE, FALSE, 0);
        }
    }
    // The keys go back to the movie (or the frame), as after a menu bar.
    if (CMDIChildWnd* child = MDIGetActive())
        child->SetFocus();
    else
        SetFocus();
    // The next button's pull-down opens when the keys or the mouse moved on meanwhile.
    m_menuBar.OpenButtonMenu(0);
    return shown;
}

// ---- Info line and progress ----

void CMainFrame::SetInfoText(const char* text, bool force) {
    if (m_infoLocked && !force)
        return;
    const CString next = text ? text : "";
    if (next == m_infoText)
        return;
    m_infoText = next;
    if (m_status.m_hWnd)
        m_status.SetText(m_infoText, 0, 0);
}

CString CMainFrame::GetInfoText() const {
    return m_infoText;
}

void CMainFrame::LockInfoText(bool lock) {
    m_infoLocked = lock;
}

void CMainFrame::ShowProgress(bool running, int barPixels, const char* text) {
    if (!m_progress.m_hWnd)
        return;
    if (!running) {
        if (m_progressShown)
            m_progress.ShowWindow(SW_HIDE);
        m_progressShown = false;
        m_progressPixels = -1;
        return;
    }
    if (text)
        SetInfoText(text, true);
    if (barPixels == m_progressPixels && m_progressShown)
        return;
    m_progressPixels = barPixels;
    m_progress.SetPos(barPixels);
    if (!m_progressShown)
        m_progress.ShowWindow(SW_SHOWNA);
    m_progressShown = true;
    ++m_progressRedraws;
}

bool CMainFrame::IsProgressShown() const {
    return m_progressShown;
}

void CMainFrame::OnUpdateFrameTitle(BOOL) {
    // The program's name, then the current movie's.
    CString title = "Movanto";
    if (g_titleHook) {
        if (const std::string text = g_titleHook(); !text.empty()) {
            title += " - ";
            title += text.c_str();
        }
    } else if (ProjektInfo* current = GetCurrentArrangement(); current && current->pi_FileName[0]) {
        title += " - ";
        title += current->pi_FileName;
    }
    CString shown;
    GetWindowText(shown);
    if (shown != title)
        SetWindowText(title);
}

void CMainFrame::SetScreenMode(int mode) {
    if (mode < 0 || mode > 2)
        mode = 1;
    m_screenMode = mode;
    const TMainFrameToolBarHooks* hooks = g_toolBarHooks.load();
    if (hooks && m_toolBar)
        hooks->setScreenMode(m_toolBar, mode);
    MarkScreenTabs();
}

void CMainFrame::MarkScreenTabs() {
    // The tool bar's tab of the screen shown stands pressed.
    if (!m_toolBar || !m_toolBar->GetSafeHwnd())
        return;
    ::EnumChildWindows(
        m_toolBar->m_hWnd,
        [](HWND child, LPARAM shown) -> BOOL {
            const int id = ::GetDlgCtrlID(child);
            if (id >= int(ID_MAINFRAME_IMPORT_TAB) && id <= int(ID_MAINFRAME_BURN_TAB))
                if (auto* tab = dynamic_cast<CWOX_UniButton*>(CWnd::FromHandlePermanent(child)))
                    tab->SetCheck(id - int(ID_MAINFRAME_IMPORT_TAB) == int(shown));
            return TRUE;
        },
        LPARAM(m_screenMode));
}

// ---- Timers and messages ----

void CMainFrame::OnTimer(UINT_PTR id) {
    // The menu bar follows the arrow keys and the mouse on every tick but the file preview's,
    // while the program is active.
    if (id != kMainFramePreviewTimer && ::GetActiveWindow() != nullptr)
        m_menuBar.Poll();
    // Every tick moves the shuttle.
    GetTransportShuttle().Step();
    ++m_shuttleSteps;
    if (id == kMainFramePlayTimer) {
        if (IsPlayingFlagSet()) {
            PrepCacheFrame(&PlayUnits[0]);
            ++m_playSteps;
        }
    } else if (id == kMainFramePreviewTimer) {
        StepVideoFilePreview();
        ++m_previewSteps;
    } else if (id == kMainFrameRecorderTimer) {
        if (MainFrameDueRecordingHook due = g_dueRecordingHook.load(); due && due(false)) {
            KillTimer(kMainFrameRecorderTimer);
            due(true);
            SetTimer(kMainFrameRecorderTimer, kMainFrameRecorderMillis, nullptr);
        }
        // Due timer recordings and the recorder window come with the TV recorder; then the
        // capture engine restarts the active recorder's status timers.
        if (MainFrameRecorderStepHook hook = g_recorderStepHook.load())
            hook(0, 0);
    }
}

void CMainFrame::OnEnterIdle(UINT why, CWnd* who) {
    CMDIFrameWnd::OnEnterIdle(why, who);
    // A modal dialog's loop is idle: the outside checks are served there too.
    if (why == MSGF_DIALOGBOX)
        ServeCheckRequestsInModalLoop();
}

LRESULT CMainFrame::OnWaveOutDone(WPARAM wParam, LPARAM lParam) {
    ::OnWaveOutDone(reinterpret_cast<HWAVEOUT>(wParam), reinterpret_cast<WAVEHDR*>(lParam));
    return 0;
}

LRESULT CMainFrame::OnWaveInData(WPARAM wParam, LPARAM lParam) {
    if (TMainFrameWaveInHook hook = g_waveInHook.load())
        return hook(wParam, lParam);
    return 0;
}

LRESULT CMainFrame::OnPlayEnded(WPARAM, LPARAM) {
    // The end of the mixed data came back: the unit is released at the next idle time.
    RunIdleWork();
    return 0;
}

LRESULT CMainFrame::OnOfflineProgress(WPARAM, LPARAM) {
    return 0;
}

LRESULT CMainFrame::OnPreviewState(WPARAM, LPARAM) {
    MSG copy;
    while (PeekMessageKeepingQuit(&copy, m_hWnd, WM_MAINFRAME_PREVIEW_STATE, WM_MAINFRAME_PREVIEW_STATE)) {
    }
    ++m_previewStates;
    if (CWinApp* app = AfxGetApp())
        app->OnIdle(0);
    return 0;
}

LRESULT CMainFrame::OnCacheBeep(WPARAM wParam, LPARAM lParam) {
    if (wParam == 1000 && lParam == 100)
        ::MessageBeep(MB_OK);
    return 0;
}

LRESULT CMainFrame::OnRequesterFlex(WPARAM wParam, LPARAM lParam) {
    LRESULT result = -1;
    HandleRequesterMessage(WM_USER + 23, wParam, lParam, &result);
    return result;
}

LRESULT CMainFrame::OnRequesterWox(WPARAM wParam, LPARAM lParam) {
    LRESULT result = 0;
    HandleRequesterMessage(WM_USER + 26, wParam, lParam, &result);
    return result;
}

LRESULT CMainFrame::OnOpenPath(WPARAM, LPARAM lParam) {
    const char* path = reinterpret_cast<const char*>(lParam);
    if (!path || !*path)
        return 0;
    if (!g_discHooks.openPath || !g_discHooks.openPath(path))
        OpenProjectFileForStartUp(path);
    RegisterMainFrameMenus();
    return 0;
}

LRESULT CMainFrame::OnProjectBackup(WPARAM path, LPARAM zip) {
    // Without the disc host there is no backup: it did not succeed.
    return g_discHooks.projectBackup ? g_discHooks.projectBackup(path, zip) : 1;
}

LRESULT CMainFrame::OnDiscSpace(WPARAM kind, LPARAM capacityMiB) {
    if (g_discHooks.discSpaceNotice)
        g_discHooks.discSpaceNotice(kind, capacityMiB);
    return 0;
}

LRESULT CMainFrame::OnOwnerAbsent(WPARAM, LPARAM) {
    return 0;
}

LRESULT CMainFrame::OnRunUpdater(WPARAM, LPARAM) {
    if (TMainFrameUpdaterHook hook = g_updaterHook.load())
        hook();
    return 0;
}

LRESULT CMainFrame::OnPluginError(WPARAM kind, LPARAM code) {
    if (kind == 1)
        if (MainFramePluginErrorHook hook = g_pluginErrorHook.load())
            hook(static_cast<int32_t>(code));
    return 0;
}

LRESULT CMainFrame::OnConnectorNotice(WPARAM connector, LPARAM flags) {
    if (MainFrameConnectorHook hook = g_connectorHook.load())
        return hook(reinterpret_cast<void*>(connector), static_cast<uint32_t>(flags));
    return 0;
}

BOOL CMainFrame::OnQueryEndSession() {
    if (g_discHooks.sessionEnds)
        g_discHooks.sessionEnds();
    return AfxGetApp() ? AfxGetApp()->SaveAllModified() : TRUE;
}

// ---- Shut-down ----

void CMainFrame::OnClose() {
    CloseMainFrame();
}

void CMainFrame::StartUpDone() {
    m_startUpDone = true;
    if (m_closeAsked) {
        m_closeAsked = false;
        PostMessage(WM_CLOSE);
    }
}

bool CMainFrame::CloseMainFrame() {
    if (m_closing)
        return false;
    if (!m_startUpDone) {
        // Closed during the start-up: once it has ended.
        m_closeAsked = true;
        return false;
    }
    // The frame's place and the screen shown are kept first, whatever the close decides then:
    // the next start shows them (the screen is written with the settings at the exit).
    WINDOWPLACEMENT place{};
    place.length = sizeof place;
    if (GetWindowPlacement(&place))
        WriteMainFramePlacement({place.rcNormalPosition, IsZoomed() != FALSE});
    ProgramValues.pv_InitialTab = m_screenMode;
    if (IsPlayingFlagSet()) {
        GlobalLogPrintfOwnLevel("main frame: not closed while playing");
        ::MessageBeep(MB_ICONEXCLAMATION);
        return false;
    }
    m_closing = true;
    if (g_shutDownHook)
        g_shutDownHook();
    CWinApp* app = AfxGetApp();
    if (app && !app->SaveAllModified()) {
        m_closing = false;
        return false;
    }
    CloseToolWindows();
    WriteLastOpenProjects();
    ShowWindow(SW_HIDE);
    if (app)
        app->CloseAllDocuments(FALSE);
    // The uses counted while the program ran are added to the stored totals now; the exit then
    // adds only what is counted after this.
    if (CUsageCounters* counters = GetUsageCounters(); counters && counters->WriteAll())
        counters->Clear();
    DestroyWindow();
    return true;
}

void CMainFrame::CloseToolWindows() {
    ::EnumWindows(CollectOwned, reinterpret_cast<LPARAM>(this));
}

void CMainFrame::WriteLastOpenProjects() {
    CWinApp* app = AfxGetApp();
    if (!app)
        return;
    CNelk4App::ClearSettingSection("LastOpenProjects");
    int n = 0;
    POSITION t = app->GetFirstDocTemplatePosition();
    while (t) {
        CDocTemplate* docTemplate = app->GetNextDocTemplate(t);
        POSITION d = docTemplate ? docTemplate->GetFirstDocPosition() : nullptr;
        while (d) {
            CDocument* doc = docTemplate->GetNextDoc(d);
            if (!doc || doc->GetPathName().IsEmpty())
                continue;
            char key[24];
            std::snprintf(key, sizeof key, "Project%d", ++n);
            CNelk4App::WriteSettingString("LastOpenProjects", key, doc->GetPathName());
        }
    }
}

void CMainFrame::OnDestroy() {
    KillTimer(kMainFramePlayTimer);
    KillTimer(kMainFramePreviewTimer);
    KillTimer(kMainFrameRecorderTimer);
    RemoveIdleTask(m_idleTask);
    RemoveIdleBlocker(m_idleBlocker);
    m_idleTask = m_idleBlocker = 0;
    SetMainFrameWindowActions(nullptr);
    if (GetMainFrameDuties() == &kDuties)
        SetMainFrameDuties(nullptr);
    SetMainFrameInfoTextHandler(nullptr);
    SetStatusProgressPainter(nullptr);
    if (m_toolTip.m_hWnd)
        m_toolTip.DestroyWindow();
    if (const TMainFrameToolBarHooks* hooks = g_toolBarHooks.load(); hooks && m_toolBar)
        hooks->destroy(m_toolBar);
    m_toolBar = nullptr;
    if (g_explorerHooks.destroyWindow)
        g_explorerHooks.destroyWindow();
    UnregisterLayoutWindow();
    CMDIFrameWnd::OnDestroy();
    if (GetMainFrameHwnd() == m_hWnd)
        SetMainFrameHwnd(nullptr);
}

void CMainFrame::PostNcDestroy() {
    if (g_frame == this)
        g_frame = nullptr;
    CMDIFrameWnd::PostNcDestroy();
}
