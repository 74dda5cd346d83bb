/*
 * Frames the arranger or the storyboard in a skinned dialog that sits in a parent window and holds
 * the track window. The constructor registers the dialog templates, Create makes the dialog, and
 * the derived class's MakeContents then fills it. The base keeps the track window in m_track and
 * fits it again whenever the dialog is resized. WindowProc handles little itself: it passes input
 * and commands on to the track window, the parent or the main frame. The object is reference
 * counted, and the last Release destroys the window before deleting the object.
 */
#include "views/ArrangerDrawModeWindow.h"

#include "shell/SkinFileNames.h"
#include "views/ArrangerToolStrip.h"
#include "views/ArrangerView.h"
#include "views/ToolDialogNames.h"

#include <win32/dialog.h>

#include <afxwin.h>

#include <cstdio>
#include <cstring>

namespace views {

namespace {

// The tooltip text request of a tool window.
constexpr int kToolTipTextRequest = -520;

// A directory of that name does not count, nor does a path whose attributes cannot be read.
bool FileExists(const std::string& path) {
    const DWORD a = GetFileAttributesA(path.c_str());
    return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

HWND MainFrameWindow() {
    CWnd* main = AfxGetMainWnd();
    return main ? main->GetSafeHwnd() : nullptr;
}

} // namespace

// Picks the description file for a window class, puts it through the skin's file mapping and
// returns the bare name. At a width of 800, "CStoryBoardDrawModeWindow" becomes
// "CStoryBoardDrawModeWindow_800.ini" if the probe finds that file, else
// "CStoryBoardDrawModeWindow.ini", before the mapping. An empty class name gives an empty result.
std::string GetDrawModeSkinFileName(const char* className, int screenWidth, const std::string& skinFolder) {
    if (!className || !*className)
        return {};
    std::string name(className, strnlen(className, MAX_PATH - 1));
    if (screenWidth <= 800 && FileExists(skinFolder + name + "_800.ini"))
        name += "_800";
    name += ".ini";
    const std::string inMainScreen = skinFolder + DRAWMODE_SKIN_SUBFOLDER + name;
    CString skinned(inMainScreen.c_str());
    ApplySkinToFileName(skinned);
    std::string result = static_cast<const char*>(skinned);
    // The folder is cut off at the last slash of either kind, because OnInitDialog puts the
    // subfolder in front again.
    const size_t slash = result.find_last_of("/\\");
    if (slash != std::string::npos)
        result.erase(0, slash + 1);
    if (result.size() > MAX_PATH - 1)
        result.resize(MAX_PATH - 1);
    return result;
}

CArrOrSBDrawModeWndBase::CArrOrSBDrawModeWndBase(UINT templateId, const char* className)
    : CDrawModeChild(templateId), m_templateId(templateId), m_className(className) {
    RegisterTemplates();
}

// The window is destroyed while this class's part of the object still exists, so its messages
// still reach this WindowProc. After Destroy the handle is null and nothing is left to do.
CArrOrSBDrawModeWndBase::~CArrOrSBDrawModeWndBase() {
    if (m_hWnd)
        DestroyWindow();
}

// The flag is shared by all instances, so the templates are registered once, by the first window
// constructed.
void CArrOrSBDrawModeWndBase::RegisterTemplates() {
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    // Empty frames of 442 x 233 dialog units: the arranger's a hidden child, the storyboard's shown.
    win32::DialogTemplate arranger;
    arranger.style = WS_CHILD | WS_CLIPCHILDREN;
    arranger.cx = 442;
    arranger.cy = 233;
    win32::RegisterDialogTemplate(IDD_ARRANGER_DRAWMODE, arranger);
    win32::DialogTemplate storyboard;
    storyboard.style = WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN;
    storyboard.cx = 442;
    storyboard.cy = 233;
    win32::RegisterDialogTemplate(IDD_STORYBOARD_DRAWMODE, storyboard);
}

STDMETHODIMP CArrOrSBDrawModeWndBase::QueryInterface(REFIID riid, void** object) {
    if (!object)
        return E_POINTER;
    *object = nullptr;
    // IUnknown is answered with the IDrawModeWindow pointer, so each request for it yields the
    // same address, as COM's identity rule demands.
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IDrawModeWindow))
        *object = static_cast<IDrawModeWindow*>(this);
    else if (IsEqualIID(riid, IID_IDrawModeWindowMouseHandler))
        *object = static_cast<IDrawModeWindowMouseHandler*>(this);
    else
        return E_NOINTERFACE;
    AddRef();
    return S_OK;
}

