/*
 * Hosts a display mode in a child window and puts mouse tools on top of it. A creation policy
 * builds the mode from parameters read off the window and the arrangement; a posted message, a
 * one-shot timer and WM_PAINT then lead to PaintFrame, which has the mode draw. The tracker class
 * handles mouse messages first, for dragging, rubber bands or picking, tells its listeners, and
 * hands them to the base class, which forwards them to the parent window. The last class takes
 * arrangement, full-screen mode type and tracker lock from that parent.
 */
#include "preview/PreviewMonitors.h"

#include "audio/samples/PlaybackState.h"
#include "preview/AsyncPreviewPlayer.h"
#include "preview/MonitorTools.h"
#include "model/ProjektConstruction.h"
#include "dialogs/VideoModeServices.h"
#include "frames/VideoSettings.h"
#include "model/records/ProjektInfo.h"
#include "preview/VideoModeFactory.h"
#include "preview/VideoMonitor.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

int g_fullScreenModeSetting = VIDEO_MODE_DSHOW_VMR9; // GUI thread only

// A tool cursor of the program; the cross when the picture is missing.
HCURSOR ToolCursor(UINT id) {
    HCURSOR c = LoadCursorA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(id));
    return c ? c : LoadCursorA(nullptr, IDC_CROSS);
}

} // namespace

int GetFullScreenVideoModeSetting() {
    return g_fullScreenModeSetting;
}

void SetFullScreenVideoModeSetting(int modeType) {
    g_fullScreenModeSetting = modeType;
}

// ---- CPreviewMonitor ----

CPreviewMonitor::CPreviewMonitor(int ownerFlags) {
    RegisterOwner(ownerFlags);
}

CPreviewMonitor::~CPreviewMonitor() {
    ReleaseSink();
    if (!m_unregistered)
        UnregisterOwner(0);
    if (m_mode) {
        m_mode->Release();
        m_mode = nullptr;
    }
}

// Detach comes before Release because the mode may hold its own reference: the callback can then
// live on, but no longer points at the monitor.
void CPreviewMonitor::ReleaseSink() {
    if (!m_sink)
        return;
    m_sink->Detach();
    m_sink->Release();
    m_sink = nullptr;
}

// Null unless the parent window already has a permanent MFC object of type CGraphics;
// FromHandlePermanent never makes a temporary one. Callers must allow for null.
CGraphics* CPreviewMonitor::GetParentMonitor() const {
    if (!m_hWnd)
        return nullptr;
    CWnd* parent = CWnd::FromHandlePermanent(::GetParent(m_hWnd));
    return dynamic_cast<CGraphics*>(parent);
}

void CPreviewMonitor::FillBackground(HDC dc) {
    if (!dc || !m_hWnd)
        return;
    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    ::FillRect(dc, &client, static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH)));
}

BOOL CPreviewMonitor::PaintFrame(CDC* dc) {
    IWoxVideoMode* mode = HeldMode();
    if (!mode) {
        if (dc)
            FillBackground(dc->GetSafeHdc());
        return FALSE;
    }
    // Desktop composition is never on here, so the hardware mixer needs no filled background.
    ApplyDeviceToVideoMode(mode, DeviceId());
    mode->Notify(32);
    return TRUE;
}

HRESULT CPreviewMonitor::PaintBlankFrame() {
    if (!HeldMode()) {
        if (!m_hWnd)
            return E_FAIL;
        HDC dc = ::GetDC(m_hWnd);
        FillBackground(dc);
        ::ReleaseDC(m_hWnd, dc);
        return S_OK;
    }
    return CWoxVideoModeOwner::PaintBlankFrame();
}

