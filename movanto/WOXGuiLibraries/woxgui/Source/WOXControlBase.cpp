#include "WOXControlBase.h"

CWOX_ControlBase::CWOX_ControlBase() : m_descriptor(new WOXControlDescriptor) {}

// Listeners hear nothing once destruction began.
CWOX_ControlBase::~CWOX_ControlBase() {
    SetSuspended(true);
}

int CWOX_ControlBase::GetControlId() const {
    return m_descriptor ? m_descriptor->id : -1;
}

void CWOX_ControlBase::SetControlId(int id) {
    if (m_descriptor)
        m_descriptor->id = id;
}

DWORD CWOX_ControlBase::GetStyle() const {
    return m_descriptor ? m_descriptor->options : 0;
}

void CWOX_ControlBase::SetStyle(DWORD value) {
    if (m_descriptor)
        m_descriptor->options = value;
}

CPoint CWOX_ControlBase::GetPosition() const {
    return m_position;
}

void CWOX_ControlBase::SetPosition(int x, int y) {
    if (m_position.x == x && m_position.y == y)
        return;
    m_position.SetPoint(x, y);
    NotifyPropertyChanged(WOX_PROPERTY_POSITION);
}

CWOXSize CWOX_ControlBase::GetSize() const {
    return m_size;
}

void CWOX_ControlBase::SetSize(int cx, int cy) {
    if (m_size.cx == cx && m_size.cy == cy)
        return;
    m_size = CWOXSize(cx, cy);
    NotifyPropertyChanged(WOX_PROPERTY_SIZE);
}

int CWOX_ControlBase::GetVisibility() const {
    if (HWND hwnd = GetControlHwnd())
        return (IsWindow(hwnd) && IsWindowVisible(hwnd)) ? 0 : 1;
    return m_nVisibility;
}

void CWOX_ControlBase::SetVisibility(int value) {
    m_nVisibility = value;
    HWND hwnd = GetControlHwnd();
    if (hwnd && IsWindow(hwnd))
        ::ShowWindow(hwnd, value == 0 ? SW_SHOWNORMAL : SW_HIDE);
}

CString CWOX_ControlBase::GetText() const {
    return m_text;
}

void CWOX_ControlBase::SetText(CString value) {
    if (m_text == value)
        return;
    m_text = value;
    NotifyPropertyChanged(WOX_PROPERTY_TEXT);
}

void CWOX_ControlBase::SetFlags(DWORD value) {
    if (m_dwFlags == value)
        return;
    m_dwFlags = value;
    NotifyPropertyChanged(WOX_PROPERTY_FLAGS);
}

DWORD CWOX_ControlBase::GetWindowStyle() const {
    HWND hwnd = GetControlHwnd();
    if (hwnd && IsWindow(hwnd))
        return static_cast<DWORD>(GetWindowLongA(hwnd, GWL_STYLE));
    return m_dwWindowStyle;
}

void CWOX_ControlBase::SetWindowStyle(DWORD value) {
    m_dwWindowStyle = value;
    HWND hwnd = GetControlHwnd();
    if (hwnd && IsWindow(hwnd))
        SetWindowLongA(hwnd, GWL_STYLE, static_cast<LONG>(value));
}

void CWOX_ControlBase::InitControl() {
    if (m_descriptor)
        m_descriptor->initialized = true;
}

BOOL CWOX_ControlBase::IsInitialized() const {
    return (!m_descriptor || m_descriptor->initialized) ? TRUE : FALSE;
}

CWOX_Sender CWOX_ControlBase::MakeSender() const {
    HWND hwnd = GetControlHwnd();
    const int id = (hwnd && IsWindow(hwnd)) ? GetDlgCtrlID(hwnd) : 0;
    return CWOX_Sender(const_cast<CWOX_ControlBase*>(this), static_cast<DWORD>(id));
}

void CWOX_ControlBase::NotifyPropertyChanged(int code) {
    if (code == WOX_PROPERTY_POSITION || code == WOX_PROPERTY_SIZE) {
        FirePropertyChanged(CWOX_Sender(this, 0), code);
        return;
    }
    FirePropertyChanged(MakeSender(), code);
}
