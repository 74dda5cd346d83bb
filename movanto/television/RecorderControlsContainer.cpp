/*
 * Keeps one bottom bar alive inside a child window of the recorder and keeps its place and the
 * window's outline in step with the size. A page command removes the bar shown, makes the new one,
 * puts it over a placeholder control and hands the recorder a plain pointer to it. The container
 * owns the bar, so Clear makes the recorder forget that pointer before the bar is freed. Each
 * resize moves the placeholders first, because the bar takes its rectangle from one of them.
 */
#include "television/RecorderControlsContainer.h"

#include "core/Logger.h"
#include "television/RecorderBottomBar.h"
#include "television/VideoRecorder.h"
#include "views/RegionFromBitmap.h"

#include <afxwin.h>

#include <string>

CVCRControlsContainer::CVCRControlsContainer() = default;

CVCRControlsContainer::~CVCRControlsContainer() {
    // After WM_DESTROY this finds no bar and does nothing; it matters when the object goes without
    // that message.
    Clear();
    if (m_region)
        ::DeleteObject(m_region);
}

void CVCRControlsContainer::RegisterTemplate() {
    if (win32::FindDialogTemplate(MAKEINTRESOURCE(IDD_VCR_CONTROLS_CONTAINER)))
        return;
    win32::DialogTemplate t;
    t.style = WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
    t.cx = 420;
    t.cy = 60;
    // These rectangles are in dialog units and only provisional: PlacePlaceholders sets pixel
    // positions on WM_SIZE.
    t.AddItem("Static", "", 0, IDC_CONTAINER_BAR_AREA, 0, 2, 420, 36);
    t.AddItem("Static", "", 0, IDC_CONTAINER_STATUS_AREA, 4, 44, 412, 12);
    win32::RegisterDialogTemplate(IDD_VCR_CONTROLS_CONTAINER, t);
}

bool CVCRControlsContainer::Create(CWnd* recorder) {
    // Null when the parent is not a CRecorder; the window is still made, and Clear and
    // OnPageCommand test for that.
    m_recorder = dynamic_cast<CRecorder*>(recorder);
    RegisterTemplate();
    if (!CreateModeless(IDD_VCR_CONTROLS_CONTAINER, recorder) || !GetSafeHwnd())
        return false;
    // A window cannot be both popup and child, so one style goes as the other comes.
    ModifyStyle(WS_POPUP, WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN);
    ::SetWindowPos(m_hWnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    return true;
}

bool CVCRControlsContainer::LoadSkinDescription() {
    if (!LoadDialogDescription("vcr/CVCRControlsContainer.ini", TRUE, nullptr, TRUE))
        return false;
    SetControlSkinFont("IDC_TITLE_CAPTION", "woxgui4_0_caption");
    // A failed load leaves m_region null, so the next call tries again; a missing shape does not
    // make the function fail.
    if (!m_region) {
        const std::string path = ResolveSkinFolder(nullptr) + "vcr/BottomBarRegion.bmp";
        m_region = CachedRegionFromBitmapFile(path.c_str(), RGB(255, 0, 255));
        if (!m_region)
            GlobalLogPrintf(2, "recorder: no shape from \"%s\", the controls stay rectangular", path.c_str());
    }
    ApplyWindowRegion();
    return true;
}

void CVCRControlsContainer::ApplyWindowRegion() {
    if (!m_region || !m_hWnd)
        return;
    // SetWindowRgn takes over the handle it is given, so m_region itself is never passed: it is
    // needed again at the next resize.
    HRGN copy = ::CreateRectRgn(0, 0, 0, 0);
    if (copy && ::CombineRgn(copy, m_region, nullptr, RGN_COPY) != ERROR)
        ::SetWindowRgn(m_hWnd, copy, TRUE); // the window owns the copy
    else if (copy)
        ::DeleteObject(copy);
}

BOOL CVCRControlsContainer::OnInitDialog() {
    CWOXRuvi_BeautyDialog::OnInitDialog();
    if (!LoadSkinDescription())
        GlobalLogPrintf(
            3, "recorder: the controls container's skin \"vcr/CVCRControlsContainer.ini\" does not load");
    ShowWindow(SW_SHOW);
    // Hidden, the placeholder still has a rectangle, which StatusArea reads.
    if (HWND status = ::GetDlgItem(m_hWnd, IDC_CONTAINER_STATUS_AREA))
        ::ShowWindow(status, SW_HIDE);
    return TRUE;
}

// With a client width of 800 the bar area becomes 800 x 60 at (0, 4) and the status area 784 x 22
// at (8, 70).
void CVCRControlsContainer::PlacePlaceholders() {
    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    if (HWND area = ::GetDlgItem(m_hWnd, IDC_CONTAINER_BAR_AREA))
        ::MoveWindow(area, 0, kBarTop, client.right, CVideoRecorderBottomBar::kHeight, FALSE);
    if (HWND status = ::GetDlgItem(m_hWnd, IDC_CONTAINER_STATUS_AREA))
        ::MoveWindow(status, 8, kStatusTop, client.right - 16, kStatusHeight, FALSE);
}

// Gives an empty rectangle while the window or its placeholder does not exist.
RECT CVCRControlsContainer::StatusArea() const {
    RECT r{};
    if (HWND status = m_hWnd ? ::GetDlgItem(m_hWnd, IDC_CONTAINER_STATUS_AREA) : nullptr) {
        ::GetWindowRect(status, &r);
        ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&r), 2);
    }
    return r;
}

