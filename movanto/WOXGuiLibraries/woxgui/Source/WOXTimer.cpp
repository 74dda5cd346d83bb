/*
 * Delivers the WM_TIMER messages of a message-only window to one listener as tick records. Start
 * creates the window on first use and stores the object in its user data, where WindowProc finds
 * it again. The thread that called Start must pump messages, or no tick arrives. Stop keeps the
 * window for the next Start, and the destructor destroys it.
 */
#include "WOXTimer.h"

namespace woxlibs::timing {

namespace {

const char kTimerWindowClass[] = "WOXTimerWindow";

bool RegisterTimerClass(WNDPROC proc) {
    // The result is kept for the whole process; a failed registration is not tried again.
    static const bool registered = [proc] {
        WNDCLASSA wc{};
        wc.lpfnWndProc = proc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = kTimerWindowClass;
        return RegisterClassA(&wc) != 0;
    }();
    return registered;
}

} // namespace

WindowsTimer::WindowsTimer(UINT interval, UINT_PTR timerId) : m_uInterval(interval), m_timerId(timerId) {}

WindowsTimer::~WindowsTimer() {
    Stop();
    if (m_hWnd) {
        // Cleared first, so that WindowProc cannot reach an object that is going away.
        SetWindowLongPtrA(m_hWnd, GWLP_USERDATA, 0);
        DestroyWindow(m_hWnd);
    }
}

BOOL WindowsTimer::Start() {
    if (m_bRunning)
        return TRUE;
    if (!m_hWnd) {
        if (!RegisterTimerClass(&WindowsTimer::WindowProc))
            return FALSE;
        m_hWnd = CreateWindowExA(0, kTimerWindowClass, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                 GetModuleHandleA(nullptr), nullptr);
        if (!m_hWnd)
            return FALSE;
        SetWindowLongPtrA(m_hWnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    }
    if (SetTimer(m_hWnd, m_timerId, m_uInterval, nullptr) == 0)
        return FALSE;
    m_dwPreviousTime = timeGetTime();
    m_bRunning = true;
    return TRUE;
}

void WindowsTimer::Stop() {
    if (m_bRunning && m_hWnd)
        KillTimer(m_hWnd, m_timerId);
    m_bRunning = false;
}

void WindowsTimer::Tick(DWORD now) {
    WOXTimerTick tick;
    // Unsigned subtraction stays right when timeGetTime wraps: 5 - 0xFFFFFFFB is 10.
    tick.dwSincePrevious = now - m_dwPreviousTime;
    tick.dwPreviousTime = m_dwPreviousTime;
    tick.uInterval = m_uInterval;
    // Updated before the callback, so a nested tick from a listener that pumps messages measures
    // from here.
    m_dwPreviousTime = now;
    if (m_pListener)
        m_pListener->OnTimerTick(tick);
}

LRESULT CALLBACK WindowsTimer::WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_TIMER) {
        auto* timer = reinterpret_cast<WindowsTimer*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
        // A WM_TIMER already queued when Stop ran can still arrive; the running flag drops it.
        if (timer && timer->m_bRunning && static_cast<UINT_PTR>(wParam) == timer->m_timerId) {
            timer->Tick(timeGetTime());
            return 0;
        }
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

} // namespace woxlibs::timing