STDMETHODIMP_(ULONG) CArrOrSBDrawModeWndBase::AddRef() {
    return static_cast<ULONG>(InterlockedIncrement(&m_refs));
}

STDMETHODIMP_(ULONG) CArrOrSBDrawModeWndBase::Release() {
    const LONG left = InterlockedDecrement(&m_refs);
    if (left == 0) {
        Destroy();
        delete this;
    }
    // The count comes from the local copy, since the object may already be deleted.
    return static_cast<ULONG>(left);
}

// One object holds one window at a time: a second call fails until Destroy has run.
STDMETHODIMP CArrOrSBDrawModeWndBase::Create(ProjektInfo* arrangement, HWND parent, LONG key) {
    if (!arrangement || !parent || !::IsWindow(parent) || m_hWnd)
        return E_FAIL;
    if (!CreateModeless(m_templateId, CWnd::FromHandle(parent)) || !m_hWnd)
        return E_FAIL;
    AdoptDrawModeChild(m_hWnd, parent);
    m_key = key;
    if (!MakeContents(arrangement)) {
        // Taking the dialog down again leaves no half-built window, and the null handle allows
        // another Create.
        DestroyWindow();
        return E_FAIL;
    }
    return S_OK;
}

STDMETHODIMP CArrOrSBDrawModeWndBase::Destroy() {
    if (!m_hWnd)
        return E_FAIL;
    // Forgotten first, so that messages arriving during destruction are not passed to the track
    // window, which goes down with its parent. Without a window the call reports E_FAIL.
    m_track = nullptr;
    return DestroyWindow() ? S_OK : E_FAIL;
}

STDMETHODIMP CArrOrSBDrawModeWndBase::SetDragValue(LONG value) {
    m_dragValue = value;
    return S_OK;
}

// Attaches just when the track window shows another arrangement, so repeated calls cost nothing.
void CArrOrSBDrawModeWndBase::ShowArrangement(ProjektInfo* arrangement) {
    if (arrangement && m_track && ::IsWindow(m_track) && ArrangementOfWindow(m_track) != arrangement)
        AttachArrangerWindow(m_track, arrangement);
}

BOOL CArrOrSBDrawModeWndBase::OnInitDialog() {
    // A description that cannot be loaded still leaves the names registered.
    const std::string folder = ResolveSkinFolder(nullptr);
    const std::string file = GetDrawModeSkinFileName(m_className, ::GetSystemMetrics(SM_CXSCREEN), folder);
    // The name is kept only after a successful load; m_skinFile is otherwise left as it was.
    if (LoadMainScreenDescription((DRAWMODE_SKIN_SUBFOLDER + file).c_str(), FALSE))
        m_skinFile = file;
    CWOXRuvi_BeautyDialog::OnInitDialog();
    // Files dropped here are the view's: the view accepts them (a drop on this window would only
    // be sent on to it).
    return FALSE;
}

