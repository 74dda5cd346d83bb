// The X10 radio remote control: the X10 bridge component is created by its class id, delivers
// its events to OnX10Event on the GUI thread, and each new key goes through the loaded definition
// to the remote-control consumers. Repeats of one key within a second are dropped.
#pragma once

#include "oleauto.h"

#include <cstdint>
#include <ctime>

class RemoteControlManager;
struct IX10Bridge;

class CRemoteControl {
public:
    explicit CRemoteControl(RemoteControlManager* owner) : m_Owner(owner) {}
    virtual ~CRemoteControl() = default;
    virtual bool IsAvailable() const = 0;

protected:
    RemoteControlManager* m_Owner;
};

class CX10RemoteControl : public CRemoteControl {
public:
    explicit CX10RemoteControl(RemoteControlManager* owner);
    ~CX10RemoteControl() override;
    CX10RemoteControl(const CX10RemoteControl&) = delete;
    CX10RemoteControl& operator=(const CX10RemoteControl&) = delete;

    bool IsAvailable() const override { return m_Available; }
    // One event of the bridge: kind, (unused), code, state, time stamp, (unused), (unused).
    void OnX10Event(const VARIANT& v1, const VARIANT& v2, const VARIANT& v3, const VARIANT& v4, const VARIANT& v5,
                    const VARIANT& v6, const VARIANT& v7);

private:
    IX10Bridge* m_Bridge = nullptr;
    bool m_Available = false;
    bool m_ComInitialised = false;
    int32_t m_LastTime = 0; // time_t of the last accepted event, 32 bits
    char m_LastCode[128] = {};
    int32_t m_LastState = -2;
};

// Events the bridge delivered (the TV recorder's usage statistics).
int32_t GetX10EventCount();
void ResetX10EventCount();
