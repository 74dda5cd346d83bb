#include "views/ToolDialog.h"

#include "core/AppServices.h"
#include "views/ToolDialogBar.h"
#include "views/ToolDialogNames.h"

#include "WOXUniButton.h"

#include <afxpriv.h>

#include <cmath>
#include <cstdio>
#include <string>

namespace {

// "position" of section "dialog": a rectangle left, top, right, bottom.
CSize DescribedSize(const std::string& path) {
    char text[128] = {};
    GetPrivateProfileStringA("dialog", "position", "", text, sizeof text, path.c_str());
    int l = 0, t = 0, r = 0, b = 0;
    if (std::sscanf(text, "%d , %d , %d , %d", &l, &t, &r, &b) != 4 || r <= l || b <= t)
        return CSize(0, 0);
    return CSize(r - l, b - t);
}

constexpr char kMakerPrefix[] = "ORVEL ";
constexpr UINT kToolTipRequest = static_cast<UINT>(-520);

} // namespace

DLGTEMPLATE ToolBarDialogTemplate() {
    DLGTEMPLATE t;
    t.style = WS_CHILD | DS_CONTROL | DS_SETFONT;
    t.cx = 316;
    t.cy = 41;
    t.fontFace = "MS Sans Serif";
    t.pointSize = 8;
    return t;
}

void CMainWindowDrag::Begin(CWnd& from, CPoint client) {
    from.ClientToScreen(&client);
    from.SetCapture();
    m_dragging = true;
    m_lastScreen = client;
}

