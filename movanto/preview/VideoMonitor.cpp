/*
 * Runs the video monitor window: a skinned frame around a child preview that shows the current
 * arrangement. m_borders ties it together: the video rectangle is the client area less these
 * borders, and drawing, hit tests, resizing and placing the child all work from it. Window
 * messages enter through WindowProc and go on to handlers for mouse, slider, command, tooltip and
 * size. Full screen swaps the borders and window style and restores them on return. Free functions
 * reach the window through g_monitor and check it for null, and RegisterVideoMonitorAnswers hands
 * such functions to the transport and dialog layers as callbacks.
 */
#include "preview/VideoMonitor.h"

#include "audio/Playback.h"
#include "audio/TransportCommands.h"
#include "audio/TransportServices.h"
#include "audio/TransportState.h"
#include "audio/VideoClock.h"
#include "audio/samples/PlaybackState.h"
#include "shell/AppObject.h"
#include "core/ServiceSeams.h"
#include "dialogs/ProjectDialogServices.h"
#include "frames/DisplayGeometry.h"
#include "frames/PreviewGeometry.h"
#include "layout/LayoutAccess.h"
#include "layout/LayoutTypes.h"
#include "layout/ScreenLayoutManager.h"
#include "model/records/ProjektInfo.h"
#include "preview/VideoModeOwner.h"
#include "shell/MainFrameApp.h"
#include "core/ProgramOptionBits.h"

#include <win32/dialog.h>
#include <win32/menutemplate.h>

#include <mmsystem.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

IMPLEMENT_DYNAMIC(CGraphics, CWOXRuvi_BeautyDialog)

namespace {

// The constructor sets this and the destructor clears it, so it is null whenever no monitor
// exists. The callbacks read it at call time rather than keep a pointer.
CGraphics* g_monitor = nullptr;
// Entries may be null in both hook tables, so each one is tested before it is called.
TMonitorViewHooks g_viewHooks{}; // set at start-up
TMonitorToolHooks g_toolHooks{}; // set at start-up
std::string g_skinFile;          // GUI thread only

constexpr char kPreviewClass[] = "WoxVideoMonitorArea";


// The dialog template names this class for its preview control, and Windows cannot create a dialog
// whose control class is unknown. The lookup first keeps a second call from registering the class
// again.
void RegisterPreviewClass() {
    WNDCLASSA existing{};
    if (GetClassInfoA(GetModuleHandleA(nullptr), kPreviewClass, &existing))
        return;
    WNDCLASSA wc{};
    // Without CS_DBLCLKS Windows sends a second button-down in place of WM_LBUTTONDBLCLK.
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    wc.lpszClassName = kPreviewClass;
    RegisterClassA(&wc);
}

void RegisterPopupMenu() {
    win32::MenuTemplate menu;
    // The entries sit one level down, inside a popup item, because TrackPopupMenu needs a popup
    // menu and not a menu bar. OnContextMenu fetches this level with GetSubMenu(menu, 0).
    win32::MenuItemTemplate popup;
    popup.text = "POPUP_VIDEODLG";
    popup.popup.push_back({"Afficher le contrôle de transport", ID_MONITOR_SHOW_TRANSPORT, 0, {}});
    popup.popup.push_back({"Moniteur vidéo plein écran", ID_MONITOR_FULL_SCREEN, 0, {}});
    menu.items.push_back(popup);
    win32::RegisterMenuTemplate(IDR_POPUP_VIDEODLG, menu);
}

// The play state the monitor's moves and sizes stop: the arrangement shown, or the current one.
void StopPlaybackKeepingMarker() {
    if (IsPlaying(nullptr, 0))
        StopPlaybackAndSetMarker(GetCurrentVIP(), 0);
}

// The frame size of the arrangement rounded to even sizes, fitted into the rectangle: centred at
// its own size when it fits, else the largest centred rectangle of its aspect.
RECT FitFrameInto(const RECT& area, const ProjektInfo* vip) {
    // With no arrangement, or a frame or area without size, the whole area is the answer, which
    // also keeps zero sizes out of the divisions below.
    if (!vip || vip->pi_Res[0] <= 0 || vip->pi_Res[1] <= 0 || RectWidth(area) <= 0 || RectHeight(area) <= 0)
        return area;
    // Clearing the lowest bit rounds down to even: 1921 x 1081 becomes 1920 x 1080.
    const LONG fw = vip->pi_Res[0] & ~1, fh = vip->pi_Res[1] & ~1;
    LONG w = fw, h = fh;
    if (w > RectWidth(area) || h > RectHeight(area)) {
        // The smaller ratio wins so that both sides fit. For 1920 x 1080 in an area of 960 x 800
        // the ratios are 0.5 and about 0.74, which gives 960 x 540, placed 130 pixels below the
        // area's top. Frames that already fit are not enlarged.
        const double scale = std::min(double(RectWidth(area)) / fw, double(RectHeight(area)) / fh);
        w = std::max<LONG>(1, static_cast<LONG>(std::floor(fw * scale)));
        h = std::max<LONG>(1, static_cast<LONG>(std::floor(fh * scale)));
    }
    const LONG left = area.left + (RectWidth(area) - w) / 2, top = area.top + (RectHeight(area) - h) / 2;
    return RECT{left, top, left + w, top + h};
}

// How far the window rectangle reaches beyond the client rectangle on each side.
RECT NonClientEdges(HWND window) {
    // Both corners are compared in screen coordinates. A window at 100,100 to 520,440 whose client
    // area starts at 108,131 and measures 404 x 301 gives the edges 8, 31, 8, 8.
    RECT outer{}, client{};
    ::GetWindowRect(window, &outer);
    ::GetClientRect(window, &client);
    POINT origin{0, 0};
    ::ClientToScreen(window, &origin);
    return RECT{std::abs(origin.x - outer.left), std::abs(origin.y - outer.top),
                std::abs(outer.right - (origin.x + client.right)), std::abs(outer.bottom - (origin.y + client.bottom))};
}

} // namespace

void SetMonitorViewHooks(const TMonitorViewHooks* hooks) {
    NoteServiceSeam("SetMonitorViewHooks", hooks != nullptr);
    // The table is copied, so the caller's struct need not outlive the call. Null puts back an
    // empty table, which switches the optional calls off.
    g_viewHooks = hooks ? *hooks : TMonitorViewHooks{};
    NoteServiceTable("SetMonitorViewHooks", &g_viewHooks);
}

void SetMonitorMouseToolHooks(const TMonitorToolHooks* hooks) {
    NoteServiceSeam("SetMonitorMouseToolHooks", hooks != nullptr);
    g_toolHooks = hooks ? *hooks : TMonitorToolHooks{};
    NoteServiceTable("SetMonitorMouseToolHooks", &g_toolHooks);
}

VideoMonitorSettings& MonitorSettings() {
    // One instance for the whole program, built at the first call. Callers get a reference, so a
    // change is seen by the next drawing or full-screen switch.
    static VideoMonitorSettings settings;
    return settings;
}