void CArrOrSBDrawModeWndBase::PlaceTrackWindow() {
    if (!m_track || !::IsWindow(m_track))
        return;
    const RECT r = GetDrawModePlacementRect(m_hWnd);
    ::MoveWindow(m_track, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
}

void CArrOrSBDrawModeWndBase::HoldTrackWindow(HWND track) {
    if (!m_hWnd || !track || !::IsWindow(track))
        return;
    if (::GetParent(track) != m_hWnd)
        ::SetParent(track, m_hWnd);
    // Must be set before PlaceTrackWindow, which works on m_track. The window is shown last, when
    // it already stands in its place.
    m_track = track;
    PlaceTrackWindow();
    ::ShowWindow(track, SW_SHOW);
}

LRESULT CArrOrSBDrawModeWndBase::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    const HWND parent = m_hWnd ? ::GetParent(m_hWnd) : nullptr;
    // Read from the live style, because the storyboard's template starts as a popup.
    const bool child = m_hWnd && (::GetWindowLongA(m_hWnd, GWL_STYLE) & WS_CHILD);
    switch (message) {
    case WM_HSCROLL:
    case WM_DROPFILES:
        return parent ? ::SendMessageA(parent, message, wParam, lParam) : 0;
    case WM_NOTIFY:
        // The notification code is unsigned, so the negative constant is cast to compare equal.
        // Without a main window the request goes to the dialog.
        if (lParam && reinterpret_cast<const NMHDR*>(lParam)->code == static_cast<UINT>(kToolTipTextRequest))
            if (HWND main = MainFrameWindow())
                return ::SendMessageA(main, message, wParam, lParam);
        break;
    // Commands never reach the base dialog, so its default handling of OK and Cancel cannot close
    // this window. As a child it gives maximize and restore to its parent and swallows close; the
    // rest goes to the main frame, or is dropped without one.
    case WM_COMMAND: {
        const UINT id = LOWORD(wParam);
        if (child && (id == ID_MAIN_MAXIMIZE || id == ID_MAIN_RESTORE))
            return parent ? ::SendMessageA(parent, message, wParam, lParam) : 0;
        if (child && id == ID_MAIN_CLOSE)
            return 0;
        if (HWND main = MainFrameWindow())
            return ::SendMessageA(main, message, wParam, lParam);
        return 0;
    }
    case WM_MOUSEWHEEL:
        // The wheel reaches the window that has the keyboard: here it is the track area's.
        if (m_track && ::IsWindow(m_track))
            return ::SendMessageA(m_track, message, wParam, lParam);
        break;
    case WM_SIZE: {
        // The dialog handles its new size first; the track window is then fitted to the resulting
        // layout.
        const LRESULT r = CWOXRuvi_BeautyDialog::WindowProc(message, wParam, lParam);
        PlaceTrackWindow();
        return r;
    }
    case WM_STYLECHANGED:
        // A window drawn through the dialog's memory surface must not clip its children away.
        if (static_cast<int>(wParam) == GWL_STYLE && HasDialogFlag(WOXBDLG_FLG_USE_CONTROL_BLITTING)) {
            const LONG style = ::GetWindowLongA(m_hWnd, GWL_STYLE);
            // Setting the style sends this message again, but by then the bit is clear, so the
            // second pass changes nothing.
            if (style & WS_CLIPCHILDREN)
                ::SetWindowLongA(m_hWnd, GWL_STYLE, style & ~static_cast<LONG>(WS_CLIPCHILDREN));
        }
        break;
    default:
        // The mouse over the window itself (not over its track area) goes to the view.
        if (message >= WM_MOUSEFIRST && message < WM_MOUSEWHEEL && parent) {
            // These macros keep the sign: with the mouse captured, a point left of the window has
            // a negative x, which LOWORD would turn into a large positive one.
            POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
            ::MapWindowPoints(m_hWnd, parent, &p, 1);
            return ::SendMessageA(parent, message, wParam, MAKELPARAM(p.x, p.y));
        }
        break;
    }
    return CWOXRuvi_BeautyDialog::WindowProc(message, wParam, lParam);
}

CArrangerDrawModeWindow::CArrangerDrawModeWindow()
    : CArrOrSBDrawModeWndBase(IDD_ARRANGER_DRAWMODE, "CArrangerDrawModeWindow") {}

bool CArrangerDrawModeWindow::MakeContents(ProjektInfo* arrangement) {
    RECT r{};
    ::GetClientRect(m_hWnd, &r);
    m_track = CreateArrangerWindow(arrangement, m_hWnd, r);
    // On false, Create destroys the dialog and fails. The tool strip and the placement need the
    // track window, so they follow this test.
    if (!m_track)
        return false;
    AddArrangerToolStrip(m_track);
    PlaceTrackWindow();
    return true;
}

CStoryBoardDrawModeWindow::CStoryBoardDrawModeWindow()
    : CArrOrSBDrawModeWndBase(IDD_STORYBOARD_DRAWMODE, "CStoryBoardDrawModeWindow") {}

// Looks up the permanent window map only, so a foreign handle creates no temporary object. A
// window of another class fails the cast, and both cases give null.
HWND DrawModeTrackWindow(HWND drawModeWindow) {
    auto* w = dynamic_cast<CArrOrSBDrawModeWndBase*>(CWnd::FromHandlePermanent(drawModeWindow));
    return w ? w->TrackWindow() : nullptr;
}

} // namespace views
