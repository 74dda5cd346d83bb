// Dialogs that take remote-control keys: while one exists its receiver is registered with the
// remote control, which the shell connects (the audio layer's consumers and its input) at
// start-up. Without a registry nothing is registered, no key is taken and the dialog works as any
// other.
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

class CWnd;

class IRemoteControlReceiver {
public:
    virtual ~IRemoteControlReceiver() = default;
    virtual void OnRemoteControlCommand(int32_t command, int32_t phase) = 0;
};

struct TRemoteControlRegistry {
    bool (*add)(IRemoteControlReceiver* receiver);
    bool (*remove)(IRemoteControlReceiver* receiver);
    // message 0x100 with the virtual key, 0x319 with the application command, 0xFF with the
    // raw-input handle: true when taken as a remote-control key. May be null (no key is taken).
    bool (*input)(UINT message, LPARAM param, bool digitsAllowed);
};
// Null: none (dialogs made afterwards are not registered).
void SetRemoteControlRegistry(const TRemoteControlRegistry* registry);
bool RegisterRemoteControlReceiver(IRemoteControlReceiver* receiver);
bool UnregisterRemoteControlReceiver(IRemoteControlReceiver* receiver);
// Receivers registered now (for tests and the log).
int CountRemoteControlReceivers();
// A message of a dialog's window or its controls offered to the remote control: true when it was
// taken as a remote-control key (the dialog then swallows it). Only WM_KEYDOWN, WM_APPCOMMAND and
// WM_INPUT of RIM_INPUT are offered; false without a registry.
bool OfferRemoteControlInput(const MSG& msg, bool digitsAllowed);

// Remote-control commands the dialogs act on (the numbers of the remote's command table).
constexpr int32_t kRemoteExit = 16;
constexpr int32_t kRemoteCursorLeft = 17;
constexpr int32_t kRemoteCursorRight = 18;
constexpr int32_t kRemoteCursorUp = 19;
constexpr int32_t kRemoteCursorDown = 20;
constexpr int32_t kRemoteEnter = 29;
// Acts on a command for the dialog window: on a press (phase 0) Exit is the dialog's Cancel
// command, the cursor commands move the focus to the previous (left, up) or next (right, down)
// control and Enter presses the focused control; a release (phase -1) ends the press and does
// nothing more, and the states above 0 that some receivers report are ignored. Nothing happens
// unless the window exists, is enabled and holds the focus or is the active window, so that of
// several dialogs only the one in front acts.
void ActOnRemoteControlCommand(HWND dialog, int32_t command, int32_t phase);

template <class TBase> class CRemoteControlDialog : public TBase, public IRemoteControlReceiver {
public:
    CRemoteControlDialog(UINT templateId, CWnd* parent) : TBase(templateId, parent) {
        m_registered = RegisterRemoteControlReceiver(this);
    }
    ~CRemoteControlDialog() override {
        m_remoteButtons.clear();
        if (m_registered)
            UnregisterRemoteControlReceiver(this);
    }
    void OnRemoteControlCommand(int32_t command, int32_t phase) override {
        ActOnRemoteControlCommand(this->GetSafeHwnd(), command, phase);
    }
    // The keys of the window and its controls reach the remote control first; a key it takes
    // goes no further.
    BOOL PreTranslateMessage(MSG* pMsg) override {
        if (pMsg && OfferRemoteControlInput(*pMsg, m_remoteDigitsAllowed))
            return TRUE;
        return TBase::PreTranslateMessage(pMsg);
    }

protected:
    std::vector<HWND> m_remoteButtons; // on-screen remote buttons
    bool m_registered = false;
    // The remote's digit keys are taken as commands (dialogs without number entry leave them to
    // the window).
    bool m_remoteDigitsAllowed = false;
};