void LoadVideoMonitorSettings() {
    VideoMonitorSettings& settings = MonitorSettings();
    // Both switches default to on when the setting is absent, and a value other than 0 counts as
    // on. The full-screen video mode is not kept in this struct but handed to its own setter.
    settings.showControlsForMaximized =
        CNelk4App::ReadSettingInt("Video", "DDrawShowControlsForMaximized", 1) != 0;
    settings.stretchForMaximized = CNelk4App::ReadSettingInt("Video", "DDrawStretchForMaximized", 1) != 0;
    SetFullScreenVideoModeSetting(
        CNelk4App::ReadSettingInt("Video", "VideoOptimizationModeFullscreen", VIDEO_MODE_DSHOW_VMR9));
}

void SetVideoMonitorSkinFile(const char* path) {
    g_skinFile = path ? path : "";
}

std::string GetVideoMonitorSkinFile() {
    // A file set explicitly goes before the default bitmap in the skin folder. SkinBitmap compares
    // this name at each use, so a new skin is picked up at the next drawing.
    if (!g_skinFile.empty())
        return g_skinFile;
    return CWOXRuvi_BeautyDialog::ResolveSkinFolder(nullptr) + "videomonitor.bmp";
}

// ---- CGraphics ----

void CGraphics::RegisterTemplate() {
    // Runs its body once per process, however many monitors are constructed.
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    RegisterPreviewClass();
    RegisterPopupMenu();
    win32::DialogTemplate t;
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
    t.cx = 262;
    t.cy = 232;
    t.caption = "Moniteur vidéo";
    // Positions are in dialog units. They matter only until OnInitDialog calls
    // PlacePreviewMonitor, which moves the child to the rectangle inside the borders.
    t.AddItem(kPreviewClass, "", WS_VISIBLE, IDC_VIDEO_MONITOR_AREA, 4, 2, 254, 188);
    win32::RegisterDialogTemplate(IDD_VIDEO_MONITOR, t);
}

CGraphics::CGraphics() : CWOXRuvi_BeautyDialog(IDD_VIDEO_MONITOR) {
    m_creationTime = timeGetTime();
    // The newest monitor becomes the one the program-wide functions use.
    g_monitor = this;
    // The template has to be registered before the window is created from its id, so the
    // constructor sees to it.
    RegisterTemplate();
}

CGraphics::~CGraphics() {
    // The preview object is owned here. Its window goes first, while the object that handles its
    // messages is still alive.
    if (m_preview) {
        if (m_preview->GetSafeHwnd())
            m_preview->DestroyWindow();
        delete m_preview;
        m_preview = nullptr;
    }
    // Cleared only if it still points here, so that an older monitor going away does not hide a
    // newer one.
    if (g_monitor == this)
        g_monitor = nullptr;
}

ProjektInfo* CGraphics::GetVIP() {
    return GetCurrentVIP();
}

bool CGraphics::CreatePreviewMonitor(int flags) {
    // A second call keeps the existing preview and ignores the new flags.
    if (m_preview)
        return true;
    // The non-throwing form turns a lack of memory into a false return. The other methods cope
    // with a null m_preview by testing it first.
    m_preview = new (std::nothrow) CGraphicsPreviewMonitor(flags);
    if (!m_preview)
        return false;
    m_preview->SetCreationPolicy(PREVIEW_CREATE_AT_ONCE);
    m_preview->SetTrackerStyleEx(1, 1, 1, 7, RGB(255, 134, 51));
    m_preview->SetTrackerMode(TRACKER_MODE_RUBBER_BAND);
    return true;
}

void CGraphics::DoDataExchange(CDataExchange* dx) {
    CWOXRuvi_BeautyDialog::DoDataExchange(dx);
    // The preview object is bound to the placeholder control only while it has no window, so a
    // later data exchange does not attach it twice.
    if (m_preview && !m_preview->GetSafeHwnd() && GetDlgItem(IDC_VIDEO_MONITOR_AREA))
        DDX_Control(dx, IDC_VIDEO_MONITOR_AREA, *m_preview);
}

BOOL CGraphics::OnInitDialog() {
    // Must come before the data exchange, since DoDataExchange skips the binding when m_preview is
    // null.
    CreatePreviewMonitor(0);
    CWOXRuvi_BeautyDialog::OnInitDialog();
    ModifyStyle(0, WS_CLIPCHILDREN);
    // The tracker works in the child's client area, known once the child has its window.
    if (m_preview && m_preview->GetSafeHwnd())
        m_preview->SetTrackerMode(m_preview->GetTrackerMode());
    // The child gets its final place before the caption and the first frame are produced.
    PlacePreviewMonitor();
    UpdateCaption();
    RepaintCurrentFrame();
    if (ProgramOptionWord & PROGRAM_OPTION_TOOLTIPS)
        EnableToolTips(TRUE);
    return FALSE; // the monitor takes no focus when it opens
}

void CGraphics::PostNcDestroy() {
    // A stand-alone monitor frees itself with its window; the docked one is deleted by its owner.
    CWOXRuvi_BeautyDialog::PostNcDestroy();
}

void CGraphics::GetVideoRect(RECT* out, const RECT* rect) const {
    if (!out)
        return;
    // The input is a client rectangle, by default the window's own. A client area of 400 x 300
    // with borders 10, 10, 10, 40 gives 10,10 to 390,260.
    RECT r{};
    if (rect)
        r = *rect;
    else if (m_hWnd)
        ::GetClientRect(m_hWnd, &r);
    r.left += m_borders.left;
    r.top += m_borders.top;
    r.right -= m_borders.right;
    r.bottom -= m_borders.bottom;
    // A window smaller than its borders yields an empty rectangle instead of one turned inside
    // out, so widths and heights never go negative here.
    if (r.right < r.left)
        r.right = r.left;
    if (r.bottom < r.top)
        r.bottom = r.top;
    *out = r;
}

void CGraphics::VideoRectToFrameRect(RECT* out, const RECT& rect) const {
    // The reverse of GetVideoRect: it grows the video rectangle by the borders. It does not
    // restore what GetVideoRect cut off by clamping.
    if (!out)
        return;
    *out = RECT{rect.left - m_borders.left, rect.top - m_borders.top, rect.right + m_borders.right,
                rect.bottom + m_borders.bottom};
}

void CGraphics::WindowRectToVideoRect(RECT* rect) const {
    if (!rect || !m_hWnd)
        return;
    // Both conversions work on outer window rectangles, so the caption and frame count as well as
    // the borders. With edges 8, 31, 8, 8 and borders 10, 10, 10, 40, a window at 100,100 to
    // 520,440 has its video at 118,141 to 502,392. Nothing is clamped.
    const RECT e = NonClientEdges(m_hWnd);
    rect->left += e.left + m_borders.left;
    rect->top += e.top + m_borders.top;
    rect->right -= e.right + m_borders.right;
    rect->bottom -= e.bottom + m_borders.bottom;
}