bool CMainWindowDrag::Move(CWnd& from, HWND main, CPoint client) {
    if (!m_dragging || !main)
        return false;
    from.ClientToScreen(&client);
    CRect rect;
    ::GetWindowRect(main, &rect);
    rect.OffsetRect(client.x - m_lastScreen.x, client.y - m_lastScreen.y);
    m_lastScreen = client;
    ::SendMessageA(main, WM_MOVING, WMSZ_TOP, reinterpret_cast<LPARAM>(static_cast<RECT*>(&rect)));
    ::SetWindowPos(main, nullptr, rect.left, rect.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    return true;
}

bool CMainWindowDrag::End() {
    if (!m_dragging)
        return false;
    m_dragging = false;
    ReleaseCapture();
    return true;
}

const char* GetToolDialogDescription(int mode) {
    switch (mode) {
    case 0:
        return "TopToolbarImport.ini";
    case 2:
        return "TopToolbarBurn.ini";
    default:
        return "TopToolbar.ini";
    }
}

IMPLEMENT_DYNAMIC(CToolDialogBase, CWOXRuvi_BeautyDialog)
IMPLEMENT_DYNAMIC(CToolDialogTop, CToolDialogBase)
IMPLEMENT_DYNAMIC(CToolDialogBottom, CToolDialogBase)

BEGIN_MESSAGE_MAP(CToolDialogBase, CWOXRuvi_BeautyDialog)
ON_WM_DESTROY()
ON_MESSAGE(WM_IDLEUPDATECMDUI, &CToolDialogBase::OnIdleUpdateCmdUI)
END_MESSAGE_MAP()

BEGIN_MESSAGE_MAP(CToolDialogTop, CToolDialogBase)
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONUP()
ON_WM_MOUSEMOVE()
ON_WM_LBUTTONDBLCLK()
ON_WM_CAPTURECHANGED()
END_MESSAGE_MAP()

CToolDialogBase::CToolDialogBase() {
    DLGTEMPLATE t = ToolBarDialogTemplate();
    t.style |= WS_CLIPSIBLINGS;
    SetMemoryTemplate(t);
}

CToolDialogBase::~CToolDialogBase() = default;

BOOL CToolDialogBase::CreateToolDialog(CWnd* bar, const char* description) {
    if (!bar || !bar->GetSafeHwnd() || !description || !*description)
        return FALSE;
    m_description = description;
    // OnInitDialog loads the description; a failure there leaves no window.
    if (!CreateModeless(1468, bar) || !GetSafeHwnd())
        return FALSE;
    if (m_loads == 0) {
        DestroyWindow();
        return FALSE;
    }
    ShowWindow(SW_SHOW);
    return TRUE;
}

BOOL CToolDialogBase::OnInitDialog() {
    CWOXRuvi_BeautyDialog::OnInitDialog();
    if (!LoadToolDescription()) {
        m_loads = 0;
        return TRUE;
    }
    return TRUE;
}

bool CToolDialogBase::LoadToolDescription() {
    const std::string file = std::string(kToolDialogFolder) + static_cast<const char*>(m_description);
    if (!LoadMainScreenDescription(file.c_str(), TRUE))
        return false;
    m_describedSize = DescribedSize(ResolveSkinFolder(nullptr) + file);
    // The parent's width and the dialog's own height.
    CRect parent, own;
    if (CWnd* p = GetParent())
        p->GetClientRect(&parent);
    GetWindowRect(&own);
    const int height = m_describedSize.cy > 0 ? m_describedSize.cy : own.Height();
    SetWindowPos(nullptr, 0, 0, parent.Width() > 0 ? parent.Width() : own.Width(), height,
                 SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOMOVE);
    RenewTitle();
    ++m_loads;
    return true;
}

BOOL CToolDialogBase::SetDescription(const char* name) {
    if (!name || !*name)
        return FALSE;
    if (m_description.CompareNoCase(name) == 0)
        return TRUE;
    const CString previous = m_description;
    m_description = name;
    if (!GetSafeHwnd())
        return TRUE;
    ShowWindow(SW_HIDE);
    if (!LoadToolDescription()) {
        // The bar keeps the buttons it had.
        m_description = previous;
        LoadToolDescription();
        ShowWindow(SW_SHOW);
        return FALSE;
    }
    ShowWindow(SW_SHOW);
    return TRUE;
}

void CToolDialogBase::RenewTitle() {
    HWND main = CommandTarget();
    char text[512] = {};
    if (main)
        ::GetWindowTextA(main, text, sizeof text);
    std::string title = text;
    for (size_t at; (at = title.find(kMakerPrefix)) != std::string::npos;)
        title.erase(at, sizeof kMakerPrefix - 1);
    if (!m_captionless) {
        if (CWnd* caption = GetDlgItem(IDC_TOOLDIALOG_CAPTION))
            caption->SetWindowText(title.c_str());
    } else if (m_wantTitle) {
        SetWindowText(title.c_str());
    }
}

void CToolDialogBase::PlaceControlBeside(int id, int referenceId, int screenSizeIndex, double factor) {
    CWnd* control = GetDlgItem(id);
    CWnd* reference = GetDlgItem(referenceId);
    if (!control || !reference)
        return;
    const double scale = screenSizeIndex == 1 ? 0.78125 : screenSizeIndex == 2 ? 1.25 : factor;
    CRect ref, own;
    reference->GetWindowRect(&ref);
    ScreenToClient(&ref);
    control->GetWindowRect(&own);
    ScreenToClient(&own);
    const int right = static_cast<int>(std::lround(ref.right * scale));
    control->SetWindowPos(nullptr, right, own.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

HWND CToolDialogBase::CommandTarget() const {
    HWND main = GetMainFrameHwnd();
    if (main && ::IsWindow(main))
        return main;
    return m_hWnd ? ::GetAncestor(m_hWnd, GA_ROOT) : nullptr;
}

BOOL CToolDialogBase::OnCommand(WPARAM wParam, LPARAM lParam) {
    HWND target = CommandTarget();
    if (!target || target == m_hWnd)
        return CWOXRuvi_BeautyDialog::OnCommand(wParam, lParam);
    ::PostMessageA(target, WM_COMMAND, wParam, lParam);
    return TRUE;
}

BOOL CToolDialogBase::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    const NMHDR* header = reinterpret_cast<const NMHDR*>(lParam);
    HWND target = CommandTarget();
    if (header && header->code == kToolTipRequest && target && target != m_hWnd) {
        *pResult = ::SendMessageA(target, WM_NOTIFY, wParam, lParam);
        return TRUE;
    }
    return CWOXRuvi_BeautyDialog::OnNotify(wParam, lParam, pResult);
}

void CToolDialogBase::PaintBackground(CDC* pDC, const RECT& rect) {
    if (!m_workDisplay || !pDC || !m_workDisplay->PaintComposed(pDC->m_hDC))
        CWOXRuvi_BeautyDialog::PaintBackground(pDC, rect);
}

LRESULT CToolDialogBase::OnIdleUpdateCmdUI(WPARAM, LPARAM) {
    CWnd* target = CWnd::FromHandlePermanent(CommandTarget());
    if (!target || target == this || !(GetStyle() & WS_VISIBLE))
        return 0;
    // The skinned buttons are no dialog-manager buttons: each is asked for by its id.
    CCmdUI state;
    for (HWND child = ::GetWindow(m_hWnd, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
        CWnd* button = CWnd::FromHandlePermanent(child);
        if (!DYNAMIC_DOWNCAST(CWOX_UniButton, button))
            continue;
        state.m_nID = static_cast<UINT>(::GetDlgCtrlID(child));
        state.m_pOther = button;
        state.DoUpdate(target, TRUE);
    }
    return 0;
}

void CToolDialogBase::OnDestroy() {
    ForgetMainScreenButtons(*this);
    CWOXRuvi_BeautyDialog::OnDestroy();
}

// ---- the top dialog drags the main window ----

HWND CToolDialogTop::MainWindow() const {
    return CommandTarget();
}

void CToolDialogTop::OnLButtonDown(UINT nFlags, CPoint point) {
    HWND main = MainWindow();
    if (!main || point.y >= m_dragLimit || ::IsZoomed(main)) {
        CToolDialogBase::OnLButtonDown(nFlags, point);
        return;
    }
    CPoint screen = point;
    ClientToScreen(&screen);
    // The drag holds the mouse before the frame hears the caption press: a frame that runs its
    // own move loop takes the capture, which ends this drag, and the loop ends at the release. A
    // drag begun after that loop would follow a mouse whose button is already up.
    m_drag.Begin(*this, point);
    ::SendMessageA(main, WM_NCLBUTTONDOWN, HTCAPTION, MAKELPARAM(screen.x, screen.y));
}

void CToolDialogTop::OnMouseMove(UINT nFlags, CPoint point) {
    if (m_drag.Move(*this, MainWindow(), point))
        return;
    // Outside a drag a move over the dialog clears the info line.
    SetMainFrameInfoText("");
    CToolDialogBase::OnMouseMove(nFlags, point);
}

void CToolDialogTop::OnLButtonUp(UINT nFlags, CPoint point) {
    if (!m_drag.End())
        CToolDialogBase::OnLButtonUp(nFlags, point);
}

void CToolDialogTop::OnCaptureChanged(CWnd* pWnd) {
    m_drag.Cancel();
    CToolDialogBase::OnCaptureChanged(pWnd);
}

void CToolDialogTop::OnLButtonDblClk(UINT nFlags, CPoint point) {
    HWND main = MainWindow();
    if (!main || point.y >= m_dragLimit || !(::GetWindowLongA(main, GWL_STYLE) & WS_MAXIMIZEBOX)) {
        CToolDialogBase::OnLButtonDblClk(nFlags, point);
        return;
    }
    ::PostMessageA(main, WM_COMMAND, ::IsZoomed(main) ? ID_TOOLDIALOG_RESTORE : ID_TOOLDIALOG_MAXIMIZE, 0);
}