// After the base class has made the mode, a mode that can ask for repaints is given a callback.
// For one that cannot, the parent monitor is told to draw the current frame at once.
HRESULT CPreviewMonitor::CreateVideoMode(int modeType) {
    const HRESULT hr = CWoxVideoModeOwner::CreateVideoMode(modeType);
    if (FAILED(hr))
        return hr;
    IWoxVideoMode* mode = HeldMode();
    IWoxPlaybackVideoModeNotify* notify = nullptr;
    if (mode && SUCCEEDED(mode->QueryInterface(IID_IWoxPlaybackVideoModeNotify, reinterpret_cast<void**>(&notify))) &&
        notify) {
        ReleaseSink();
        // The player's own callback is preferred; otherwise one is made for the parent monitor.
        // Its constructor leaves the count at one, and m_sink takes over that reference, which
        // ReleaseSink gives back.
        IWoxPlaybackVideoModeCallback* sink = CreatePlayerRepaintCallback();
        if (!sink) {
            CGraphics* monitor = GetParentMonitor();
            sink = new CWoxPlaybackVideoModeCallback(monitor ? static_cast<IVideoMonitorArrangement*>(monitor)
                                                             : nullptr);
        }
        m_sink = sink;
        notify->SetNotifySink(&DeviceId(), sink);
        notify->Release();
    } else if (CGraphics* monitor = GetParentMonitor()) {
        monitor->RepaintCurrentFrame();
    }
    if (m_hWnd)
        ::PostMessageA(m_hWnd, WM_PREVIEW_START_REPAINT, 0, 0);
    return hr;
}

ProjektInfo* CPreviewMonitor::ParamsArrangement() {
    return GetCurrentVIP();
}

int CPreviewMonitor::ResolveDefaultType() {
    return GetDefaultVideoMode();
}

// Later steps overwrite earlier ones: defaults first, then the arrangement's values that lie
// within range, last the window's proportions if the movie's are not kept.
HRESULT CPreviewMonitor::GetVideoModeParams(VideoModeParams* params, VideoModeGraphInfo* extra, int modeType) {
    if (!params)
        return E_POINTER;
    const int type = modeType == VIDEO_MODE_DEFAULT ? ResolveDefaultType() : modeType;
    InitVideoModeParams(params, false);
    params->ModeType = type;
    params->OutputKind = VM_OUTPUT_PLAYBACK;
    params->SettingsKind = VM_SETTINGS_PLAYBACK;
    params->ownerWindow = m_hWnd;
    RECT client{};
    if (m_hWnd)
        ::GetClientRect(m_hWnd, &client);
    params->windowRect = client;
    // The picture keeps the movie's proportions (bars beside or above it) while the setting is
    // on; otherwise it fills the window, whose own proportions are then the aspect.
    const bool keepAspect = VideoSettings.vs_KeepAspRatioForVideoMonitor != 0;
    CWoxVideoModeSettings settings;
    settings.Load(type, VM_SETTINGS_PLAYBACK, false);
    params->displayFlags =
        static_cast<uint32_t>(settings.GetPropertyFlags()) | (keepAspect ? VMP_FLAG_KEEP_ASPECT : 0u);
    // A value outside its range leaves what InitVideoModeParams set: an aspect ratio of 0 or a
    // frame rate of 2000 is ignored, and so is a resolution with one side at 0.
    if (const ProjektInfo* vip = ParamsArrangement()) {
        if (vip->pi_Res[0] > 0 && vip->pi_Res[1] > 0)
            params->frameRect = params->visibleRect = RECT{0, 0, vip->pi_Res[0], vip->pi_Res[1]};
        if (vip->pi_AspectRatio >= 0.1 && vip->pi_AspectRatio <= 10.0)
            params->aspectRatio = vip->pi_AspectRatio;
        if (vip->pi_FrameRate > 0.0 && vip->pi_FrameRate <= 1000.0)
            params->frameRate = vip->pi_FrameRate;
    }
    if (!keepAspect)
        params->aspectRatio = client.right > 0 && client.bottom > 0 ? double(client.right) / client.bottom : -1.0;
    if (extra)
        *extra = VideoModeGraphInfo{};
    return S_OK;
}

IWoxVideoMode** CPreviewMonitor::GetVideoModeHolder() {
    return IsReleasing() ? nullptr : &m_mode;
}

// The steps form a chain that ends: a failed VIDEO_MODE_D3D_DRAW leads to
// VIDEO_MODE_DSHOW_OVERLAY, that to VIDEO_MODE_VFW, and that to VIDEO_MODE_NONE. A new rule must
// not lead back to an earlier type of the chain.
int CPreviewMonitor::GetFallbackMode(int modeType) {
    if (modeType == VIDEO_MODE_VFW)
        return VIDEO_MODE_NONE;
    if (modeType == VIDEO_MODE_D3D_DRAW)
        return VIDEO_MODE_DSHOW_OVERLAY;
    return VIDEO_MODE_VFW;
}