void CGraphics::VideoRectToWindowRect(RECT* rect) const {
    if (!rect || !m_hWnd)
        return;
    // Exactly undoes WindowRectToVideoRect as long as the window style and borders have not
    // changed in between.
    const RECT e = NonClientEdges(m_hWnd);
    rect->left -= e.left + m_borders.left;
    rect->top -= e.top + m_borders.top;
    rect->right += e.right + m_borders.right;
    rect->bottom += e.bottom + m_borders.bottom;
}

SIZE CGraphics::GetVideoAreaSize() const {
    RECT r{};
    GetVideoRect(&r, nullptr);
    return SIZE{RectWidth(r), RectHeight(r)};
}

bool CGraphics::SetVideoAreaSize(int width, int height) {
    // Refused in full screen, where the display and not the caller decides the size.
    if (!m_hWnd || width <= 0 || height <= 0 || m_fullScreen)
        return false;
    RECT window{};
    ::GetWindowRect(m_hWnd, &window);
    const SIZE now = GetVideoAreaSize();
    // Only the difference is applied, so frame and borders need not be known here. A 420 x 340
    // window with a 400 x 300 video area, asked for 640 x 480, becomes 660 x 520.
    const int cx = RectWidth(window) + (width - now.cx), cy = RectHeight(window) + (height - now.cy);
    ::SetWindowPos(m_hWnd, nullptr, 0, 0, cx, cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    return true;
}

void CGraphics::GetPreviewMonitorClientRect(RECT* out) const {
    if (!out)
        return;
    *out = RECT{};
    if (m_preview && m_preview->GetSafeHwnd())
        ::GetClientRect(m_preview->m_hWnd, out);
}

double CGraphics::SetTrackerAspectRatio(double ratio) {
    // Without a tracker the answer is the lowest finite double, a value no real ratio takes, so
    // callers can tell it from a result.
    if (!m_preview || !m_preview->GetTracker())
        return -1.7976931348623157e308;
    return m_preview->SetTrackerAspectRatio(ratio);
}

bool CGraphics::CreateMonitorCompatibleDC(CDC& dc) {
    if (!m_preview || !m_preview->GetSafeHwnd())
        return false;
    // The window's DC serves only as the pattern and is given back at once. The memory DC is
    // independent of it and passes to the caller's CDC.
    HDC own = ::GetDC(m_preview->m_hWnd);
    HDC memory = ::CreateCompatibleDC(own);
    ::ReleaseDC(m_preview->m_hWnd, own);
    return memory && dc.Attach(memory);
}

bool CGraphics::CreateMonitorCompatibleBitmap(CBitmap& bitmap, SIZE size) {
    if (!m_preview || !m_preview->GetSafeHwnd())
        return false;
    // The bitmap is made from the window's DC and not from a memory DC: a fresh memory DC holds a
    // monochrome bitmap, and a bitmap compatible with it would be monochrome too.
    HDC own = ::GetDC(m_preview->m_hWnd);
    HBITMAP b = ::CreateCompatibleBitmap(own, size.cx, size.cy);
    ::ReleaseDC(m_preview->m_hWnd, own);
    return b && bitmap.Attach(b);
}

void CGraphics::UpdateCaption() {
    if (!m_hWnd)
        return;
    // The size shown is that of the video area, not of the window, as in "(640 x 360)" after the
    // caption text. It has to be refreshed after each size change.
    const SIZE size = GetVideoAreaSize();
    char text[512];
    std::snprintf(text, sizeof text, "%s (%ld x %ld)", m_captionText.c_str(), static_cast<long>(size.cx),
                  static_cast<long>(size.cy));
    ::SetWindowTextA(m_hWnd, text);
}

void CGraphics::PlacePreviewMonitor() {
    if (!m_preview || !m_preview->GetSafeHwnd())
        return;
    // The child covers exactly the area inside m_borders. Code that changes the borders has to
    // call this afterwards, or the child stays at its old place.
    RECT r{};
    GetVideoRect(&r, nullptr);
    ::MoveWindow(m_preview->m_hWnd, r.left, r.top, RectWidth(r), RectHeight(r), TRUE);
}

void CGraphics::RepaintCurrentFrame() {
    // With an arrangement its frame is drawn anew. Without one the child is only invalidated, so
    // that it erases itself.
    if (ProjektInfo* vip = GetVIP())
        RedrawCurrentFrame(vip);
    else if (m_preview && m_preview->GetSafeHwnd())
        ::InvalidateRect(m_preview->m_hWnd, nullptr, TRUE);
}

HBITMAP CGraphics::SkinBitmap(SIZE* size) const {
    // The bitmap is cached for the whole process and belongs to this function: callers must not
    // delete it. A handle from an earlier call becomes invalid once the skin file name changes.
    static std::string loadedFile;
    static HBITMAP loaded = nullptr;
    const std::string file = GetVideoMonitorSkinFile();
    if (file != loadedFile) {
        if (loaded)
            ::DeleteObject(loaded);
        loaded = reinterpret_cast<HBITMAP>(::LoadImageA(nullptr, file.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE));
        // The name is stored even when loading fails, so a missing file is tried once and not at
        // each repaint. Null is returned until another name is set.
        loadedFile = file;
    }
    if (loaded && size) {
        BITMAP info{};
        ::GetObjectA(loaded, sizeof info, &info);
        *size = SIZE{info.bmWidth, info.bmHeight};
    }
    return loaded;
}

void CGraphics::DrawFrame(HBITMAP skin, CDC* dc, int skinWidth, int skinHeight, bool useNormalBorders,
                          bool useNormalBordersForFullScreen) {
    if (!skin || !dc || !m_hWnd)
        return;
    HDC target = dc->GetSafeHdc();
    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    // Here d holds the borders in the window and s those in the skin bitmap. They differ in full
    // screen, where the parts are stretched from s to d.
    const MonitorBorders d = (useNormalBorders || (m_fullScreen && useNormalBordersForFullScreen))
                                 ? m_normalBorders
                                 : m_borders;
    // The skin is drawn for the normal borders; the screen's bottom part keeps that height.
    const MonitorBorders s = m_normalBorders;
    const int W = RectWidth(client), H = RectHeight(client);
    HDC source = ::CreateCompatibleDC(target);
    // The skin is the shared cached bitmap, so it is selected out again before the DC is deleted.
    // Left selected, it could not be used in another DC.
    HGDIOBJ old = ::SelectObject(source, skin);
    const int oldMode = ::SetStretchBltMode(target, HALFTONE);
    auto part = [&](int dx, int dy, int dw, int dh, int sx, int sy, int sw, int sh) {
        // Parts without size are skipped. A negative size would not fail but make StretchBlt
        // mirror the image.
        if (dw <= 0 || dh <= 0 || sw <= 0 || sh <= 0)
            return;
        ::StretchBlt(target, dx, dy, dw, dh, source, sx, sy, sw, sh, SRCCOPY);
    };
    // The stretchable middle of the skin. A skin 100 wide with side borders of 10 has a middle of
    // 80, which in a 400 wide window with the same borders is stretched to 380.
    const int midW = skinWidth - s.left - s.right, midH = skinHeight - s.top - s.bottom;
    // Corners at their size.
    part(0, 0, d.left, d.top, 0, 0, s.left, s.top);
    part(W - d.right, 0, d.right, d.top, skinWidth - s.right, 0, s.right, s.top);
    part(0, H - d.bottom, d.left, d.bottom, 0, skinHeight - s.bottom, s.left, s.bottom);
    part(W - d.right, H - d.bottom, d.right, d.bottom, skinWidth - s.right, skinHeight - s.bottom, s.right,
         s.bottom);
    // Edges stretched along the window.
    part(d.left, 0, W - d.left - d.right, d.top, s.left, 0, midW, s.top);
    part(d.left, H - d.bottom, W - d.left - d.right, d.bottom, s.left, skinHeight - s.bottom, midW, s.bottom);
    part(0, d.top, d.left, H - d.top - d.bottom, 0, s.top, s.left, midH);
    part(W - d.right, d.top, d.right, H - d.top - d.bottom, skinWidth - s.right, s.top, s.right, midH);
    ::SetStretchBltMode(target, oldMode);
    ::SelectObject(source, old);
    ::DeleteDC(source);
    // The video area only where the clip box reaches it (the child covers it otherwise).
    RECT video{d.left, d.top, W - d.right, H - d.bottom}, clip{}, fill{};
    if (::GetClipBox(target, &clip) != NULLREGION && ::IntersectRect(&fill, &video, &clip))
        ::FillRect(target, &fill, static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH)));
}