void CVCRControlsContainer::PlaceBar() {
    HWND area = m_hWnd ? ::GetDlgItem(m_hWnd, IDC_CONTAINER_BAR_AREA) : nullptr;
    if (!area || !m_hostedBar || !m_hostedBar->GetSafeHwnd())
        return;
    RECT r{};
    ::GetWindowRect(area, &r);
    ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&r), 2);
    ::SetWindowPos(m_hostedBar->m_hWnd, HWND_TOP, r.left, r.top, r.right - r.left, r.bottom - r.top,
                   SWP_NOACTIVATE);
}

// The order matters: the recorder drops its pointer, but only if it still names this bar, then the
// bar drops the recorder, and only then do window and object go. Messages sent during
// DestroyWindow thus find no recorder in the bar. Calling it again is harmless.
void CVCRControlsContainer::Clear() {
    if (m_recorder && m_hostedBar && m_recorder->BottomBar() == m_hostedBar.get())
        m_recorder->SetBottomBar(nullptr);
    if (m_hostedBar) {
        m_hostedBar->SetRecorder(nullptr);
        if (m_hostedBar->GetSafeHwnd())
            m_hostedBar->DestroyWindow();
        m_hostedBar.reset();
    }
}

void CVCRControlsContainer::OnPageCommand(int id) {
    HWND area = m_hWnd ? ::GetDlgItem(m_hWnd, IDC_CONTAINER_BAR_AREA) : nullptr;
    if (!area)
        return;
    ::ShowWindow(area, SW_HIDE);
    // The id alone is not enough: Clear leaves m_currentPageId as it was, so without a hosted bar
    // the same page must be built anew.
    if (m_hostedBar && id == m_currentPageId) {
        m_hostedBar->ShowWindow(SW_SHOW);
        return;
    }
    if (id != kPageTv) {
        // The VCR variant and the media-centre bars come with their pages: the bar shown stays.
        GlobalLogPrintfOwnLevel("recorder: the page %d is not available yet", id);
        return;
    }
    CRecorder* recorder = m_recorder;
    Clear();
    auto bar = std::make_unique<CVideoRecorderBottomBar>();
    // Set before the window is made, so that handlers running during creation already have the
    // recorder.
    bar->SetRecorder(recorder);
    CVideoRecorderBottomBar::RegisterTemplate();
    // The former bar is already gone here, so a failure leaves the container empty until the next
    // page command.
    if (!bar->CreateModeless(IDD_RECORDER_BOTTOM_BAR, this) || !bar->GetSafeHwnd())
        return;
    if (!bar->LoadedSkin()) {
        // Without its description the bar is not made.
        bar->DestroyWindow();
        return;
    }
    bar->ModifyStyle(WS_POPUP, WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN);
    // PlaceBar works on m_hostedBar, so the bar must be moved there first.
    m_hostedBar = std::move(bar);
    PlaceBar();
    m_hostedBar->ShowWindow(SW_SHOW);
    m_currentPageId = id;
    if (recorder) {
        // The pointer is set before the navigation map is rebuilt, so the rebuilding runs with the
        // new bar in place.
        recorder->SetBottomBar(m_hostedBar.get());
        recorder->RebuildNavigationMap();
    }
}

LRESULT CVCRControlsContainer::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_SIZE: {
        const LRESULT r = CWOXRuvi_BeautyDialog::WindowProc(message, wParam, lParam);
        PlacePlaceholders();
        PlaceBar();
        ApplyWindowRegion();
        return r;
    }
    case WM_COMMAND:
        // A zero high word means a menu choice or a button click; accelerators and other
        // notifications go to the base class.
        if (LOWORD(wParam) >= kPageTv && LOWORD(wParam) <= kPageOnline && HIWORD(wParam) == 0) {
            OnPageCommand(LOWORD(wParam));
            return 0;
        }
        break;
    case WM_ERASEBKGND: {
        RECT r{};
        ::GetClientRect(m_hWnd, &r);
        HBRUSH b = ::CreateSolidBrush(RGB(44, 46, 52)); // the shape bitmap's ground
        ::FillRect(reinterpret_cast<HDC>(wParam), &r, b);
        ::DeleteObject(b);
        return 1;
    }
    // A parent gets WM_DESTROY before its children do, so the bar's window still exists and can be
    // taken down in order.
    case WM_DESTROY:
        Clear();
        break;
    default:
        break;
    }
    return CWOXRuvi_BeautyDialog::WindowProc(message, wParam, lParam);
}

BOOL CVCRControlsContainer::PreTranslateMessage(MSG* msg) {
    if (msg && (msg->message == WM_KEYDOWN || msg->message == WM_KEYUP)) {
        const UINT key = static_cast<UINT>(msg->wParam);
        // Swallowed on press and release, so neither the bar nor the dialog sees them. Alt+F4
        // comes as WM_SYSKEYDOWN and is not caught here.
        if (key == VK_F4 || key == VK_ESCAPE || key == VK_SPACE)
            return TRUE;
    }
    if (msg && msg->message == WM_KEYDOWN && m_hostedBar &&
        m_hostedBar->HandleBarKey(msg->message, static_cast<UINT>(msg->wParam)))
        return TRUE;
    return CWOXRuvi_BeautyDialog::PreTranslateMessage(msg);
}