// A posted creation waits for the message loop, while creation at once happens inside the message
// being handled. With another policy nothing is created here.
void CPreviewMonitor::ApplyCreationPolicy() {
    if (m_creationPolicy == PREVIEW_CREATE_POSTED) {
        if (m_hWnd)
            ::PostMessageA(m_hWnd, WM_PREVIEW_CREATE_MODE, 0, 0);
    } else if (m_creationPolicy == PREVIEW_CREATE_AT_ONCE) {
        CreateVideoModeWithFallback(VIDEO_MODE_DEFAULT, nullptr, true);
    }
}

// A window taken over by subclassing has its WM_CREATE behind it, so the start rectangle and the
// creation policy are handled here. Clearing WS_EX_NOPARENTNOTIFY lets the parent receive
// WM_PARENTNOTIFY.
void CPreviewMonitor::PreSubclassWindow() {
    CWnd::PreSubclassWindow();
    ::SetWindowLongA(m_hWnd, GWL_EXSTYLE, ::GetWindowLongA(m_hWnd, GWL_EXSTYLE) & ~WS_EX_NOPARENTNOTIFY);
    ::GetWindowRect(m_hWnd, &m_lastRect);
    ApplyCreationPolicy();
}

// Repairs what the move uncovered in the parent and in sibling windows, then calls UpdateDevice,
// since the window may now lie on another screen.
void CPreviewMonitor::OnMoved() {
    RECT now{};
    ::GetWindowRect(m_hWnd, &now);
    HWND parent = ::GetParent(m_hWnd);
    if (parent && RectWidth(m_lastRect) > 0 && RectHeight(m_lastRect) > 0) {
        // What the window uncovered: the new rectangle grown by the distance it moved.
        const LONG dx = std::abs(now.left - m_lastRect.left), dy = std::abs(now.top - m_lastRect.top);
        // Moving a window 200 wide from left 100 to left 110 gives 110 to 310, grown to 100 to
        // 320: that covers the old place, 100 to 300, as well.
        RECT area = now;
        ::InflateRect(&area, dx, dy);
        RECT inParent = area;
        ::MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&inParent), 2);
        ::InvalidateRect(parent, &inParent, TRUE);
        for (HWND sibling = ::GetWindow(parent, GW_CHILD); sibling; sibling = ::GetWindow(sibling, GW_HWNDNEXT)) {
            if (sibling == m_hWnd)
                continue;
            RECT siblingRect{}, touched{};
            ::GetWindowRect(sibling, &siblingRect);
            if (!::IntersectRect(&touched, &area, &siblingRect))
                continue;
            ::MapWindowPoints(nullptr, sibling, reinterpret_cast<POINT*>(&touched), 2);
            ::InvalidateRect(sibling, &touched, TRUE);
        }
        RECT under = now;
        ::MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&under), 2);
        ::ValidateRect(parent, &under);
    }
    m_lastRect = now;
    UpdateDevice();
}

void CPreviewMonitor::OnSized() {
    UpdateDevice();
}

