// The explorer's main window and the long name of the program file.
#include "explorer/engine/CWOXExplorerMainWindow.h"

#include "explorer/engine/CWOXExplorerConfig.h"

#include <win32/commctrl.h>

#include <cstring>

IMPLEMENT_DYNAMIC(CWOXExplorerMainWindow, CWOX_BeautyDialog)

BEGIN_MESSAGE_MAP(CWOXExplorerMainWindow, CWOX_BeautyDialog)
ON_WM_CREATE()
ON_WM_SIZE()
ON_WM_INITMENUPOPUP()
ON_WM_MOUSEMOVE()
ON_WM_KEYDOWN()
ON_WM_SHOWWINDOW()
END_MESSAGE_MAP()

CWOXExplorerMainWindow::CWOXExplorerMainWindow(CWOXExplorerConfig* config, BOOL deleteOnDestroy)
    : m_pConfig(config), m_bDeleteOnDestroy(deleteOnDestroy) {}

CWOXExplorerMainWindow::~CWOXExplorerMainWindow() {
    m_bDeleteOnDestroy = FALSE; // being deleted already
    if (GetSafeHwnd())
        DestroyWindow();
}

BOOL CWOXExplorerMainWindow::Create(CWnd* parent, UINT id, BOOL visible) {
    if (GetSafeHwnd())
        return FALSE;
    const DWORD style = WS_CHILD | WS_CLIPCHILDREN | (visible ? WS_VISIBLE : 0);
    if (!CWnd::CreateEx(WS_EX_CONTROLPARENT, nullptr, "ExplorerControl", style, RECT{0, 0, 5, 5}, parent, id,
                        nullptr))
        return FALSE;
    SetWindowPos(&wndTop, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_FRAMECHANGED);
    return TRUE;
}

LRESULT CWOXExplorerMainWindow::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // A plain child window, not a template dialog.
    return CWnd::DefWindowProc(message, wParam, lParam);
}

int CWOXExplorerMainWindow::OnCreate(LPCREATESTRUCT create) {
    if (CWOX_BeautyDialog::OnCreate(create) == -1)
        return -1;
    if (!m_pConfig || !m_pConfig->InitMainWindow(this))
        return -1;
    return 0;
}

void CWOXExplorerMainWindow::OnSize(UINT type, int cx, int cy) {
    CWOX_BeautyDialog::OnSize(type, cx, cy);
    if (m_pConfig)
        m_pConfig->OnMainWindowSize(this, SIZE{cx, cy});
}

void CWOXExplorerMainWindow::WalkPopup(CMenu* menu, UINT index, BOOL systemMenu) {
    if (!menu)
        return;
    const UINT count = menu->GetMenuItemCount();
    if (count == static_cast<UINT>(-1))
        return;
    for (UINT position = 0; position < count; ++position) {
        if (CMenu* sub = menu->GetSubMenu(static_cast<int>(position)))
            WalkPopup(sub, index, systemMenu);
        else if (m_pConfig)
            m_pConfig->OnMenuItemPopup(menu, position, index, systemMenu);
    }
}

void CWOXExplorerMainWindow::OnInitMenuPopup(CMenu* popup, UINT index, BOOL systemMenu) {
    CWOX_BeautyDialog::OnInitMenuPopup(popup, index, systemMenu);
    WalkPopup(popup, index, systemMenu);
}

BOOL CWOXExplorerMainWindow::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    if (header && header->code == TTN_GETDISPINFOA && m_pConfig) {
        LRESULT result = 0;
        if (m_pConfig->OnToolTipNeedText(static_cast<UINT>(header->idFrom), const_cast<NMHDR*>(header), &result)) {
            if (pResult)
                *pResult = result;
            return TRUE;
        }
    }
    return CWOX_BeautyDialog::OnNotify(wParam, lParam, pResult);
}

void CWOXExplorerMainWindow::OnMouseMove(UINT flags, CPoint point) {
    CWOX_BeautyDialog::OnMouseMove(flags, point);
    if (m_pConfig)
        m_pConfig->OnMainWindowMouseMove(flags, point.x, point.y);
}

void CWOXExplorerMainWindow::OnKeyDown(UINT key, UINT repeat, UINT flags) {
    CWOX_BeautyDialog::OnKeyDown(key, repeat, flags);
    if (m_pConfig)
        m_pConfig->OnMainWindowKeyDown(key, repeat, flags);
}

void CWOXExplorerMainWindow::OnShowWindow(BOOL show, UINT status) {
    CWOX_BeautyDialog::OnShowWindow(show, status);
    if (show && m_pConfig)
        m_pConfig->OnMainWindowShown();
}

BOOL CWOXExplorerMainWindow::PreTranslateMessage(MSG* pMsg) {
    if (m_pConfig && m_pConfig->PreTranslateExplorerMessage(pMsg))
        return TRUE;
    return CWOX_BeautyDialog::PreTranslateMessage(pMsg);
}

void CWOXExplorerMainWindow::PostNcDestroy() {
    CWOX_BeautyDialog::PostNcDestroy();
    if (m_bDeleteOnDestroy)
        delete this;
}

void GetLongProgramFileName(std::string* out) {
    if (!out)
        return;
    char module[MAX_PATH + 1] = {};
    const DWORD length = GetModuleFileNameA(nullptr, module, MAX_PATH);
    out->assign(module, length < MAX_PATH ? length : MAX_PATH);
    OSVERSIONINFOA version{};
    version.dwOSVersionInfoSize = sizeof version;
    const BOOL known = GetVersionExA(&version);
    if (!out->empty() && known && version.dwMajorVersion < 6) {
        const bool nineX = version.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS;
        const bool longNames = !(nineX && version.dwMajorVersion > 3 && version.dwMinorVersion > 9) ||
                               (version.dwPlatformId == VER_PLATFORM_WIN32_NT && version.dwMajorVersion > 4);
        char longName[MAX_PATH + 1] = {};
        const DWORD got = longNames ? GetLongPathNameA(out->c_str(), longName, MAX_PATH) : 0;
        if (got > 0 && got < MAX_PATH)
            out->assign(longName, got);
    }
    if (out->empty()) {
        char temp[MAX_PATH + 1] = {};
        const DWORD got = GetTempPathA(MAX_PATH, temp);
        out->assign(temp, got < MAX_PATH ? got : 0);
    }
}
