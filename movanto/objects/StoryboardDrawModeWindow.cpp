/*
 * Shows an arrangement as a multi-line storyboard in a dialog window that the host creates through
 * COM and drives through the draw-mode interfaces. The list itself, its scrolling and its drawing
 * come from the base classes; the code here translates the host's calls to them, reports the
 * visible range back and passes most commands on to the main window. While the storyboard is
 * shown, the end marker is moved to the end of the last object, and it is put back or moved along
 * when another window takes over. Zoom step and marker state are kept per parent window, so they
 * survive a change of parent. The class has to be registered on the GUI thread before the window
 * can be created through COM, and revoked on the same thread.
 */
#include "objects/StoryboardDrawModeWindow.h"

#include "model/Markers.h"
#include "model/MarkerListEntry.h"
#include "model/ModelWalk.h"
#include "model/ObjectSearch.h"
#include "model/TrackViews.h"
#include "model/records/ProjektInfo.h"
#include "views/ArrangerKeys.h"
#include "views/Nelk4Doc.h"

#include "WOXGuiLibraries/woxgui/Source/WOXFader.h"

#include <afxwin.h>
#include <com/classfactory.h>
#include <objbase.h>

#include <algorithm>
#include <new>

namespace {

using namespace modelwalk;

#define ID_MAIN_MAXIMIZE 33280
#define ID_MAIN_RESTORE 34956
#define ID_MAIN_CLOSE 33282
#define TLCN_AFTER_PAINT 41

constexpr uint32_t kMarkerFlags = 25;

// Has to agree with the casts in QueryInterface: an identifier accepted here without a branch
// there would be answered with the IDrawModeWindow pointer.
bool IsOurInterface(REFIID riid) {
    return IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IDrawModeWindow) ||
           IsEqualIID(riid, IID_IDrawModeWindowHandler) || IsEqualIID(riid, IID_IDrawModeWindowNotification) ||
           IsEqualIID(riid, IID_IDrawModeWindowMouseHandler) || IsEqualIID(riid, IID_IDrawModeWindowStatic);
}

// Gives -1 when there is no end marker, which OnDrawModeWindowChanged takes as nothing to restore.
int32_t EndMarkerPosition(ProjektInfo* a) {
    MarkerListEntry* end = FindCursorEntry(a, MT_END, nullptr);
    return end ? end->mle_StartSample : -1;
}

void MoveEndMarker(ProjektInfo* a, int32_t position) {
    if (MarkerListEntry* end = FindCursorEntry(a, MT_END, nullptr))
        MoveCursorEntry(a, end, position, 0, kMarkerFlags, nullptr);
}

CMultiLineSBDrawModeWindow* NewStoryboardWindow() {
    return NewReferencedObject<CMultiLineSBDrawModeWindow>();
}
using StoryboardWindowFactory = CSimpleClassFactory<CMultiLineSBDrawModeWindow* (*)()>;

IClassFactory* g_factory = nullptr; // GUI thread only
DWORD g_cookie = 0;                 // GUI thread only
// The class object lives in the registering (GUI) thread's COM.
bool g_comStarted = false; // GUI thread only

} // namespace

void RegisterStoryboardWindowClass() {
    CMultiLineStoryBoard::RegisterTemplate();
    // A held cookie means the class object is registered already; a second registration would lose
    // the first cookie and with it the means to revoke it.
    if (g_cookie)
        return;
    // S_FALSE, for a thread where COM is already running, counts as success too and needs its own
    // CoUninitialize, which g_comStarted remembers.
    g_comStarted = SUCCEEDED(CoInitialize(nullptr));
    if (!g_factory) {
        g_factory = new (std::nothrow) StoryboardWindowFactory(&NewStoryboardWindow);
        if (!g_factory)
            return;
        // This reference belongs to g_factory and is given back in RevokeStoryboardWindowClass.
        g_factory->AddRef();
    }
    DWORD cookie = 0;
    if (SUCCEEDED(CoRegisterClassObject(CLSID_CMultiLineSBDrawModeWindow, g_factory, CLSCTX_INPROC_SERVER,
                                        REGCLS_MULTIPLEUSE, &cookie)))
        g_cookie = cookie;
}