void CPreviewMonitor::ForwardMouse(UINT message, WPARAM wParam, LPARAM lParam) {
    HWND parent = m_hWnd ? ::GetParent(m_hWnd) : nullptr;
    if (!parent)
        return;
    // The halves are read as signed numbers: with the mouse captured, a position left of the
    // window can arrive as 0xFFFB and must become -5, not 65531.
    POINT p{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
    ::MapWindowPoints(m_hWnd, parent, &p, 1);
    ::SendMessageA(parent, message, wParam, MAKELPARAM(p.x, p.y));
}

LRESULT CPreviewMonitor::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_CREATE: {
        const LRESULT r = CWnd::WindowProc(message, wParam, lParam);
        // A result of -1 makes Windows destroy the window again, so no mode is started for it.
        if (r != -1) {
            ::GetWindowRect(m_hWnd, &m_lastRect);
            ApplyCreationPolicy();
        }
        return r;
    }
    // The timer, the callback and the registration are given up while the handle is still valid.
    // The flag keeps the destructor from unregistering a second time.
    case WM_DESTROY:
        ::KillTimer(m_hWnd, PREVIEW_REPAINT_TIMER);
        ReleaseSink();
        UnregisterOwner(0);
        m_unregistered = true;
        return CWnd::WindowProc(message, wParam, lParam);
    case WM_PAINT: {
        // BeginPaint and EndPaint run even when nothing is drawn; without them the update region
        // would stay and WM_PAINT would come again and again.
        PAINTSTRUCT ps{};
        HDC dc = ::BeginPaint(m_hWnd, &ps);
        if (dc && !::IsRectEmpty(&ps.rcPaint))
            PaintFrame(CDC::FromHandle(dc));
        ::EndPaint(m_hWnd, &ps);
        return 0;
    }
    case WM_ERASEBKGND:
        return 1; // PaintFrame fills what the mode does not
    case WM_MOVE: {
        const LRESULT r = CWnd::WindowProc(message, wParam, lParam);
        OnMoved();
        return r;
    }
    case WM_SIZE: {
        const LRESULT r = CWnd::WindowProc(message, wParam, lParam);
        OnSized();
        return r;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_LBUTTONDBLCLK:
    case WM_MOUSEMOVE:
        ForwardMouse(message, wParam, lParam);
        return 0;
    case WM_PREVIEW_CREATE_MODE:
        CreateVideoModeWithFallback(VIDEO_MODE_DEFAULT, nullptr, true);
        return 0;
    // Setting a timer under the same number restarts it, so several modes made in quick succession
    // lead to one repaint.
    case WM_PREVIEW_START_REPAINT:
        ::SetTimer(m_hWnd, PREVIEW_REPAINT_TIMER, PREVIEW_REPAINT_DELAY_MS, nullptr);
        return 0;
    case WM_TIMER:
        if (wParam == PREVIEW_REPAINT_TIMER) {
            ::KillTimer(m_hWnd, PREVIEW_REPAINT_TIMER);
            ::InvalidateRect(m_hWnd, nullptr, TRUE);
            return 0;
        }
        break;
    default:
        break;
    }
    return CWnd::WindowProc(message, wParam, lParam);
}

// ---- CTrackerPreviewMonitor ----

const HCURSOR* CTrackerPreviewMonitor::TrackerCursors() {
    // Four diagonal cursors, four straight ones and the move cursor; the order must fit the
    // numbers the tracker uses for its hits. The array is static because the tracker receives its
    // bare address.
    static const HCURSOR cursors[QT_CURSOR_COUNT] = {
        LoadCursorA(nullptr, IDC_SIZENWSE), LoadCursorA(nullptr, IDC_SIZENESW), LoadCursorA(nullptr, IDC_SIZENWSE),
        LoadCursorA(nullptr, IDC_SIZENESW), LoadCursorA(nullptr, IDC_SIZENS),   LoadCursorA(nullptr, IDC_SIZEWE),
        LoadCursorA(nullptr, IDC_SIZENS),   LoadCursorA(nullptr, IDC_SIZEWE),   LoadCursorA(nullptr, IDC_SIZEALL),
    };
    return cursors;
}

CTrackerPreviewMonitor::CTrackerPreviewMonitor(int ownerFlags) : CPreviewMonitor(ownerFlags) {}

CTrackerPreviewMonitor::~CTrackerPreviewMonitor() = default;

void CTrackerPreviewMonitor::AddTrackerListener(CTrackerOwnerListener* listener) {
    TrackerListeners().AddListenerWithMask(listener, 0);
}

void CTrackerPreviewMonitor::RemoveTrackerListener(CTrackerOwnerListener* listener) {
    TrackerListeners().RemoveListener(listener);
}

void CTrackerPreviewMonitor::AddPipetteListener(CPipetteListener* listener) {
    PipetteListeners().AddListenerWithMask(listener, 0);
}

void CTrackerPreviewMonitor::RemovePipetteListener(CPipetteListener* listener) {
    PipetteListeners().RemoveListener(listener);
}

// The quadrangles go out as the tracker holds them, one pixel inside the ones GetQuadrangle
// returns.
void CTrackerPreviewMonitor::NotifyTrackerChanged(const TQuadrangle& before, const TQuadrangle& after) {
    TrackerListeners().SendQuadrangleChanged(Sender(), before, after, 0);
}

void CTrackerPreviewMonitor::NotifyTrackerClick(POINT point) {
    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    TrackerListeners().SendClick(Sender(), point, client);
}

void CTrackerPreviewMonitor::NotifyPointPicked(POINT point) {
    PipetteListeners().SendPipetteClicked(Sender(), point.x, point.y);
}

// Style values live in the members, so a style set before there is a tracker is applied when
// SetTrackerMode makes one.
void CTrackerPreviewMonitor::ApplyStyle() {
    if (m_tracker)
        m_tracker->SetStyle(m_handleWidth, m_handleHeight, m_handleMask, m_colour, m_styleFlag);
}

