// The opener role of a control that opens a drop-down container: it tells its listeners (the
// container bound to it) when the mouse button goes down on it and when the mouse moves over
// it, and answers the container's questions about its window.
#pragma once

#include "WOXListener.h"

#include <cstdint>

class IWOX_DropDownContainerOpenerListener : public CWOX_Listener {
public:
    virtual void OnOpenerPressed(CWOX_Sender* sender, int32_t parameter) = 0;
    virtual void OnOpenerMouseMove(CWOX_Sender* sender, int32_t parameter) = 0;
};

// Mask values of the two events.
constexpr uint32_t WOX_OPENER_PRESSED = 0x1;
constexpr uint32_t WOX_OPENER_MOUSEMOVE = 0x2;

class CWOX_DropDownContainerOpenerListenerAccu : public CWOX_ListenerAccu {
public:
    // Every registered listener whose mask is 0 or has the event's bit; nothing while the same
    // event is being delivered here.
    virtual void FireOpenerPressed(CWOX_Sender* sender, int32_t parameter);
    virtual void FireOpenerMouseMove(CWOX_Sender* sender, int32_t parameter);
    // Bits of the events being delivered now.
    uint32_t GetFiringFlags() const { return m_dwFiring; }

private:
    void Fire(uint32_t bit, CWOX_Sender* sender, int32_t parameter);

    uint32_t m_dwFiring = 0;
};

class CWOX_DropDownContainerOpener : public CWOX_DropDownContainerOpenerListenerAccu {
public:
    // The screen rectangle of the window this opener is part of; nothing for a null rect or
    // when it is not part of a window.
    virtual void GetOpenerWindowRect(RECT* rect);
    // Sends the message (lParam 0) to the opener's window and waits for it.
    virtual void SendToOpenerWindow(UINT message, WPARAM wParam);

    void NotifyOpenerPressed(uint32_t controlId);
    void NotifyOpenerMouseMove(uint32_t controlId);

private:
    HWND OpenerWindow();
};
