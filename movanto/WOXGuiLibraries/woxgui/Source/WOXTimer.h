// The GUI library's window timer: ticks of a window timer handed to one listener.
#pragma once

#include <windows.h>

// One tick: the time since the previous tick, when that was, and the timer's interval (ms).
struct WOXTimerTick {
    DWORD dwSincePrevious = 0;
    DWORD dwPreviousTime = 0;
    UINT uInterval = 0;
};

namespace woxlibs::timing {

class IWindowsTimerListener {
public:
    virtual ~IWindowsTimerListener() = default;
    virtual void OnTimerTick(const WOXTimerTick& tick) = 0;
};

// A window timer on a hidden message window of the creating thread.
class WindowsTimer {
public:
    WindowsTimer(UINT interval, UINT_PTR timerId = 1);
    ~WindowsTimer();
    WindowsTimer(const WindowsTimer&) = delete;
    WindowsTimer& operator=(const WindowsTimer&) = delete;

    void SetListener(IWindowsTimerListener* listener) { m_pListener = listener; }
    // FALSE (last error set) when the window or the timer cannot be made.
    BOOL Start();
    void Stop();
    bool IsRunning() const { return m_bRunning; }
    UINT GetInterval() const { return m_uInterval; }
    UINT_PTR GetTimerId() const { return m_timerId; }

    // Builds the tick record for the time `now` (timeGetTime) and hands it to the listener.
    void Tick(DWORD now);

private:
    static LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

    UINT m_uInterval;
    UINT_PTR m_timerId;
    HWND m_hWnd = nullptr;
    bool m_bRunning = false;
    DWORD m_dwPreviousTime = 0;
    IWindowsTimerListener* m_pListener = nullptr;
};

} // namespace woxlibs::timing
