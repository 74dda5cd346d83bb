// The drop-down opener's notifications and window queries.
#include "WOXDropDownContainerOpener.h"

#include <afxwin.h>

void CWOX_DropDownContainerOpenerListenerAccu::Fire(uint32_t bit, CWOX_Sender* sender, int32_t parameter) {
    if (IsEmpty() || (m_dwFiring & bit))
        return;
    m_dwFiring |= bit;
    const unsigned event = bit == WOX_OPENER_PRESSED ? 0 : 1; // mask bit 1 << event
    FireEvent<IWOX_DropDownContainerOpenerListener>(event, [&](IWOX_DropDownContainerOpenerListener* l) {
        if (bit == WOX_OPENER_PRESSED)
            l->OnOpenerPressed(sender, parameter);
        else
            l->OnOpenerMouseMove(sender, parameter);
    });
    m_dwFiring &= ~bit;
}

void CWOX_DropDownContainerOpenerListenerAccu::FireOpenerPressed(CWOX_Sender* sender, int32_t parameter) {
    Fire(WOX_OPENER_PRESSED, sender, parameter);
}

void CWOX_DropDownContainerOpenerListenerAccu::FireOpenerMouseMove(CWOX_Sender* sender, int32_t parameter) {
    Fire(WOX_OPENER_MOUSEMOVE, sender, parameter);
}

HWND CWOX_DropDownContainerOpener::OpenerWindow() {
    CWnd* window = dynamic_cast<CWnd*>(this);
    return window ? window->GetSafeHwnd() : nullptr;
}

void CWOX_DropDownContainerOpener::GetOpenerWindowRect(RECT* rect) {
    HWND window = OpenerWindow();
    if (rect && window)
        ::GetWindowRect(window, rect);
}

void CWOX_DropDownContainerOpener::SendToOpenerWindow(UINT message, WPARAM wParam) {
    if (HWND window = OpenerWindow())
        ::SendMessage(window, message, wParam, 0);
}

void CWOX_DropDownContainerOpener::NotifyOpenerPressed(uint32_t controlId) {
    CWOX_Sender sender(this, controlId);
    FireOpenerPressed(&sender, 0);
}

void CWOX_DropDownContainerOpener::NotifyOpenerMouseMove(uint32_t controlId) {
    CWOX_Sender sender(this, controlId);
    FireOpenerMouseMove(&sender, 0);
}
