// A top-level parent window that records the notifications its controls send.
#pragma once

#include "win32/commctrl.h"
#include "win32/dialog.h"
#include "win32/user.h"
#include "win32/userinject.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace ctltest {

// One WM_COMMAND from a control: its identifier and its notification code.
struct Note {
    int id;
    int code;
};

// A static inside an inline function gives all test files of the program the same list.
inline std::vector<Note>& Notes() {
    static std::vector<Note> notes;
    return notes;
}

inline LRESULT CALLBACK ParentProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    // Menu commands come with a zero lParam and are not recorded.
    if (msg == WM_COMMAND && lParam)
        Notes().push_back({LOWORD(wParam), HIWORD(wParam)});
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

class ParentWindow : public ::testing::Test {
protected:
    void SetUp() override {
        win32::ResetInputState();
        // The list outlives each window, so notes of the last test must go before the new parent
        // exists.
        Notes().clear();
        WNDCLASSA wc{};
        wc.lpfnWndProc = ParentProc;
        wc.lpszClassName = "CtlTestParent";
        wc.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
        // The class stays registered between tests, so a repeated call fails and the first
        // registration goes on serving; the answer is not needed.
        RegisterClassA(&wc);
        parent = CreateWindowExA(0, "CtlTestParent", "parent", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 400,
                                 300, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(parent, nullptr);
        SetActiveWindow(parent);
    }
    void TearDown() override {
        // A test may have destroyed the parent itself.
        if (IsWindow(parent))
            DestroyWindow(parent);
        win32::PumpPendingMessages();
    }
    // Children all start at (10, 10) and so overlap. The identifier travels in the menu argument,
    // as CreateWindowEx expects for child windows.
    HWND Child(const char* cls, const char* text, DWORD style, int id, int w = 120, int h = 24) {
        HWND c = CreateWindowExA(0, cls, text, WS_CHILD | WS_VISIBLE | style, 10, 10, w, h, parent,
                                 reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
        EXPECT_NE(c, nullptr);
        // Creation order is z-order order, as for dialog controls.
        SetWindowPos(c, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        return c;
    }
    int Count(int id, int code) const {
        int n = 0;
        for (const Note& note : Notes())
            n += note.id == id && note.code == code;
        return n;
    }
    HWND parent = nullptr;
};

} // namespace ctltest
