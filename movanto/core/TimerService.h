// The process-wide timer service and the high-resolution stopwatch behind it: clients register
// a period and are called back with the real time that passed since their previous tick.
#pragma once

#include <windows.h>

#include <cstdint>

// A stopwatch on the performance counter. Users read and update m_last themselves.
class CWOXHighPerformanceTimer {
public:
    // Starts now; when the frequency cannot be queried both fields stay 0.
    CWOXHighPerformanceTimer();
    virtual ~CWOXHighPerformanceTimer();

    LONGLONG m_last;          // counter value at the start or at the last tick
    double m_secondsPerCount; // 1 / counter frequency
};

class CIWOXTimerObjectInterface {
public:
    virtual void OnTimerTick(UINT timerId, double elapsedSeconds) = 0;

protected:
    ~CIWOXTimerObjectInterface() = default;
};

// The single timer service; its table lives while an instance exists.
//
// Ticks come from the multimedia timer's thread. RemoveTimer (and the destruction of the last
// instance) returns only after a tick in progress for that timer has ended, unless called from
// the tick itself; so do not call it while holding a lock the client's OnTimerTick takes.
class CWOXTimerObject {
public:
    // Throws CWOXTextException when an instance exists already.
    CWOXTimerObject();
    virtual ~CWOXTimerObject();
    CWOXTimerObject(const CWOXTimerObject&) = delete;
    CWOXTimerObject& operator=(const CWOXTimerObject&) = delete;

    // The timer id; 0 when the system gave no timer; -1 for a period of 0 or less, a null
    // client, or no instance.
    static INT_PTR AddTimer(int periodMilliseconds, CIWOXTimerObjectInterface* client);
    // False for id 0, without an instance, or for an id not in the table.
    static bool RemoveTimer(UINT timerId);
};
