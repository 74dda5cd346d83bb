// Helpers of the window-manager tests: a window class that records the messages it gets, and
// a fixture that leaves no windows, input state or hooks behind.
#pragma once

#include "win32/errors.h"
#include "win32/gdi.h"
#include "win32/synch.h"
#include "win32/user.h"
#include "win32/userinject.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace usertest {

// One message as RecorderProc received it. lParam may point to a structure that lives just for the
// call, so read such data in a handler and not later from the log.
struct Received {
    HWND hwnd;
    UINT msg;
    WPARAM wParam;
    LPARAM lParam;
};

// Every window of the "Recorder" class logs here; a per-window handler may answer a message.
struct Recorder {
    std::vector<Received> log;
    // A handler that returns true ends the message with the value it stored through the last
    // argument; false passes it on.
    std::map<HWND, std::function<bool(HWND, UINT, WPARAM, LPARAM, LRESULT*)>> handlers;
    // Asked after the window's own handler. It is the way to reach messages sent during creation,
    // when the test does not have the handle yet.
    std::function<bool(HWND, UINT, WPARAM, LPARAM, LRESULT*)> all;

    // Messages of one window, in order, optionally only those in `only`.
    std::vector<UINT> Of(HWND h, const std::vector<UINT>& only = {}) const {
        std::vector<UINT> out;
        for (const Received& r : log)
            if (r.hwnd == h && (only.empty() || std::find(only.begin(), only.end(), r.msg) != only.end()))
                out.push_back(r.msg);
        return out;
    }
    int Count(HWND h, UINT msg) const {
        int n = 0;
        for (const Received& r : log)
            n += r.hwnd == h && r.msg == msg;
        return n;
    }
    // Searches from the newest entry back. The result points into the log and may dangle after the
    // next message or a clear.
    const Received* Last(HWND h, UINT msg) const {
        for (auto it = log.rbegin(); it != log.rend(); ++it)
            if (it->hwnd == h && it->msg == msg)
                return &*it;
        return nullptr;
    }
};

// A window procedure is a plain function pointer without a context argument, so the recorder has
// to be reachable globally.
inline Recorder& Rec() {
    static Recorder r;
    return r;
}

inline LRESULT CALLBACK RecorderProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    Recorder& r = Rec();
    // Logged before the handlers run, so a message counts even if a handler answers it or destroys
    // the window.
    r.log.push_back({h, m, w, l});
    LRESULT result = 0;
    auto it = r.handlers.find(h);
    if (it != r.handlers.end() && it->second && it->second(h, m, w, l, &result))
        return result;
    if (r.all && r.all(h, m, w, l, &result))
        return result;
    return DefWindowProcA(h, m, w, l);
}

inline const char* RecorderClass() {
    // The initialiser runs once per process; registering the same name again would fail.
    static bool registered = [] {
        WNDCLASSEXA wc{};
        wc.cbSize = sizeof wc;
        wc.style = CS_DBLCLKS;
        wc.lpfnWndProc = RecorderProc;
        // Room for two 8-byte values, at offsets 0 and 8. The long value test depends on this
        // exact size.
        wc.cbWndExtra = 16;
        wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<uintptr_t>(COLOR_WINDOW + 1));
        wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
        wc.lpszClassName = "Recorder";
        RegisterClassExA(&wc);
        WNDCLASSEXA plain = wc;
        plain.style = 0;
        plain.lpszClassName = "RecorderNoDbl";
        RegisterClassExA(&plain);
        return true;
    }();
    (void)registered;
    return "Recorder";
}

// The default style has no frame, so client and window rectangles have the same size.
inline HWND MakeTop(int x = 100, int y = 100, int cx = 300, int cy = 200, DWORD style = WS_POPUP | WS_VISIBLE,
                    DWORD exStyle = 0, HWND owner = nullptr, const char* cls = nullptr) {
    return CreateWindowExA(exStyle, cls ? cls : RecorderClass(), "top", style, x, y, cx, cy, owner, nullptr,
                           nullptr, nullptr);
}

inline HWND MakeChild(HWND parent, int x, int y, int cx, int cy, int id = 1,
                      DWORD style = WS_CHILD | WS_VISIBLE, DWORD exStyle = 0) {
    return CreateWindowExA(exStyle, RecorderClass(), "child", style, x, y, cx, cy, parent,
                           reinterpret_cast<HMENU>(static_cast<intptr_t>(id)), nullptr, nullptr);
}

inline BOOL CALLBACK CollectOwn(HWND h, LPARAM p) {
    reinterpret_cast<std::vector<HWND>*>(p)->push_back(h);
    return TRUE;
}

// Leaves a clean desktop behind each test.
class UserTest : public ::testing::Test {
protected:
    void SetUp() override {
        RecorderClass();
        win32::PumpPendingMessages();
        Rec().log.clear();
        Rec().handlers.clear();
        Rec().all = nullptr;
        win32::ResetInputState();
        win32::InjectMouseMove(5, 5);
        win32::PumpPendingMessages();
    }
    void TearDown() override {
        // Handlers go first: they may capture locals of the finished test body, and DestroyWindow
        // below still sends messages.
        Rec().handlers.clear();
        Rec().all = nullptr;
        // Collected before destroying, since destruction changes the list. An owned window may
        // already be gone with its owner when its turn comes; that call then just fails.
        std::vector<HWND> mine;
        EnumThreadWindows(GetCurrentThreadId(), CollectOwn, reinterpret_cast<LPARAM>(&mine));
        for (HWND h : mine)
            DestroyWindow(h);
        win32::PumpPendingMessages();
        MSG m;
        // The limit keeps a queue that goes on producing messages from hanging the teardown.
        for (int i = 0; i < 1000 && PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE); ++i) {
        }
        win32::ResetInputState();
        Rec().log.clear();
    }
    static void Pump() { win32::PumpPendingMessages(); }
};

} // namespace usertest