void CTrackerPreviewMonitor::ApplyTrackerArea() {
    if (!m_tracker || !m_hWnd)
        return;
    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    m_tracker->SetClientRect(client);
}

// Mode 0 deletes the tracker with its quadrangle; a change between other modes keeps both. A new
// tracker takes over the stored style and the client area and starts hidden. The previous mode is
// returned, so a caller can put it back.
int CTrackerPreviewMonitor::SetTrackerMode(int mode) {
    const int previous = m_trackerMode;
    if (mode == 0) {
        m_tracker.reset();
    } else if ((mode & (TRACKER_MODE_RUBBER_BAND | TRACKER_MODE_HANDLES | TRACKER_MODE_BAND_FROM_INSIDE)) &&
               !m_tracker) {
        m_tracker = std::make_unique<CQuadrangleTracker>(m_hWnd, TrackerCursors());
        ApplyStyle();
        ApplyTrackerArea();
        m_tracker->Show(false);
    }
    m_trackerMode = mode;
    return previous;
}

void CTrackerPreviewMonitor::SetTrackerStyle(int handleWidth, int handleHeight, int handleMask, COLORREF colour) {
    m_handleWidth = handleWidth;
    m_handleHeight = handleHeight;
    m_handleMask = handleMask;
    m_colour = colour;
    ApplyStyle();
}

void CTrackerPreviewMonitor::SetTrackerStyleEx(int handleWidth, int handleHeight, int flag, int handleMask,
                                               COLORREF colour) {
    m_styleFlag = flag;
    SetTrackerStyle(handleWidth, handleHeight, handleMask, colour);
}

BOOL CTrackerPreviewMonitor::SetQuadrangle(const TQuadrangle& quadrangle, BOOL notify) {
    if (!m_tracker)
        return FALSE;
    // The corners run top left, top right, bottom right, bottom left, and each moves one pixel
    // inward. A rectangle from (10,10) to (110,60) is kept as (11,11) to (109,59); GetQuadrangle
    // adds the pixel back. Both tables must change together.
    static constexpr int kInward[4][2] = {{1, 1}, {-1, 1}, {-1, -1}, {1, -1}};
    TQuadrangle q = quadrangle;
    for (int i = 0; i < 4; ++i) {
        q.pt[i].x += kInward[i][0];
        q.pt[i].y += kInward[i][1];
    }
    const TQuadrangle before = m_tracker->GetQuadrangle();
    m_tracker->SetQuadrangle(q, (m_trackerMode & TRACKER_MODE_HANDLES) != 0);
    if (notify)
        NotifyTrackerChanged(before, q);
    return TRUE;
}