void CGraphics::DrawBackground(CDC* dc) {
    SIZE size{};
    HBITMAP skin = SkinBitmap(&size);
    if (!skin || !dc)
        return;
    // The visible children are cut out of the clip region first, so the frame and the black fill
    // do not paint over the preview and the controls.
    ExcludeVisibleChildren(m_hWnd, dc->GetSafeHdc());
    // DrawFrame reads m_borders, so the drawing borders are put in for this one call and taken
    // back at the end. Leaving early between the two would misplace the video.
    const MonitorBorders saved = m_borders;
    const VideoMonitorSettings& settings = MonitorSettings();
    // Without stretching, the full-screen m_borders include the black bars around the fitted
    // frame, and the skin would be stretched across them. With the normal borders the skin keeps
    // its size and DrawFrame's black fill covers the bars. With the controls hidden the borders
    // are zero and the whole area is black.
    if (m_fullScreen && !settings.stretchForMaximized) {
        if (settings.showControlsForMaximized) {
            m_borders = m_normalBorders;
            // A bar height of 0 leaves the normal bottom border in place.
            if (const int bar = GetTransportBarHeight())
                m_borders.bottom = bar;
        } else {
            m_borders = MonitorBorders{0, 0, 0, 0};
        }
    }
    DrawFrame(skin, dc, size.cx, size.cy, false, false);
    m_borders = saved;
}

bool CGraphics::PaintMonitorBackground(CDC* dc) {
    DrawBackground(dc);
    return true;
}

void CGraphics::PaintBackground(CDC* dc, const RECT&) {
    PaintMonitorBackground(dc);
}

void CGraphics::SetFullScreenState(bool fullScreen, bool controlsShown) {
    // Stores the flags only. Geometry, style and transport bar are the business of the callers.
    m_fullScreen = fullScreen;
    m_controlsInFullScreen = controlsShown;
}

bool CGraphics::GetDisplayRect(RECT* out) const {
    if (!out || !m_hWnd)
        return false;
    MonitorList list{};
    // EnumerateMonitors reports success with 0. Each failure here returns false and leaves the
    // caller's rectangle as it was.
    if (EnumerateMonitors(&list) != 0 || list.count <= 0)
        return false;
    RECT window{};
    ::GetWindowRect(m_hWnd, &window);
    const RECT* display = GetMonitorRectForRect(&list, window, false);
    if (!display || ::IsRectEmpty(display))
        return false;
    *out = *display;
    return true;
}

void CGraphics::ApplyWindowGeometry(bool controlsShown) {
    if (!m_hWnd)
        return;
    m_geometryChange = true;
    RECT display{};
    if (!GetDisplayRect(&display))
        ::GetWindowRect(m_hWnd, &display); // the window's own rectangle stays
    // Worked example with the controls shown: a 1920 x 1080 display, normal borders 10, 10, 10, 40
    // and a bar of 60 leave 10,10 to 1910,1020. Without stretching, a 1280 x 720 frame is centred
    // in that at 320,155 to 1600,875.
    RECT video = display;
    if (controlsShown) {
        video.left += m_normalBorders.left;
        video.top += m_normalBorders.top;
        video.right -= m_normalBorders.right;
        // The transport bar's height takes the place of the normal bottom border here.
        video.bottom -= GetTransportBarHeight();
    }
    if (!MonitorSettings().stretchForMaximized)
        video = FitFrameInto(video, GetVIP());
    // With caption and sizing frame removed, the client area equals the window rectangle, so the
    // borders below can be measured straight from the display's edges.
    const DWORD frameBits = WS_CAPTION | WS_SYSMENU | WS_THICKFRAME;
    const DWORD style = static_cast<DWORD>(::GetWindowLongA(m_hWnd, GWL_STYLE));
    m_savedFrameStyle = style & frameBits;
    ::SetWindowLongA(m_hWnd, GWL_STYLE, static_cast<LONG>(style & ~frameBits));
    // In the example above these become 320, 155, 320, 205. They hold skin and black bars
    // together, which is why DrawBackground replaces them when it draws.
    m_borders = MonitorBorders{video.left - display.left, video.top - display.top, display.right - video.right,
                               display.bottom - video.bottom};
    // SetWindowPos takes parent coordinates for a child window, while the display rectangle is in
    // screen coordinates.
    RECT place = display;
    if (HWND parent = (style & WS_CHILD) ? ::GetParent(m_hWnd) : nullptr)
        ::MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&place), 2);
    ::SetWindowPos(m_hWnd, HWND_TOP, place.left, place.top, RectWidth(place), RectHeight(place),
                   SWP_FRAMECHANGED | SWP_NOACTIVATE);
    m_fullScreenDisplay = ::MonitorFromRect(&display, MONITOR_DEFAULTTONEAREST);
    PlacePreviewMonitor();
    if (controlsShown)
        ::InvalidateRect(m_hWnd, nullptr, TRUE);
    else
        ShowTransportBar(false);
    m_geometryChange = false;
}

