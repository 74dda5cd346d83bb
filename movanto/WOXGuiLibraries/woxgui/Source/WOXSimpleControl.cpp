// The simple-control base: cached window state and the messages every owner-drawn control shares.
#include "WOXSimpleControl.h"

#include "WOXUtf8.h"

#include <cstring>

IMPLEMENT_DYNAMIC(CWOX_SimpleControl, CStatic)

BEGIN_MESSAGE_MAP(CWOX_SimpleControl, CStatic)
ON_WM_CREATE()
ON_WM_SIZE()
ON_WM_MOVE()
ON_WM_ENABLE()
ON_WM_ERASEBKGND()
ON_MESSAGE(WM_GETTEXTLENGTH, &CWOX_SimpleControl::OnGetTextLength)
ON_MESSAGE(WM_GETTEXT, &CWOX_SimpleControl::OnGetText)
ON_MESSAGE(WM_SETTEXT, &CWOX_SimpleControl::OnSetText)
ON_WM_KEYDOWN()
ON_WM_KEYUP()
ON_WM_SYSKEYDOWN()
ON_WM_SYSKEYUP()
ON_WM_GETDLGCODE()
END_MESSAGE_MAP()

CWOX_SimpleControl::CWOX_SimpleControl() = default;

CWOX_SimpleControl::~CWOX_SimpleControl() = default;

int CWOX_SimpleControl::ShowControl(int showCommand) {
    if (!GetSafeHwnd())
        return 0;
    return ShowWindow(showCommand);
}

void CWOX_SimpleControl::ReservedHook(uint32_t) {}

CString CWOX_SimpleControl::GetTextValue() const {
    return m_text;
}

void CWOX_SimpleControl::SetTextValue(CString text) {
    m_text = text;
    NotifyPropertyChanged(WOX_PROPERTY_TEXT);
}

CPoint CWOX_SimpleControl::GetPosition() const {
    return CPoint(m_x, m_y);
}

void CWOX_SimpleControl::SetPosition(int x, int y) {
    if (GetSafeHwnd())
        SetWindowPos(nullptr, x, y, 0, 0, 0x11D);
}

CWOXSize CWOX_SimpleControl::GetSize() const {
    return CWOXSize(m_extent.right - m_extent.left, m_extent.bottom - m_extent.top);
}

void CWOX_SimpleControl::SetSize(int cx, int cy) {
    if (GetSafeHwnd())
        SetWindowPos(nullptr, 0, 0, cx, cy, 0x11E);
}

int CWOX_SimpleControl::GetVisibility() const {
    return (GetSafeHwnd() && IsWindowVisible()) ? 0 : 1;
}

void CWOX_SimpleControl::SetVisibility(int visibility) {
    ShowControl(visibility == 0 ? SW_SHOWNORMAL : SW_HIDE);
}

CString CWOX_SimpleControl::GetText() const {
    return textProperty.Get();
}

void CWOX_SimpleControl::SetText(CString text) {
    if (GetSafeHwnd())
        SetWindowText(text);
}

RECT CWOX_SimpleControl::WindowRectInParent() const {
    RECT rect{0, 0, 0, 0};
    GetWindowRect(&rect);
    if ((CWnd::GetStyle() & WS_CHILD) && m_pParent && m_pParent->GetSafeHwnd())
        m_pParent->ScreenToClient(&rect);
    return rect;
}

void CWOX_SimpleControl::AttachFromWindow() {
    m_pParent = GetParent();
    // The window's own text: WM_GETTEXT answers from m_text, so ask the default procedure.
    const int length = int(CStatic::DefWindowProc(WM_GETTEXTLENGTH, 0, 0));
    CString text;
    if (length > 0) {
        char* buffer = text.GetBuffer(length + 1);
        CStatic::DefWindowProc(WM_GETTEXT, WPARAM(length + 1), reinterpret_cast<LPARAM>(buffer));
        text.ReleaseBuffer();
    }
    m_text = text;
    const RECT rect = WindowRectInParent();
    m_x = rect.left;
    m_y = rect.top;
    m_extent = RECT{0, 0, rect.right - rect.left, rect.bottom - rect.top};
}

