// A companion program for the checks of the message channel: a top-level window on a thread of
// its own that speaks the channel's side of a peer. It learns a window from "CmOpenMessage" and
// answers a new one with its own, reads the texts of codes 308 and 502, keeps the positions of
// code 100 and, when it takes jobs, answers a job query (503) with 504 to the window it knows.
#pragma once

#include "disc/CompanionChannel.h"

#include <windows.h>
#include "win32/desktopmsg.h"

#include <algorithm>
#include <cstdio>
#include <atomic>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class FakeCompanion {
public:
    explicit FakeCompanion(bool takesJobs = false) : takesJobs_(takesJobs) {
        std::promise<HWND> made;
        auto window = made.get_future();
        thread_ = std::thread([this, &made] {
            WNDCLASSA wc{};
            wc.lpfnWndProc = &FakeCompanion::Proc;
            wc.lpszClassName = "FakeCompanionWindow";
            RegisterClassA(&wc);
            HWND w = CreateWindowExA(0, wc.lpszClassName, "companion", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                     nullptr, this);
            threadId_ = GetCurrentThreadId();
            made.set_value(w);
            MSG m;
            while (GetMessageA(&m, nullptr, 0, 0) > 0)
                DispatchMessageA(&m);
            DestroyWindow(w);
        });
        window_ = window.get();
    }
    ~FakeCompanion() {
        PostThreadMessageA(threadId_, WM_QUIT, 0, 0);
        thread_.join();
    }
    HWND Window() const { return window_; }
    int OpensReceived() const { return opensReceived_; }
    int OpensSent() const { return opensSent_; }
    std::vector<std::string> Texts() {
        std::lock_guard<std::mutex> g(m_);
        return texts_;
    }
    std::vector<long> Positions() {
        std::lock_guard<std::mutex> g(m_);
        return positions_;
    }
    int Commands() const { return commands_; }
    // Every command in its order: the code and its value (the atom's text for the restart's
    // 614, 615 and 619).
    std::vector<std::pair<WPARAM, std::string>> Received() {
        std::lock_guard<std::mutex> g(m_);
        return received_;
    }
    // Tells every top-level window of the desktop of this companion, as a program that starts.
    void Announce() {
        PostMessageA(HWND_BROADCAST, RegisterWindowMessageA("CmOpenMessage"), 0,
                     reinterpret_cast<LPARAM>(win32::DesktopWindowHandle(window_)));
    }
    void Withdraw() {
        PostMessageA(HWND_BROADCAST, RegisterWindowMessageA("CmCloseMessage"), 0,
                     reinterpret_cast<LPARAM>(win32::DesktopWindowHandle(window_)));
    }

private:
    static LRESULT CALLBACK Proc(HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
        if (message == WM_NCCREATE)
            SetWindowLongPtrA(w, GWLP_USERDATA,
                              reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTA*>(lParam)->lpCreateParams));
        auto* self = reinterpret_cast<FakeCompanion*>(GetWindowLongPtrA(w, GWLP_USERDATA));
        static const UINT open = RegisterWindowMessageA("CmOpenMessage");
        static const UINT sync = RegisterWindowMessageA("CmSyncMessage");
        if (self && message == open) {
            ++self->opensReceived_;
            HWND from = reinterpret_cast<HWND>(lParam);
            if (from && win32::LocalWindowHandle(from) != w && std::find(self->known_.begin(), self->known_.end(), from) == self->known_.end()) {
                self->known_.push_back(from);
                ++self->opensSent_;
                SendMessageA(from, open, 0, reinterpret_cast<LPARAM>(win32::DesktopWindowHandle(w)));
            }
            return 1;
        }
        if (self && message == sync) {
            ++self->commands_;
            {
                char text[256] = "";
                if (wParam == 614 || wParam == 615 || wParam == 619)
                    GlobalGetAtomNameA(static_cast<ATOM>(lParam & 0xFFFF), text, sizeof text);
                else
                    std::snprintf(text, sizeof text, "%ld", static_cast<long>(lParam));
                std::lock_guard<std::mutex> g(self->m_);
                self->received_.emplace_back(wParam, text);
            }
            if (wParam == 308 || wParam == 502) {
                char text[256] = "";
                GlobalGetAtomNameA(static_cast<ATOM>(lParam & 0xFFFF), text, sizeof text);
                std::lock_guard<std::mutex> g(self->m_);
                self->texts_.emplace_back(text);
            } else if (wParam == 100) {
                std::lock_guard<std::mutex> g(self->m_);
                self->positions_.push_back(static_cast<long>(lParam));
            } else if (wParam == 503 && self->takesJobs_ && !self->known_.empty()) {
                SendMessageA(self->known_.front(), sync, 504, 0);
            }
            return 1;
        }
        return DefWindowProcA(w, message, wParam, lParam);
    }

    bool takesJobs_;
    std::thread thread_;
    DWORD threadId_ = 0;
    HWND window_ = nullptr;
    std::vector<HWND> known_; // the companion's thread only
    std::atomic<int> opensReceived_{0}, opensSent_{0}, commands_{0};
    std::mutex m_;
    std::vector<std::string> texts_;
    std::vector<long> positions_;
    std::vector<std::pair<WPARAM, std::string>> received_;
};

// The program's main window for the checks: the channel's handlers behind it, on the calling
// thread, made the main frame's handle.
inline HWND MakeChannelMainWindow() {
    WNDCLASSA wc{};
    wc.lpfnWndProc = [](HWND w, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
        LRESULT answer = 0;
        if (companion::HandleHelperMessage(message, wParam, lParam, &answer))
            return answer;
        return DefWindowProcA(w, message, wParam, lParam);
    };
    wc.lpszClassName = "ChannelMainWindow";
    RegisterClassA(&wc);
    return CreateWindowExA(0, wc.lpszClassName, "program", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr,
                           nullptr);
}

// Handles the calling thread's messages for a while (the companions' answers arrive as sent
// messages during it).
inline void ServeMessagesFor(int milliseconds) {
    const DWORD end = GetTickCount() + static_cast<DWORD>(milliseconds);
    MSG m;
    while (static_cast<int>(end - GetTickCount()) > 0) {
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&m);
        Sleep(5);
    }
}