void CGraphics::SetFullScreen(bool on) {
    if (!m_hWnd || on == m_fullScreen)
        return;
    // A tutorial film of the file preview goes on after the switch: what played, and where.
    const bool tutorial = IsTutorialPreviewFile();
    // State and position are read before playback stops, because they are needed after the switch
    // to resume.
    ProjektInfo* played = tutorial ? GetCurrentVIP() : nullptr;
    const bool wasPlaying = IsPlaying(nullptr, 0);
    const int32_t playedAt = played ? GetPlayPosition(played) : 0;
    StopPlaybackKeepingMarker();
    ::ShowWindow(m_hWnd, SW_HIDE);
    const bool controls = MonitorSettings().showControlsForMaximized;
    if (on) {
        ::GetWindowRect(m_hWnd, &m_restoreRect);
        // The rectangle is kept in the coordinates SetWindowPos expects on the way back: the
        // parent's for a child, the screen's otherwise.
        if (HWND parent = (::GetWindowLongA(m_hWnd, GWL_STYLE) & WS_CHILD) ? ::GetParent(m_hWnd) : nullptr)
            ::MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&m_restoreRect), 2);
        // Style, size and borders change while the window is hidden, so the steps in between are
        // not seen.
        ApplyWindowGeometry(controls);
        ::ShowWindow(m_hWnd, SW_SHOW);
        SetFullScreenState(true, controls);
        PlacePreviewMonitor();
        if (m_preview)
            m_preview->CheckVideoMode();
    } else {
        SetFullScreenState(false, controls);
        if (m_preview)
            m_preview->CheckVideoMode();
        // The screen scale factors are 1.0 here.
        m_borders = m_normalBorders;
        // As in DrawBackground, a transport bar with a height sets the bottom border, and
        // otherwise the normal one stays.
        if (const int bar = GetTransportBarHeight())
            m_borders.bottom = bar;
        // The caption and frame bits come back only when no layout manager exists or the active
        // layout lets windows float. In other layouts the window stays without them.
        const bool free = !GetScreenLayoutManager() || (GetActiveLayoutOptions() & LAYOUT_OPT_FREE);
        if (free)
            ::SetWindowLongA(m_hWnd, GWL_STYLE, ::GetWindowLongA(m_hWnd, GWL_STYLE) | static_cast<LONG>(m_savedFrameStyle));
        m_fullScreenDisplay = nullptr;
        ::SetWindowPos(m_hWnd, nullptr, m_restoreRect.left, m_restoreRect.top, RectWidth(m_restoreRect),
                       RectHeight(m_restoreRect), SWP_FRAMECHANGED | SWP_NOZORDER | SWP_NOACTIVATE);
        PlacePreviewMonitor();
        ShowTransportBar(true);
        ::ShowWindow(m_hWnd, SW_SHOW);
    }
    ::InvalidateRect(m_hWnd, nullptr, TRUE);
    // Ordinary arrangements are left stopped at their marker. Only the tutorial film goes on.
    if (!tutorial)
        return;
    if (wasPlaying && played) {
        // The arrangement is made current and its cursor set before playing, so that it starts
        // from the position read above.
        SetCurrentVIP(played);
        TransportMoveCursor(played, playedAt);
        TransportPlay(played);
        return;
    }
    // The film is shown again from the transport's pending name (a copy: setting replaces it).
    const char* pending = GetPendingPreviewFile();
    const std::string name = pending ? pending : "";
    SetPendingPreviewFile(name.empty() ? nullptr : name.c_str());
    ExecuteTransportCommand(TRANSPORT_CMD_PREVIEW_FILE, nullptr);
}

void CGraphics::RefreshFullScreenLayout() {
    if (!m_hWnd)
        return;
    // Lays out full screen again without touching m_restoreRect, so leaving it still returns to
    // the place from before the first switch.
    StopPlaybackKeepingMarker();
    ::ShowWindow(m_hWnd, SW_HIDE);
    const bool controls = MonitorSettings().showControlsForMaximized;
    ApplyWindowGeometry(controls);
    PlacePreviewMonitor();
    SetFullScreenState(true, controls);
    ShowTransportBar(controls);
    ::SendMessageA(m_hWnd, WM_PAINT, 0, 0);
    ::ShowWindow(m_hWnd, SW_SHOW);
    if (!IsPlaying(nullptr, 0))
        RepaintCurrentFrame();
}

void CGraphics::OnMonitorSize() {
    StopPlaybackKeepingMarker();
    const SIZE area = GetVideoAreaSize();
    if (area.cx > 0 && area.cy > 0) {
        // The frame is drawn at once through a client DC rather than at the next paint message, so
        // it keeps up while the window is being sized.
        CClientDC dc(this);
        DrawBackground(&dc);
    }
    UpdateCaption();
    PlacePreviewMonitor();
    // The frame is drawn again only when the active mode is Direct3D drawing and this monitor's
    // own preview owns it.
    if (GetActiveVideoModeType() == VIDEO_MODE_D3D_DRAW && FindActiveVideoModeOwner() == m_preview)
        RepaintCurrentFrame();
}

void CGraphics::OnContextMenu(POINT client) {
    ::SetFocus(m_hWnd);
    // TPM_RETURNCMD makes the menu return the chosen id instead of sending it, and 0 when it is
    // dismissed. The id is then sent as WM_COMMAND, so menu entries and buttons share OnCommand.
    HMENU menu = ::LoadMenuA(nullptr, MAKEINTRESOURCEA(IDR_POPUP_VIDEODLG));
    if (!menu)
        return;
    POINT screen = client;
    ::ClientToScreen(m_hWnd, &screen);
    const UINT command = static_cast<UINT>(::TrackPopupMenu(::GetSubMenu(menu, 0), TPM_RETURNCMD | TPM_RIGHTBUTTON,
                                                            screen.x, screen.y, 0, m_hWnd, nullptr));
    ::DestroyMenu(menu);
    if (command)
        ::SendMessageA(m_hWnd, WM_COMMAND, MAKEWPARAM(command, 0), 0);
}