// Undoes the registration in reverse order: COM lets go of the class object first, then the
// factory's own reference goes, and COM is closed last, since the first step still needs it.
void RevokeStoryboardWindowClass() {
    if (g_cookie)
        CoRevokeClassObject(g_cookie);
    g_cookie = 0;
    if (g_factory)
        g_factory->Release();
    g_factory = nullptr;
    if (g_comStarted)
        CoUninitialize();
    g_comStarted = false;
}

CMultiLineSBDrawModeWindow::CMultiLineSBDrawModeWindow()
    : CDrawModeChild(IDD_FOTO_OVERVIEW, nullptr, nullptr) {}

CMultiLineSBDrawModeWindow::~CMultiLineSBDrawModeWindow() {
    // The window is destroyed in the destructor's body, where the members still exist and messages
    // such as WM_DESTROY still reach this class's WindowProc.
    m_destroying = true;
    if (m_hWnd)
        DestroyWindow();
}

STDMETHODIMP CMultiLineSBDrawModeWindow::QueryInterface(REFIID riid, void** object) {
    if (!object)
        return E_POINTER;
    *object = nullptr;
    // Unknown identifiers leave here with the result already null, as COM requires.
    if (!IsOurInterface(riid))
        return E_NOINTERFACE;
    // Each interface is a separate base with its own pointer, hence the separate casts. IUnknown
    // falls to the last branch and so gets the same pointer at each request, which COM uses to
    // compare identities.
    if (IsEqualIID(riid, IID_IDrawModeWindowHandler))
        *object = static_cast<IDrawModeWindowHandler*>(this);
    else if (IsEqualIID(riid, IID_IDrawModeWindowNotification))
        *object = static_cast<IDrawModeWindowNotification*>(this);
    else if (IsEqualIID(riid, IID_IDrawModeWindowMouseHandler))
        *object = static_cast<IDrawModeWindowMouseHandler*>(this);
    else if (IsEqualIID(riid, IID_IDrawModeWindowStatic))
        *object = static_cast<IDrawModeWindowStatic*>(this);
    else
        *object = static_cast<IDrawModeWindow*>(this);
    AddRef();
    return S_OK;
}

STDMETHODIMP_(ULONG) CMultiLineSBDrawModeWindow::AddRef() {
    return static_cast<ULONG>(++m_refs);
}

STDMETHODIMP_(ULONG) CMultiLineSBDrawModeWindow::Release() {
    // The count is kept in a local because the member is gone after the delete.
    const LONG left = --m_refs;
    if (left == 0)
        delete this;
    return static_cast<ULONG>(left);
}

// --- IDrawModeWindow ---

STDMETHODIMP CMultiLineSBDrawModeWindow::Create(ProjektInfo* arrangement, HWND parent, LONG key) {
    // An object holds one window at a time: a second call fails while the first window exists.
    if (!arrangement || !parent || !::IsWindow(parent) || m_hWnd)
        return E_FAIL;
    // Stored before the window is made, so that GetArrangement has an answer for messages handled
    // during creation.
    m_arrangement = arrangement;
    if (!CreateModeless(IDD_FOTO_OVERVIEW, CWnd::FromHandle(parent)) || !m_hWnd)
        return E_FAIL;
    views::AdoptDrawModeChild(m_hWnd, parent);
    m_key = key;
    return S_OK;
}