BOOL CTrackerPreviewMonitor::GetQuadrangle(TQuadrangle* out) {
    if (!m_tracker || !out)
        return FALSE;
    static constexpr int kOutward[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    *out = m_tracker->GetQuadrangle();
    for (int i = 0; i < 4; ++i) {
        out->pt[i].x += kOutward[i][0];
        out->pt[i].y += kOutward[i][1];
    }
    return TRUE;
}

BOOL CTrackerPreviewMonitor::GetTrackerArea(RECT* out) {
    if (!m_hWnd || !out)
        return FALSE;
    ::GetClientRect(m_hWnd, out);
    return TRUE;
}

double CTrackerPreviewMonitor::SetTrackerAspectRatio(double ratio) {
    return m_tracker ? m_tracker->SetAspectRatio(ratio) : -1.0;
}

// The pipette cursor is set by mouse moves, so switching off puts the arrow back at once instead
// of waiting for the next move.
void CTrackerPreviewMonitor::SetPickPointMode(bool on) {
    m_pickPoint = on;
    if (!on && AfxGetApp())
        ::SetCursor(LoadCursorA(nullptr, IDC_ARROW));
}

void CTrackerPreviewMonitor::SetPickColourMode(bool on) {
    m_pickColour = on;
    if (!on && AfxGetApp())
        ::SetCursor(LoadCursorA(nullptr, IDC_ARROW));
}

// True means the key is used up. Escape during a drag comes first, then the listeners, and the
// tracker gets what is left, only in a mode with handles.
bool CTrackerPreviewMonitor::TranslateTrackerKey(UINT key) {
    if (key == VK_ESCAPE && m_dragHandle >= 0) {
        EndTrackerDrag(POINT{}, true);
        return true;
    }
    bool handled = false;
    TrackerListeners().SendKeyDown(Sender(), key, &handled);
    if (handled)
        return true;
    const bool shift = (::GetKeyState(VK_SHIFT) & 0x8000) != 0;
    return m_tracker && (m_trackerMode & TRACKER_MODE_HANDLES) && m_tracker->OnKey(key, shift);
}

bool CTrackerPreviewMonitor::IsTrackerActionLocked() {
    return false;
}

BOOL CTrackerPreviewMonitor::PaintFrame(CDC* dc) {
    const BOOL hadMode = CPreviewMonitor::PaintFrame(dc);
    if (m_tracker && dc)
        m_tracker->Paint(dc->GetSafeHdc());
    return hadMode;
}

// Decides what a press starts: a rubber band, a drag of the quadrangle, or a plain click. Inside
// the quadrangle, a band wins over a drag only if the mode has TRACKER_MODE_BAND_FROM_INSIDE.
void CTrackerPreviewMonitor::OnTrackerButtonDown(UINT, POINT point) {
    // A picking tool takes the click when the button comes up.
    if (m_pickPoint || m_pickColour)
        return;
    int hit = QT_HIT_NONE;
    if ((m_trackerMode & TRACKER_MODE_HANDLES) && m_tracker)
        hit = m_tracker->HitTest(point);
    const TQuadrangle before = m_tracker ? m_tracker->GetQuadrangle() : TQuadrangle{};
    const bool allowed = !IsTrackerActionLocked();
    bool done = false;
    if ((m_trackerMode & TRACKER_MODE_RUBBER_BAND) && m_tracker && allowed &&
        (hit == QT_HIT_NONE || (hit == QT_HIT_INSIDE && (m_trackerMode & TRACKER_MODE_BAND_FROM_INSIDE)))) {
        if (m_trackerMode & TRACKER_MODE_BAND_CURSOR)
            ::SetCursor(ToolCursor(IDC_PREVIEW_RUBBER_BAND));
        // The tracker counts a band only when it is larger than its minimum in both directions.
        done = m_tracker->TrackRubberBand(point);
    } else if ((m_trackerMode & TRACKER_MODE_HANDLES) && m_tracker && allowed && hit >= 0 && hit <= QT_HIT_INSIDE) {
        // The moves and the release carry the drag on, so that every step reaches the listeners.
        ::SetCursor(m_tracker->CursorForHit(hit));
        // A handle of 0 or more marks a running drag for the move, release, Escape and
        // capture-loss paths; m_dragStart is what a cancelled drag goes back to.
        m_dragHandle = hit;
        m_firstDragStep = true;
        m_dragStart = before;
        m_tracker->BeginDrag(hit, point);
        ::SetCapture(m_hWnd);
        return;
    }
    if (!m_tracker)
        return;
    const TQuadrangle after = m_tracker->GetQuadrangle();
    m_tracker->SetQuadrangle(after, (m_trackerMode & TRACKER_MODE_HANDLES) != 0);
    if (done) {
        NotifyTrackerChanged(before, after);
        if (HWND parent = ::GetParent(m_hWnd))
            ::SendMessageA(parent, WM_TRACKER_FINISHED, 0, reinterpret_cast<LPARAM>(m_hWnd));
    } else if (hit == QT_HIT_NONE || hit == QT_HIT_INSIDE) {
        // Also reached when a band stayed too small or the tracker is locked: the press then
        // counts as a click.
        NotifyTrackerClick(point);
    }
}

// Callers make sure that a tracker exists and is dragging. A listener may alter the proposed
// shape, which is set again only if it really differs. The exchange hands out true for the first
// step of a drag and false afterwards.
void CTrackerPreviewMonitor::OnTrackerDragStep(POINT point) {
    const TQuadrangle before = m_tracker->GetQuadrangle();
    m_tracker->DragTo(point);
    TQuadrangle dragged = m_tracker->GetQuadrangle();
    if (TrackerListeners().SendAdjustQuadrangle(Sender(), m_dragHandle, before, &dragged,
                                                std::exchange(m_firstDragStep, false)) &&
        dragged != m_tracker->GetQuadrangle())
        m_tracker->SetQuadrangle(dragged, true);
}

void CTrackerPreviewMonitor::EndTrackerDrag(POINT point, bool cancel) {
    if (m_dragHandle < 0)
        return;
    // The release point counts as one last step, so listeners can adjust the final shape too; a
    // cancel skips it and ignores the point.
    if (!cancel && m_tracker && m_tracker->IsDragging())
        OnTrackerDragStep(point);
    // Cleared before ReleaseCapture, which sends WM_CAPTURECHANGED to this window right away; with
    // the handle still set, that message would cancel the drag just being completed.
    m_dragHandle = -1;
    if (::GetCapture() == m_hWnd)
        ::ReleaseCapture();
    // SetTrackerMode(0) may have removed the tracker in the middle of the drag; handle and capture
    // are already given back by now.
    if (!m_tracker)
        return;
    // An Escape may have ended the tracker's drag already: nothing was dragged then.
    const bool done = m_tracker->IsDragging() && m_tracker->EndDrag(cancel);
    if (!done)
        m_tracker->SetQuadrangle(m_dragStart, (m_trackerMode & TRACKER_MODE_HANDLES) != 0);
    const TQuadrangle after = m_tracker->GetQuadrangle();
    m_tracker->SetQuadrangle(after, (m_trackerMode & TRACKER_MODE_HANDLES) != 0);
    if (!done)
        return;
    NotifyTrackerChanged(m_dragStart, after);
    if (HWND parent = ::GetParent(m_hWnd))
        ::SendMessageA(parent, WM_TRACKER_FINISHED, 0, reinterpret_cast<LPARAM>(m_hWnd));
}

void CTrackerPreviewMonitor::OnTrackerMouseMove(POINT point) {
    if (m_dragHandle >= 0 && m_tracker && m_tracker->IsDragging()) {
        OnTrackerDragStep(point);
        return;
    }
    if (m_pickPoint || m_pickColour)
        ::SetCursor(ToolCursor(IDC_PREVIEW_PIPETTE));
    if (!m_tracker || !(m_trackerMode & TRACKER_MODE_HANDLES) || (m_trackerMode & TRACKER_MODE_RESERVED))
        return;
    const int hit = m_tracker->HitTest(point);
    HCURSOR cursor;
    // Mirrors the choice in OnTrackerButtonDown, so the cursor shows what a press would start:
    // outside the quadrangle the band cursor, inside it the band cursor only with
    // TRACKER_MODE_BAND_FROM_INSIDE, over a handle the tracker's own.
    if (!(m_trackerMode & TRACKER_MODE_RUBBER_BAND) || !(m_trackerMode & TRACKER_MODE_BAND_CURSOR))
        cursor = m_tracker->CursorForHit(hit);
    else if (hit == QT_HIT_NONE)
        cursor = ToolCursor(IDC_PREVIEW_RUBBER_BAND);
    else if (hit == QT_HIT_INSIDE)
        cursor = (m_trackerMode & TRACKER_MODE_BAND_FROM_INSIDE) ? ToolCursor(IDC_PREVIEW_RUBBER_BAND)
                                                                 : m_tracker->CursorForHit(QT_HIT_INSIDE);
    else
        cursor = m_tracker->CursorForHit(hit);
    ::SetCursor(cursor);
}

// A running drag is ended before the picking tools are looked at. Colour picking goes before point
// picking: with both on, listeners hear of the point, but m_pickedPoint and the parent's
// WM_TRACKER_POINT_PICKED are left out.
void CTrackerPreviewMonitor::OnTrackerButtonUp(POINT point) {
    if (m_dragHandle >= 0) {
        EndTrackerDrag(point, false);
        return;
    }
    if (m_pickColour) {
        NotifyPointPicked(point);
        return;
    }
    if (!m_pickPoint)
        return;
    m_pickedPoint = point;
    if (HWND parent = ::GetParent(m_hWnd))
        ::SendMessageA(parent, WM_TRACKER_POINT_PICKED, 0, MAKELPARAM(point.x, point.y));
    NotifyPointPicked(point);
}

void CTrackerPreviewMonitor::PreSubclassWindow() {
    CPreviewMonitor::PreSubclassWindow();
    ::SetWindowLongA(m_hWnd, GWL_STYLE, ::GetWindowLongA(m_hWnd, GWL_STYLE) | WS_CLIPSIBLINGS);
}

void CTrackerPreviewMonitor::OnMoved() {
    CPreviewMonitor::OnMoved();
    ApplyTrackerArea();
}

// Listeners are told last, when the tracker already works with the new client area.
void CTrackerPreviewMonitor::OnSized() {
    CPreviewMonitor::OnSized();
    ApplyTrackerArea();
    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    TrackerListeners().SendOwnerSized(Sender(), RectWidth(client), RectHeight(client));
}

LRESULT CTrackerPreviewMonitor::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    const POINT point{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
    switch (message) {
    case WM_CREATE: {
        const LRESULT r = CPreviewMonitor::WindowProc(message, wParam, lParam);
        if (r != -1)
            ::SetWindowLongA(m_hWnd, GWL_STYLE, ::GetWindowLongA(m_hWnd, GWL_STYLE) | WS_CLIPSIBLINGS);
        if (m_tracker)
            ApplyTrackerArea();
        return r;
    }
    case WM_LBUTTONDOWN:
        OnTrackerButtonDown(static_cast<UINT>(wParam), point);
        break; // forwarded below
    case WM_MOUSEMOVE:
        OnTrackerMouseMove(point);
        break;
    case WM_LBUTTONUP:
        OnTrackerButtonUp(point);
        break;
    case WM_CAPTURECHANGED:
        // Another window took the mouse: the drag is dropped.
        if (m_dragHandle >= 0 && reinterpret_cast<HWND>(lParam) != m_hWnd)
            EndTrackerDrag(point, true);
        break;
    case WM_SETCURSOR:
        if (m_tracker || m_pickPoint || m_pickColour)
            return TRUE; // the mouse moves set it
        break;
    default:
        break;
    }
    return CPreviewMonitor::WindowProc(message, wParam, lParam);
}

// ---- CGraphicsPreviewMonitor ----

LRESULT CGraphicsPreviewMonitor::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // Only painting can differ: while the film overview flag is set, the overview replaces both
    // the mode's picture and the tracker; without a movie or the flag the base class paints.
    ProjektInfo* movie = message == WM_PAINT ? GetCurrentArrangement() : nullptr;
    if (!movie || !(movie->pi_StateFlags & PI_STATE_FILM_OVERVIEW))
        return CTrackerPreviewMonitor::WindowProc(message, wParam, lParam);
    PAINTSTRUCT ps{};
    if (HDC dc = ::BeginPaint(m_hWnd, &ps)) {
        RECT client{};
        ::GetClientRect(m_hWnd, &client);
        ::FillRect(dc, &client, static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH)));
        PaintFilmOverview(dc, movie, client);
    }
    ::EndPaint(m_hWnd, &ps);
    return 0;
}