bool CGraphics::OnMonitorMouse(UINT message, WPARAM wParam, LPARAM lParam) {
    // The casts to short keep the sign. While the mouse is captured, a pointer left of the window
    // arrives as 0xFFFB, which has to be read as -5 and not 65531.
    const POINT point{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
    RECT video{};
    GetVideoRect(&video, nullptr);
    const bool inVideo = ::PtInRect(&video, point) != FALSE;
    // Without the hook, tool 0 applies, which is the state that lets the window be dragged.
    const int tool = g_toolHooks.toolState ? g_toolHooks.toolState() : 0;
    switch (message) {
    case WM_LBUTTONDOWN:
        ::SetFocus(m_hWnd);
        m_leftButtonDown = true;
        // Pressing on the frame starts moving the window. The capture keeps the moves coming when
        // the pointer leaves the window, and the button-up branch ends both.
        if (!inVideo && !m_fullScreen) {
            ::SetCapture(m_hWnd);
            m_dragActive = true;
            POINT screen = point;
            ::ClientToScreen(m_hWnd, &screen);
            m_dragAnchor = screen;
        } else if (inVideo && g_toolHooks.filmOverviewClick) {
            // The hook gets the point relative to the video's top left corner: a click at 110,60
            // with the video at 10,10 is passed on as 100,50.
            g_toolHooks.filmOverviewClick(POINT{point.x - video.left, point.y - video.top});
        }
        return true;
    case WM_MOUSEMOVE: {
        if (tool == 2 || tool == 3 || tool == 4) {
            const UINT id = tool == 2 ? IDC_PREVIEW_RUBBER_BAND : tool == 3 ? 1030 : IDC_PREVIEW_PIPETTE;
            HCURSOR c = ::LoadCursorA(::GetModuleHandleA(nullptr), MAKEINTRESOURCEA(id));
            ::SetCursor(c ? c : ::LoadCursorA(nullptr, IDC_CROSS));
        }
        if ((wParam & MK_LBUTTON) && OnFrameMouseDrag(point.x, point.y))
            return true;
        if (tool == 0 && m_dragActive && (wParam & MK_LBUTTON)) {
            // In a layout that is not free the drag is still consumed, but the window stays where
            // it is.
            const bool free = !GetScreenLayoutManager() || (GetActiveLayoutOptions() & LAYOUT_OPT_FREE);
            if (free) {
                // The drag is measured in screen coordinates, since client coordinates shift with
                // the moving window. From an anchor of 500,300 to 510,296 the window moves by
                // 10,-4, and the anchor then becomes 510,296 so that the next step counts only new
                // movement.
                POINT screen = point;
                ::ClientToScreen(m_hWnd, &screen);
                RECT window{};
                ::GetWindowRect(m_hWnd, &window);
                ::SetWindowPos(m_hWnd, nullptr, window.left + screen.x - m_dragAnchor.x,
                               window.top + screen.y - m_dragAnchor.y, 0, 0,
                               SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
                m_dragAnchor = screen;
            }
            return true;
        }
        if (tool != 0)
            OnFrameMouseMove(point.x, point.y);
        // False lets WindowProc pass the move on to the base class.
        return false;
    }
    case WM_LBUTTONUP:
        m_leftButtonDown = false;
        if (m_dragActive) {
            m_dragActive = false;
            // The capture may have gone to another window meanwhile, so it is released only if it
            // is still held here.
            if (::GetCapture() == m_hWnd)
                ::ReleaseCapture();
        }
        m_selectionPending = false;
        return true;
    case WM_LBUTTONDBLCLK:
        // A running tool is ended before the view changes. This happens for a double click on the
        // frame too, while only one inside the video switches full screen.
        if (g_toolHooks.endToolMode)
            g_toolHooks.endToolMode();
        if (inVideo)
            SetFullScreen(!IsFullScreen());
        if (!IsPlaying(nullptr, 0))
            RepaintCurrentFrame();
        return true;
    case WM_RBUTTONDOWN:
        OnContextMenu(point);
        return true;
    default:
        return false;
    }
}

bool CGraphics::OnSliderMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    const UINT id = static_cast<UINT>(wParam);
    ProjektInfo* vip = GetVIP();
    switch (message) {
    case 0x4D0:
        // Taking hold of a slider during playback stops it and remembers that. The flag makes the
        // release message start it again, and a slider moved while stopped stays stopped.
        if ((id == 1012 || id == 1201 || id == 4189) && IsPlaying(nullptr, 0)) {
            StopPlaybackAndSetMarker(vip, 1);
            m_sliderRestart = true;
        }
        return true;
    case 0x4CE:
    case 0x435:
        // The slider value is handed over with its bounds 0 and 1000 and the target range 0 to
        // pi_Size. Control 1012 is missing here, so it sets the position only on release.
        if ((id == 1201 || id == 4189) && vip)
            TransportSetPositionFromSlider(vip, static_cast<double>(lParam), 0.0, 1000.0, true, 0, vip->pi_Size);
        return true;
    case 0x4D1:
    case 0x437:
        // Same conversion as while dragging, but with the flag false for the final position.
        if ((id == 1012 || id == 1201 || id == 4189) && vip)
            TransportSetPositionFromSlider(vip, static_cast<double>(lParam), 0.0, 1000.0, false, 0, vip->pi_Size);
        if (m_sliderRestart) {
            // The flag is cleared even when no arrangement is left, so an old request cannot start
            // a later one.
            m_sliderRestart = false;
            if (vip)
                TogglePlayback(vip, 0);
        }
        return true;
    default:
        return false;
    }
}

BOOL CGraphics::OnCommand(WPARAM wParam, LPARAM lParam) {
    const UINT id = LOWORD(wParam);
    switch (id) {
    case ID_MONITOR_FULL_SCREEN:
        SetFullScreen(!IsFullScreen());
        return TRUE;
    case ID_MONITOR_SHOW_TRANSPORT:
        ShowTransportBar(true);
        return TRUE;
    // These ids are consumed without any action, so they reach neither the main frame nor the base
    // class.
    case 1064:
    case 1065:
    case 1066:
    case 1067:
    case 1068:
    case 1072:
    case 1073:
        return TRUE;
    case 1099:
        // The recorder button: the main frame's recorder command opens the TV recorder in the
        // monitor's place.
        if (CWnd* main = AfxGetMainWnd(); main && main->GetSafeHwnd())
            ::PostMessageA(main->m_hWnd, WM_COMMAND, MAKEWPARAM(34377, 0), 0);
        return TRUE;
    case 1094:
        // The import itself is the disc host's; the views take the draw mode again after it.
        if (g_viewHooks.importFiles)
            g_viewHooks.importFiles();
        if (g_viewHooks.applyGlobalDrawMode)
            g_viewHooks.applyGlobalDrawMode();
        return TRUE;
    default:
        break;
    }
    // The rest goes to the main frame unchanged (34174 and 33478 end full screen first).
    static constexpr struct {
        // Pairs of the monitor's own id and the main frame's id: 1091 arrives at the main frame as
        // 33114. The last two keep their number.
        UINT own, main;
    } kToMain[] = {{1091, 33114}, {1092, 33394}, {1093, 33048}, {1095, 33049},
                   {1096, 33370}, {1097, 33472}, {34174, 34174}, {33478, 33478}};
    for (const auto& entry : kToMain)
        if (entry.own == id) {
            if ((id == 34174 || id == 33478) && m_fullScreen)
                SetFullScreen(false);
            // The comparison matters for the ids that keep their number: if the monitor itself
            // were the main window, the message would come back here without end.
            if (CWnd* main = AfxGetMainWnd(); main && main->GetSafeHwnd() && main->m_hWnd != m_hWnd)
                ::SendMessageA(main->m_hWnd, WM_COMMAND, MAKEWPARAM(entry.main, 0), 0);
            return TRUE;
        }
    return CWOXRuvi_BeautyDialog::OnCommand(wParam, lParam);
}

bool CGraphics::OnMonitorToolTip(NMTTDISPINFO* info) {
    // Only tools identified by their window handle are answered, because the control id is read
    // from that handle.
    if (!info || !(info->uFlags & TTF_IDISHWND))
        return false;
    const HWND tool = reinterpret_cast<HWND>(info->hdr.idFrom);
    const int id = ::GetDlgCtrlID(tool);
    // Controls listed here take their tip from the string table. The others use the shortcut text
    // of their id.
    static constexpr struct {
        int control;
        UINT text;
    } kLegacy[] = {{507, 1999}, {508, 2007}, {509, 2002}, {510, 1998}, {511, 2008},
                   {512, 2009}, {1008, 2003}, {1009, 2004}, {1011, 2006}, {2906, 2005}};
    std::string tip;
    bool legacy = false;
    for (const auto& entry : kLegacy)
        if (entry.control == id) {
            char text[256] = "";
            ::LoadStringA(nullptr, entry.text, text, sizeof text);
            tip = text;
            legacy = true;
        }
    if (!legacy) {
        const std::string prompt = static_cast<const char*>(TransportShell().shortcutText(static_cast<UINT>(id)));
        // The text has two parts split by a line break: the first goes to the info line, the
        // second becomes the tip. Of "Play\nStart playback" the tip shows "Start playback".
        // Without a break the whole text goes to the info line and no tip appears.
        const size_t lineBreak = prompt.find('\n');
        SetInfoText(prompt.substr(0, lineBreak).c_str());
        if (lineBreak == std::string::npos)
            return false;
        tip = prompt.substr(lineBreak + 1);
    }
    if (tip.empty())
        return false;
    // szText has a fixed size, so a longer tip is cut and one byte is kept for the closing zero.
    // lpszText then points into the same struct, which stays valid after this returns.
    const size_t n = std::min(tip.size(), sizeof info->szText - 1);
    std::memcpy(info->szText, tip.data(), n);
    info->szText[n] = '\0';
    info->lpszText = info->szText;
    return true;
}

BOOL CGraphics::PreTranslateMessage(MSG* msg) {
    if (msg && msg->message == WM_KEYDOWN) {
        // The order is the priority: a key the tracker uses, say to move its rectangle, does not
        // reach the arrangement, and the dialog's own handling comes last.
        if (m_preview && m_preview->TranslateTrackerKey(static_cast<UINT>(msg->wParam)))
            return TRUE;
        if (g_viewHooks.routeKeyToArrangement && g_viewHooks.routeKeyToArrangement(GetVIP(), msg))
            return TRUE;
    }
    return CWOXRuvi_BeautyDialog::PreTranslateMessage(msg);
}

LRESULT CGraphics::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_MOVE:
        // A child keeps its position relative to its parent, so Windows sends it no WM_MOVE when
        // the parent moves. Passing the message on tells the preview that its place on the screen
        // has changed.
        if (m_preview && m_preview->GetSafeHwnd())
            ::SendMessageA(m_preview->m_hWnd, WM_MOVE, wParam, lParam);
        break;
    case WM_SIZE: {
        // The base class handles the new size first, so OnMonitorSize finds its work done.
        // Returning here keeps the message from reaching the base twice.
        const LRESULT r = CWOXRuvi_BeautyDialog::WindowProc(message, wParam, lParam);
        OnMonitorSize();
        return r;
    }
    case WM_ERASEBKGND: {
        CDC* dc = CDC::FromHandle(reinterpret_cast<HDC>(wParam));
        PaintMonitorBackground(dc);
        // Nonzero tells Windows that the background is done, so it is not erased again.
        return 1;
    }
    case WM_PAINT: {
        PAINTSTRUCT ps{};
        // BeginPaint and EndPaint must run even if nothing is drawn: they mark the area as valid,
        // and without them WM_PAINT would keep coming.
        HDC dc = ::BeginPaint(m_hWnd, &ps);
        if (dc)
            PaintMonitorBackground(CDC::FromHandle(dc));
        ::EndPaint(m_hWnd, &ps);
        return 0;
    }
    case WM_GETMINMAXINFO: {
        auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
        if (info) {
            // Keeps at least 88 x 68 pixels beyond the borders. With borders 10, 10, 10, 40 the
            // smallest window is 108 x 118, its caption and frame included.
            info->ptMinTrackSize.x = m_borders.left + m_borders.right + 88;
            info->ptMinTrackSize.y = m_borders.top + m_borders.bottom + 68;
        }
        break;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_MOUSEMOVE:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
        if (OnMonitorMouse(message, wParam, lParam))
            return 0;
        break;
    case WM_NOTIFY:
        if (lParam && reinterpret_cast<NMHDR*>(lParam)->code == TTN_NEEDTEXT)
            return OnMonitorToolTip(reinterpret_cast<NMTTDISPINFO*>(lParam)) ? TRUE : FALSE;
        break;
    case WM_SHOWWINDOW:
        // While the main screen burns discs the monitor stays hidden.
        if (wParam && GetMainScreenMode() == 2)
            return 0;
        break;
    case 0x4A2:
        HideMainFramePopups();
        return 0;
    case WM_TRACKER_FINISHED: {
        TQuadrangle q{};
        if (m_preview && m_preview->GetQuadrangle(&q)) {
            const RECT b = QuadrangleBounds(q);
            // m_selection holds left, top, width and height in the four RECT fields, not right and
            // bottom. Bounds of 20,30 to 120,90 are stored as 20, 30, 100, 60, while the hook
            // receives the plain bounds.
            m_selection = RECT{b.left, b.top, RectWidth(b), RectHeight(b)};
            m_selectionPending = true;
            if (g_toolHooks.selectionFinished)
                g_toolHooks.selectionFinished(b);
        }
        return 0;
    }
    case WM_TRACKER_POINT_PICKED:
        m_selectionPending = true;
        // The point is packed into lParam and unpacked with its sign, as for the mouse messages.
        if (g_toolHooks.logoPoint)
            g_toolHooks.logoPoint(POINT{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))});
        return 0;
    case 0x4D0:
    case 0x4CE:
    case 0x435:
    case 0x4D1:
    case 0x437:
        if (OnSliderMessage(message, wParam, lParam))
            return 0;
        break;
    default:
        break;
    }
    return CWOXRuvi_BeautyDialog::WindowProc(message, wParam, lParam);
}