BOOL CMultiLineSBDrawModeWindow::OnInitDialog() {
    CMultiLineStoryBoard::OnInitDialog();
    RECT client{};
    GetClientRect(&client);
    // A description's fader of another kind only sends scroll messages; it keeps its place and
    // the window adds none of its own.
    CWnd* described = GetDlgItem(IDC_FOV_ZOOM_FADER);
    // Three cases follow: a CWOX_Fader from the description is used directly, another kind of
    // control is left in place and heard through WM_HSCROLL, and with no control at all the window
    // makes its own fader.
    auto* fader = dynamic_cast<CWOX_Fader*>(described);
    if (!described) {
        auto own = std::make_unique<CWOX_Fader>();
        // The window's own fader uses the same control ID as a described one. If it can't be
        // created, the object is dropped at the end of this block and no row is reserved.
        if (own->CreateFader(RECT{0, 0, kZoomFaderWidth, kZoomFaderRow - 6}, this, IDC_FOV_ZOOM_FADER)) {
            own->InitControl();
            m_ownZoomFader = std::move(own);
            fader = m_ownZoomFader.get();
        }
    }
    // The fader, the description's or the window's own, takes a row below the slides.
    if (fader || described) {
        // Has to be set before the size message, which makes the base class lay out the window
        // again with the row taken into account.
        m_zoomFaderRow = true;
        SendMessage(WM_SIZE, SIZE_RESTORED, MAKELPARAM(client.right, client.bottom));
    }
    AttachZoomFader(fader);
    return TRUE;
}

// Makes the fader the zoom control: the listener leaves the earlier fader first, so that one no
// longer changes the step. The pointer doesn't own the fader; one made by the window belongs to
// m_ownZoomFader.
void CMultiLineSBDrawModeWindow::AttachZoomFader(CWOX_Fader* fader) {
    if (!fader)
        return;
    if (m_zoomFader && m_zoomFader != fader)
        m_zoomFader->GetListeners().RemoveListener(&m_zoomListener);
    m_zoomFader = fader;
    fader->GetListeners().AddListener(&m_zoomListener);
    fader->SetRange(1, m_zoom.largest, m_zoom.base);
    fader->SetPosEx(m_zoom.base, true, false);
}

void CMultiLineSBDrawModeWindow::OnZoomFaderScroll(HWND source, UINT code, UINT position) {
    // The listened fader's moves arrive through its listener; its scroll messages would set the
    // step a second time.
    if (m_zoomFader && source == m_zoomFader->GetSafeHwnd())
        return;
    // Another CWOX_Fader is asked for its position directly. For other controls the position comes
    // from the message, where it is valid only with the two thumb codes and has just 16 bits.
    if (auto* fader = dynamic_cast<CWOX_Fader*>(CWnd::FromHandlePermanent(source)))
        SetZoomStep(static_cast<int32_t>(fader->GetPos()), false);
    else if (code == SB_THUMBPOSITION || code == SB_THUMBTRACK)
        SetZoomStep(static_cast<int32_t>(position), false);
}

STDMETHODIMP CMultiLineSBDrawModeWindow::Destroy() {
    if (!m_hWnd)
        return E_FAIL;
    return DestroyWindow() ? S_OK : E_FAIL;
}

// With a view set, its document decides, and the result is null if the view has no document;
// callers have to check. Without a view, or with a handle that isn't a CNelk4View, the arrangement
// given to Create is used.
ProjektInfo* CMultiLineSBDrawModeWindow::GetArrangement() {
    if (!m_view)
        return m_arrangement;
    auto* view = dynamic_cast<CNelk4View*>(CWnd::FromHandlePermanent(m_view));
    if (!view)
        return m_arrangement;
    CNelk4Doc* doc = view->GetDocument();
    return doc ? doc->GetProjekt() : nullptr;
}

// The argument is ignored and the base class gets 0. An arrangement without objects then shows the
// hint for an empty storyboard.
void CMultiLineSBDrawModeWindow::RefreshList(UINT) {
    CFotoOverViewBase::RefreshList(0);
    if (ProjektInfo* a = GetArrangement(); a && CountArrangementObjects(a) == 0)
        EnsureEmptyHint();
}