// The parent monitor's own arrangement goes before the program's current one, which may be a
// different one.
ProjektInfo* CGraphicsPreviewMonitor::ParamsArrangement() {
    if (CGraphics* monitor = GetParentMonitor())
        if (ProjektInfo* vip = monitor->GetVIP())
            return vip;
    return GetCurrentVIP();
}

// The full-screen setting counts only if the default is VIDEO_MODE_VFW, the parent is full screen
// and the set type is available: with the initial VIDEO_MODE_DSHOW_VMR9 that type is then
// returned, while another default stays even in full screen.
int CGraphicsPreviewMonitor::ResolveDefaultType() {
    const int type = GetDefaultVideoMode();
    CGraphics* monitor = GetParentMonitor();
    if (monitor && monitor->IsFullScreen() && type == VIDEO_MODE_VFW) {
        const int fullScreen = GetFullScreenVideoModeSetting();
        if (fullScreen != VIDEO_MODE_NONE && IsVideoModeAvailable(fullScreen))
            return fullScreen;
    }
    return type;
}

HRESULT CGraphicsPreviewMonitor::GetVideoModeParams(VideoModeParams* params, VideoModeGraphInfo* extra,
                                                    int modeType) {
    return CTrackerPreviewMonitor::GetVideoModeParams(params, extra, modeType);
}

bool CGraphicsPreviewMonitor::IsTrackerActionLocked() {
    CGraphics* monitor = GetParentMonitor();
    return monitor && monitor->IsTrackerLocked();
}

// Null when there is no graphics window, so callers must test it.
CTrackerOwnerBase* GetMonitorTrackerOwner() {
    CGraphics* monitor = GetGraphicsWindow();
    return monitor ? monitor->GetPreviewMonitor() : nullptr;
}