// ---- Program-wide functions ----

CGraphics* GetGraphicsWindow() {
    return g_monitor;
}

void CloseGraphicsWindow() {
    // The local copy is only compared after DestroyWindow, since the object may be gone by then.
    // Its destructor clears g_monitor, so an unchanged pointer means it still has to be deleted
    // here.
    CGraphics* monitor = g_monitor;
    if (!monitor)
        return;
    if (monitor->GetSafeHwnd())
        monitor->DestroyWindow();
    // A monitor the layout made deletes itself with its window.
    if (g_monitor == monitor)
        delete monitor;
}

ProjektInfo* GetVideoMonitorVIP() {
    return GetCurrentVIP();
}

int GetVideoMonitorWidth() {
    return g_monitor ? g_monitor->GetVideoAreaSize().cx : 0;
}

int GetVideoMonitorHeight() {
    return g_monitor ? g_monitor->GetVideoAreaSize().cy : 0;
}

void GetVideoMonitorRect(RECT* out, int kind) {
    if (!out)
        return;
    *out = RECT{};
    if (!g_monitor || !g_monitor->GetSafeHwnd())
        return;
    RECT r{};
    g_monitor->GetVideoRect(&r, nullptr);
    // Kind 1 moves the rectangle to the origin, kind 2 turns it into screen coordinates, and other
    // values leave it in client coordinates. A video at 10,10 to 390,260 gives 0,0 to 380,250 for
    // kind 1, and 118,141 to 498,391 for kind 2 if the client area starts at 108,131.
    if (kind == 1) {
        ::OffsetRect(&r, -r.left, -r.top);
    } else if (kind == 2) {
        ::MapWindowPoints(g_monitor->m_hWnd, nullptr, reinterpret_cast<POINT*>(&r), 2);
    }
    *out = r;
}