void CMultiLineSBDrawModeWindow::LoadOverviewSkin() {
    if (!LoadMainScreenDescription("mainscreen/CMLStoryBoardDrawModeWindow.ini", TRUE))
        return;
    CMultiLineStoryBoard::LoadOverviewSkin();
}

// --- IDrawModeWindowHandler ---

STDMETHODIMP CMultiLineSBDrawModeWindow::GetViewRects(const RECT* area, RECT* rects, int count) {
    ProjektInfo* a = GetArrangement();
    if (!rects || !a || count < 1)
        return E_FAIL;
    // The storyboard is a single area for all tracks, so only the first rectangle is filled and
    // the others stay empty.
    for (int i = 0; i < count; ++i)
        rects[i] = RECT{0, 0, 0, 0};
    RECT source{};
    if (area)
        source = *area;
    else if (m_hWnd)
        ::GetClientRect(m_hWnd, &source);
    // A content placeholder in the dialog takes precedence over both the given area and the client
    // area. Its screen rectangle is mapped to this window's client coordinates.
    if (HWND placeholder = m_hWnd ? ::GetDlgItem(m_hWnd, IDC_FOV_CONTENT) : nullptr) {
        ::GetWindowRect(placeholder, &source);
        ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&source), 2);
    }
    rects[0] = source;
    return S_OK;
}

STDMETHODIMP CMultiLineSBDrawModeWindow::ShowPosition(TrackViewState* row, int64_t position, int alignment) {
    if (!row)
        return E_POINTER;
    // The list is rebuilt before scrolling so that the position is looked up among the present
    // objects. The row serves only as a check here.
    RebuildList();
    ScrollToObjectAt(static_cast<int32_t>(position), alignment);
    return S_OK;
}

STDMETHODIMP CMultiLineSBDrawModeWindow::DrawTrack(SampleInfo* track, TrackViewState* row, LONG, LONG, int mode) {
    if (!track || !row)
        return E_POINTER;
    ProjektInfo* a = GetArrangement();
    if (!a)
        return E_FAIL;
    // The host calls this for single tracks, but the storyboard is one picture: it is repainted
    // for the first track only, otherwise it would be painted once per track.
    if (track == FirstTrack(a) && m_control && m_control->m_hWnd) {
        ::InvalidateRect(m_control->m_hWnd, nullptr, TRUE);
        ::UpdateWindow(m_control->m_hWnd);
    }
    // Recorded for each row, repainted or not, since NeedsRedraw is asked per row.
    CommitDrawnSpan(row, mode);
    return S_OK;
}

STDMETHODIMP CMultiLineSBDrawModeWindow::DrawTrackIfChanged(SampleInfo* track, TrackViewState* row, LONG a, LONG b,
                                                            int mode) {
    if (!row || !NeedsRedraw(row, mode))
        return 0;
    return DrawTrack(track, row, a, b, mode);
}

STDMETHODIMP CMultiLineSBDrawModeWindow::ObjectsChanged() {
    ProjektInfo* a = GetArrangement();
    if (!a || !FirstTrack(a))
        return E_FAIL;
    // A first track without objects is not an error; the range is just left as it was.
    if (FirstObject(FirstTrack(a)))
        UpdateTrackViewRange();
    return S_OK;
}

// Answers 0 for a point inside the storyboard's area. Otherwise it fails and leaves -1 in the
// index.
STDMETHODIMP CMultiLineSBDrawModeWindow::TrackAtPoint(POINT point, HWND window, DWORD flags, int* index) {
    if (!index)
        return E_POINTER;
    *index = -1;
    if (!GetArrangement() || !window || !m_hWnd)
        return E_FAIL;
    if (!ContainsWindow(window))
        return E_FAIL;
    // Bit 1 says that the point is in screen coordinates; without it the point is relative to the
    // given window.
    if (flags & 1)
        ::ScreenToClient(m_hWnd, &point);
    else
        ::MapWindowPoints(window, m_hWnd, &point, 1);
    RECT rects[1];
    if (FAILED(GetViewRects(nullptr, rects, 1)))
        return E_FAIL;
    const RECT& r = rects[0];
    // All four edges count as inside, unlike with PtInRect, which leaves out the right and bottom
    // ones.
    if (point.x >= r.left && point.x <= r.right && point.y >= r.top && point.y <= r.bottom) {
        *index = 0;
        return S_OK;
    }
    return E_FAIL;
}