void CWOX_SimpleControl::PreSubclassWindow() {
    CStatic::PreSubclassWindow();
    AttachFromWindow();
}

LRESULT CWOX_SimpleControl::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_UPDATEUISTATE)
        return 1;
    return CStatic::DefWindowProc(message, wParam, lParam);
}

int CWOX_SimpleControl::OnCreate(LPCREATESTRUCT createStruct) {
    const LRESULT result = Default();
    AttachFromWindow();
    if (createStruct) {
        m_text = createStruct->lpszName ? createStruct->lpszName : "";
        m_extent = RECT{0, 0, createStruct->cx, createStruct->cy};
        m_x = createStruct->x;
        m_y = createStruct->y;
    }
    return int(result);
}

void CWOX_SimpleControl::OnSize(UINT, int, int) {
    Default();
    const RECT rect = WindowRectInParent();
    m_extent = RECT{0, 0, rect.right - rect.left, rect.bottom - rect.top};
    NotifyPropertyChanged(WOX_PROPERTY_SIZE);
}

void CWOX_SimpleControl::OnMove(int, int) {
    Default();
    const RECT rect = WindowRectInParent();
    m_x = rect.left;
    m_y = rect.top;
    NotifyPropertyChanged(WOX_PROPERTY_POSITION);
}

void CWOX_SimpleControl::OnEnable(BOOL enable) {
    DWORD value = flags.Get();
    if (enable)
        value |= WOXCTRL_FLG_ENABLED;
    else
        value &= ~WOXCTRL_FLG_ENABLED;
    flags = value;
}

BOOL CWOX_SimpleControl::OnEraseBkgnd(CDC*) {
    return TRUE;
}

LRESULT CWOX_SimpleControl::OnGetTextLength(WPARAM, LPARAM) {
    return LRESULT(m_text.GetLength());
}

LRESULT CWOX_SimpleControl::OnGetText(WPARAM size, LPARAM buffer) {
    char* out = reinterpret_cast<char*>(buffer);
    if (size == 0 || !out)
        return 0;
    const char* text = m_text.GetString();
    const size_t length = size_t(m_text.GetLength());
    const size_t n = Utf8Prefix(text, length, size_t(size) - 1);
    std::memcpy(out, text, n);
    out[n] = '\0';
    return LRESULT(n);
}

LRESULT CWOX_SimpleControl::OnSetText(WPARAM, LPARAM text) {
    if (const char* value = reinterpret_cast<const char*>(text))
        textProperty = CString(value);
    if (IsInitialized() && GetSafeHwnd())
        RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    return 1;
}

void CWOX_SimpleControl::ForwardKey(UINT message, UINT key, UINT repeat, UINT flags) {
    // The handlers get the low and high words of lParam as repeat count and flags.
    if (m_pParent && m_pParent->GetSafeHwnd())
        m_pParent->SendMessage(message, WPARAM(key), LPARAM(MAKELPARAM(repeat, flags)));
    Default();
}

void CWOX_SimpleControl::OnKeyDown(UINT key, UINT repeat, UINT flags) {
    ForwardKey(WM_KEYDOWN, key, repeat, flags);
}

void CWOX_SimpleControl::OnKeyUp(UINT key, UINT repeat, UINT flags) {
    ForwardKey(WM_KEYUP, key, repeat, flags);
}

void CWOX_SimpleControl::OnSysKeyDown(UINT key, UINT repeat, UINT flags) {
    ForwardKey(WM_SYSKEYDOWN, key, repeat, flags);
}

void CWOX_SimpleControl::OnSysKeyUp(UINT key, UINT repeat, UINT flags) {
    ForwardKey(WM_SYSKEYUP, key, repeat, flags);
}

UINT CWOX_SimpleControl::OnGetDlgCode() {
    return DLGC_WANTALLKEYS;
}