void GetVideoMonitorLayoutRect(RECT* out) {
    // The rectangle is left untouched when there is no monitor or no layout window, while
    // GetVideoMonitorRect and GetVideoMonitorWindowRect empty it first. Callers should set it
    // beforehand.
    if (!out || !g_monitor)
        return;
    if (CLayoutWnd* layout = LayoutWndFromCWnd(g_monitor))
        layout->GetLayoutRect(out, 0);
}

void GetVideoMonitorWindowRect(RECT* out) {
    if (!out)
        return;
    *out = RECT{};
    if (g_monitor && g_monitor->GetSafeHwnd())
        ::GetWindowRect(g_monitor->m_hWnd, out);
}

void SetVideoMonitorWindowRect(const RECT& rect) {
    // Placing the window also makes it visible, because of SWP_SHOWWINDOW, but it neither
    // activates it nor changes its order.
    if (!g_monitor || !g_monitor->GetSafeHwnd())
        return;
    ::SetWindowPos(g_monitor->m_hWnd, nullptr, rect.left, rect.top, RectWidth(rect), RectHeight(rect),
                   SWP_SHOWWINDOW | SWP_FRAMECHANGED | SWP_NOZORDER | SWP_NOACTIVATE);
}

bool IsVideoMonitorFullScreen() {
    return g_monitor && g_monitor->IsFullScreen();
}

HMONITOR GetVideoMonitorFullScreenDisplay() {
    if (!g_monitor || !g_monitor->IsFullScreen() || !g_monitor->GetSafeHwnd())
        return nullptr;
    return ::MonitorFromWindow(g_monitor->m_hWnd, MONITOR_DEFAULTTONEAREST);
}

void ShowVideoMonitor(bool show) {
    if (!g_monitor || !g_monitor->GetSafeHwnd())
        return;
    const bool visible = ::IsWindowVisible(g_monitor->m_hWnd) != FALSE;
    // The layout manager can only toggle, so a request for the state already in force has to stop
    // here. Without this test, showing a visible monitor would hide it.
    if (visible == show)
        return;
    if (CScreenLayoutManager* manager = GetScreenLayoutManager())
        manager->ToggleWindows(LAYOUT_WINDOW_VISIBLE_VIDEO);
    else
        ::ShowWindow(g_monitor->m_hWnd, show ? SW_SHOW : SW_HIDE);
}

void EnableVideoMonitorToolTips(bool enable) {
    if (g_monitor && g_monitor->GetSafeHwnd())
        g_monitor->EnableToolTips(enable ? TRUE : FALSE);
}

void RedrawVideoMonitor() {
    if (g_monitor)
        g_monitor->RepaintCurrentFrame();
}

void ActivatePreviewDevice(CPreviewMonitor* monitor) {
    if (monitor)
        monitor->ActivateDevice(true);
}

void ExcludeVisibleChildren(HWND window, HDC dc) {
    if (!window || !dc)
        return;
    // Walks the direct children only. Each client rectangle is converted to the parent's
    // coordinates, as the DC's clip region expects. The change lasts as long as the DC's clip
    // region, so this has to run before drawing.
    for (HWND child = ::GetWindow(window, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
        if (!::IsWindowVisible(child))
            continue;
        RECT r{};
        ::GetClientRect(child, &r);
        ::MapWindowPoints(child, window, reinterpret_cast<POINT*>(&r), 2);
        ::ExcludeClipRect(dc, r.left, r.top, r.right, r.bottom);
    }
}

int GetMainFrameBarsHeight() {
    // The main frame's two bar windows are its own; without them the answer is 2.
    return 2;
}

// ---- The monitor's answers to the layers below ----

namespace {

bool MonitorOutputRect(RECT* out) {
    if (!g_monitor || !out)
        return false;
    // Only the size matters to the caller, so the rectangle starts at 0,0. An empty one, as from a
    // monitor without a window, counts as no answer.
    GetVideoMonitorRect(out, 1);
    return !::IsRectEmpty(out);
}

bool DialogMonitorSize(int* width, int* height) {
    if (!g_monitor)
        return false;
    const SIZE s = g_monitor->GetVideoAreaSize();
    // Either pointer may be null when only one of the two sizes is wanted.
    if (width)
        *width = s.cx;
    if (height)
        *height = s.cy;
    return true;
}

} // namespace

HWND GetVideoMonitorOutputWindow() {
    if (!g_monitor || !g_monitor->GetPreviewMonitor())
        return nullptr;
    return g_monitor->GetPreviewMonitor()->GetSafeHwnd();
}

void ApplyVideoMonitorTransportEntries() {
    TTransportNeighbours& n = TransportNeighbours();
    n.getVideoMonitorVIP = &GetVideoMonitorVIP;
    // The lambdas capture nothing, so they convert to plain function pointers. They look up
    // g_monitor at each call and therefore follow a monitor that is closed or made anew.
    n.getGraphicsWindow = [] { return g_monitor ? g_monitor->GetSafeHwnd() : static_cast<HWND>(nullptr); };
    n.isVideoMonitorFullScreen = &IsVideoMonitorFullScreen;
    n.monitorPreviewFlag = [] { return g_monitor && g_monitor->IsFilePreviewShown(); };
}

void RegisterVideoMonitorAnswers() {
    SetVideoMonitorRectQuery(&MonitorOutputRect);
    // The table is read, changed and written back, so the entries set by others survive.
    TProjectDialogHooks hooks = ProjectDialogHooks();
    hooks.videoMonitorSize = &DialogMonitorSize;
    hooks.videoMonitorFullScreen = &IsVideoMonitorFullScreen;
    SetProjectDialogHooks(&hooks);
    ApplyVideoMonitorTransportEntries();
}

void UnregisterVideoMonitorAnswers() {
    SetVideoMonitorRectQuery(nullptr);
    // Clears only the two entries the monitor had put in and keeps the rest of the table.
    TProjectDialogHooks hooks = ProjectDialogHooks();
    hooks.videoMonitorSize = nullptr;
    hooks.videoMonitorFullScreen = nullptr;
    SetProjectDialogHooks(&hooks);
}