STDMETHODIMP CMultiLineSBDrawModeWindow::InsertIndexAtPoint(POINT screenPoint, int* index) {
    if (!index)
        return E_POINTER;
    if (!GetArrangement())
        return E_FAIL;
    *index = CFotoOverViewBase::InsertIndexAtPoint(screenPoint);
    return S_OK;
}

STDMETHODIMP CMultiLineSBDrawModeWindow::ZoomIn() {
    SetZoomStep(m_zoom.step + 1, true);
    return S_OK;
}

STDMETHODIMP CMultiLineSBDrawModeWindow::ZoomOut() {
    SetZoomStep(m_zoom.step - 1, true);
    return S_OK;
}

// --- IDrawModeWindowNotification ---

STDMETHODIMP CMultiLineSBDrawModeWindow::OnDrawModeWindowChanged(IDrawModeWindow* shown, IDrawModeWindow* previous) {
    ProjektInfo* a = GetArrangement();
    if (!m_control || !a)
        return S_OK;
    IDrawModeWindow* self = static_cast<IDrawModeWindow*>(this);
    // The list is brought up to date before the marker is touched. Both branches work on
    // m_current, so the state saved on showing is what the later hiding reads.
    if (shown == self) {
        RebuildList();
        UpdateTrackViewRange();
        // The position has to be read before the marker is moved. With the marker at 5000 and the
        // last object ending at 8000, 5000 is remembered, the marker goes to 8000 and endFollows
        // is false.
        m_current.endPosition = EndMarkerPosition(a);
        const int32_t end = GetEndOfLastObject(a, 0);
        MoveEndMarker(a, end);
        m_current.endFollows = m_current.endPosition == end;
    }
    // A marker that stood at the end when the window was shown goes to the present end, which may
    // have moved meanwhile: 8000 becomes 9000 if the objects now end there. Another marker returns
    // to its remembered place.
    if (previous == self) {
        if (m_current.endFollows)
            MoveEndMarker(a, GetEndOfLastObject(a, 0));
        else if (m_current.endPosition != -1)
            MoveEndMarker(a, m_current.endPosition);
        m_scrollSyncPending = true;
    }
    return S_OK;
}

STDMETHODIMP CMultiLineSBDrawModeWindow::PositionChanged(int64_t position) {
    DrawPlayCursor(static_cast<int32_t>(position));
    return S_OK;
}

STDMETHODIMP CMultiLineSBDrawModeWindow::Notify(LONG code) {
    if (code == 5)
        ForgetCursorObject();
    return S_OK;
}

// --- IDrawModeWindowMouseHandler ---

STDMETHODIMP CMultiLineSBDrawModeWindow::AutoScroll(POINT screenPoint, BOOL flag) {
    if (flag || !m_control || !m_control->m_hWnd)
        return E_FAIL;
    ::ScreenToClient(m_control->m_hWnd, &screenPoint);
    // The pointer's place in the control is added to the scroll offset: with 200 scrolled and the
    // pointer at 30, the new offset is 230. A pointer above or left of the control gives a
    // negative part and scrolls back.
    const POINT at = m_control->GetScrollPosition();
    m_control->SetScrollPosition(POINT{screenPoint.x + at.x, screenPoint.y + at.y}, TRUE);
    return S_OK;
}

// --- IDrawModeWindowStatic ---

