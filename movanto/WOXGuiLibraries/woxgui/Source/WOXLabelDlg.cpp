#include "WOXLabelDlg.h"

#include <vector>

void CWOX_LabelDlgListenerAccu::NotifyClosed(const CWOX_Sender& sender) {
    FireEvent<CWOX_LabelDlgListener>(
        kEventClosed, [&](CWOX_LabelDlgListener* listener) { listener->OnLabelDlgClosed(sender); });
}

BEGIN_MESSAGE_MAP(CWOX_LabelDlg, CDialog)
ON_WM_CREATE()
ON_WM_DESTROY()
ON_WM_SIZE()
ON_EN_KILLFOCUS(CWOX_LabelDlg::kEditId, &CWOX_LabelDlg::OnOK)
END_MESSAGE_MAP()

CWOX_LabelDlg::~CWOX_LabelDlg() = default;

bool CWOX_LabelDlg::Create(void* editedItem, const char* text, const RECT& rect, CWnd* parent, DWORD style,
                           DWORD exStyle) {
    if (m_hWnd)
        return false;
    m_pEditedItem = editedItem;
    m_text = text ? text : "";
    LPCTSTR cls = nullptr;
    // A child window shows no icon: the class goes without one.
    try {
        cls = AfxRegisterWndClass(CS_HREDRAW | CS_VREDRAW, ::LoadCursorA(nullptr, IDC_ARROW),
                                  static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)), nullptr);
    } catch (...) {
        return false;
    }
    if (!CWnd::CreateEx(exStyle, cls, "", style, rect, parent, kWindowId, nullptr))
        return false;
    m_bOwnsItself = true;
    return true;
}

std::string CWOX_LabelDlg::GetText() {
    if (m_edit.m_hWnd && ::IsWindow(m_edit.m_hWnd)) {
        int length = ::GetWindowTextLengthA(m_edit.m_hWnd);
        std::vector<char> buffer(static_cast<size_t>(length > 0 ? length : 0) + 1, '\0');
        int got = ::GetWindowTextA(m_edit.m_hWnd, buffer.data(), static_cast<int>(buffer.size()));
        m_text.assign(buffer.data(), got > 0 ? static_cast<size_t>(got) : 0);
    }
    return m_text;
}

void CWOX_LabelDlg::Close(bool cancel) {
    if (m_dwState & kStateDestroyed)
        return;
    if (cancel)
        m_dwState |= kStateCancelled;
    GetText();
    // Hiding the window moves the focus off the edit before WM_DESTROY arrives; its
    // EN_KILLFOCUS must find the editor closing already.
    m_dwState |= kStateDestroyed;
    DestroyWindow();
}

BOOL CWOX_LabelDlg::PreTranslateMessage(MSG* pMsg) {
    if (pMsg && pMsg->message == WM_KEYDOWN) {
        if (pMsg->wParam == VK_RETURN) {
            Close(false);
            return TRUE;
        }
        if (pMsg->wParam == VK_ESCAPE) {
            Close(true);
            return TRUE;
        }
    }
    return CDialog::PreTranslateMessage(pMsg);
}

LRESULT CWOX_LabelDlg::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // A plain window, not a template dialog.
    return CWnd::DefWindowProc(message, wParam, lParam);
}

int CWOX_LabelDlg::OnCreate(LPCREATESTRUCT lpCreateStruct) {
    int result = CWnd::OnCreate(lpCreateStruct);
    if (result == -1)
        return result;
    const RECT editRect{0, 0, lpCreateStruct->cx, lpCreateStruct->cy};
    if (m_edit.Create(WS_CHILD | WS_VISIBLE | WS_BORDER | ES_MULTILINE | ES_AUTOHSCROLL | ES_WANTRETURN,
                      editRect, this, kEditId)) {
        m_edit.SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(::GetStockObject(DEFAULT_GUI_FONT)), 0);
        ::SetWindowTextA(m_edit.m_hWnd, m_text.c_str());
        m_edit.SendMessage(EM_SETSEL, 0, -1);
        m_edit.SendMessage(EM_SCROLLCARET, 0, 0);
        m_edit.SetFocus();
    }
    return 0;
}

void CWOX_LabelDlg::OnDestroy() {
    // Also when the parent goes first: the typed text is kept for the listeners.
    GetText();
    m_dwState |= kStateDestroyed;
    CWnd::OnDestroy();
}

void CWOX_LabelDlg::OnSize(UINT nType, int cx, int cy) {
    CWnd::OnSize(nType, cx, cy);
    if (m_edit.m_hWnd && ::IsWindow(m_edit.m_hWnd))
        ::SetWindowPos(m_edit.m_hWnd, nullptr, 0, 0, cx, cy, SWP_NOMOVE | SWP_NOACTIVATE | SWP_NOZORDER);
}

void CWOX_LabelDlg::PostNcDestroy() {
    // Reached also when the window was refused during Create: the caller keeps the object then.
    if (!m_bOwnsItself)
        return;
    const CWOX_Sender sender(static_cast<void*>(this), 0);
    NotifyClosed(sender);
    delete this;
}
