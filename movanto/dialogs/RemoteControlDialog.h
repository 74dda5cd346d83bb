// Dialogs that take remote-control keys: while one exists its receiver is registered with the
// remote control, which the shell connects (the audio layer's consumers) at start-up. Without a
// registry nothing is registered and the dialog works as any other.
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
};
// Null: none (dialogs made afterwards are not registered).
void SetRemoteControlRegistry(const TRemoteControlRegistry* registry);
bool RegisterRemoteControlReceiver(IRemoteControlReceiver* receiver);
bool UnregisterRemoteControlReceiver(IRemoteControlReceiver* receiver);
// Receivers registered now (for tests and the log).
int CountRemoteControlReceivers();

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
    // The requesters add no remote-control handling of their own.
    void OnRemoteControlCommand(int32_t /*command*/, int32_t /*phase*/) override {}

protected:
    std::vector<HWND> m_remoteButtons; // on-screen remote buttons
    bool m_registered = false;
};