STDMETHODIMP CMultiLineSBDrawModeWindow::OnParentChanged(HWND oldParent, HWND newParent) {
    if (oldParent == newParent)
        return S_OK;
    // The step lives in m_zoom, so it is copied into the settings just before they are saved.
    m_current.zoomStep = m_zoom.step;
    m_settings[oldParent] = m_current;
    auto it = m_settings.find(newParent);
    if (it != m_settings.end()) {
        m_current.endPosition = it->second.endPosition;
        m_current.endFollows = it->second.endFollows;
        SetZoomStep(it->second.zoomStep, true);
        // Reads the step back from m_zoom, so the settings hold the one actually in force after
        // the call.
        m_current.zoomStep = m_zoom.step;
    }
    return S_OK;
}

STDMETHODIMP CMultiLineSBDrawModeWindow::OnViewDestroyed(HWND view) {
    // Windows can give a destroyed window's handle to a new one, which would then inherit these
    // settings.
    m_settings.erase(view);
    return S_OK;
}

LRESULT CMultiLineSBDrawModeWindow::OnListNotify(UINT code, LPARAM value) {
    // After a paint the visible part may have changed, so the range is reported again; the base
    // class still gets the notification.
    if (code == TLCN_AFTER_PAINT)
        UpdateTrackViewRange();
    return CMultiLineStoryBoard::OnListNotify(code, value);
}

BOOL CMultiLineSBDrawModeWindow::PreTranslateMessage(MSG* msg) {
    // The arrangement's keys come first, before the base class can use them for the dialog.
    if (views::RouteKeyToArrangement(this, msg, nullptr, false))
        return TRUE;
    return CMultiLineStoryBoard::PreTranslateMessage(msg);
}

LRESULT CMultiLineSBDrawModeWindow::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_SETCURSOR:
        ::SetCursor(::LoadCursorA(nullptr, IDC_ARROW));
        // TRUE ends the cursor handling, so the arrow set here isn't replaced by a default.
        return TRUE;
    case WM_DESTROY:
        ForgetMainScreenButtons(*this);
        break;
    case WM_HSCROLL:
        // A null lParam means the window's own scroll bar, which is left to the base class along
        // with the other controls.
        if (lParam && ::GetDlgCtrlID(reinterpret_cast<HWND>(lParam)) == IDC_FOV_ZOOM_FADER) {
            OnZoomFaderScroll(reinterpret_cast<HWND>(lParam), LOWORD(wParam), HIWORD(wParam));
            return 0;
        }
        break;
    case WM_SIZE: {
        // The base class lays out the list first; the scroll position is then marked for
        // synchronising with the new size.
        const LRESULT r = CMultiLineStoryBoard::WindowProc(message, wParam, lParam);
        m_scrollSyncPending = true;
        return r;
    }
    case WM_DROPFILES:
        if (HWND parent = ::GetParent(m_hWnd))
            return ::SendMessageA(parent, message, wParam, lParam);
        return 0;
    case WM_COMMAND: {
        const UINT id = LOWORD(wParam);
        const bool child = (::GetWindowLongA(m_hWnd, GWL_STYLE) & WS_CHILD) != 0;
        // The order of these tests matters, because whatever passes them all goes to the main
        // window. As a child, the window leaves closing to its base class, and so it does with the
        // zoom combo and 3487 in either state.
        if (id == ID_MAIN_CLOSE && child)
            break;
        if (id == IDC_FOV_ZOOM_COMBO || id == 3487)
            break;
        // Maximising and restoring a child concern the window around it, so the parent gets the
        // command.
        if (child && (id == ID_MAIN_MAXIMIZE || id == ID_MAIN_RESTORE)) {
            if (HWND parent = ::GetParent(m_hWnd))
                return ::SendMessageA(parent, message, wParam, lParam);
            return 0;
        }
        // The comparison with its own handle keeps the window from sending the command to itself
        // without end.
        if (CWnd* frame = AfxGetMainWnd(); frame && frame->m_hWnd && frame->m_hWnd != m_hWnd)
            return ::SendMessageA(frame->m_hWnd, message, wParam, lParam);
        return 0;
    }
    default:
        break;
    }
    return CMultiLineStoryBoard::WindowProc(message, wParam, lParam);
}
